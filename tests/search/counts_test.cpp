// The hit percentage of the statistics: integer long division, two decimals, six characters.
#include <gtest/gtest.h>

#include <cstring>

#include "search/search.h"

namespace {

struct percentage_case {
    int32_t hits;
    int32_t files;
    const char* text;
};

TEST(HitPercentage, TwoDecimalsRightAlignedInSix)
{
    static const percentage_case cases[] = {
        {0, 0, "     0"},
        {0, 7, "     0"},
        {1, 2, " 50.00"},
        {1, 30, "  3.33"},
        {2, 2, "100.00"},
        {2, 3, " 66.67"},            // rounded up from 66.666...
        {1, 8, " 12.50"},
        {1, 16, "  6.25"},
        {1, 32, "  3.13"},           // exactly halfway: rounds up
        {1, 3000, "  0.03"},
        {1, 2000000000, "  0.00"},
        {2147483647, 2147483647, "100.00"},  // no overflow at the largest counts
        {2147483646, 2147483647, "100.00"},
        {1073741823, 2147483647, " 50.00"},
    };
    for (const percentage_case& c : cases) {
        text<15> out;
        hit_percentage(c.hits, c.files, out);
        EXPECT_EQ(std::string(out.chars, out.length), c.text) << c.hits << " of " << c.files;
    }
}

}  // namespace
