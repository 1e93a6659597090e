// The order of hits (/F): which of two entries comes first, and the one hit
// kept over a walk's hits, ties keeping the hit met first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report.h"
#include "text_helpers.h"

namespace {

dir_entry entry(const char* name, file_size size, uint32_t stamp)
{
    dir_entry e{};
    e.name.assign(view_of(name));
    e.size = size;
    e.date_time = stamp;
    return e;
}

constexpr uint32_t at(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    return pack_date_time(year, month, day, hour, minute, second);
}

struct order_case {
    hit_order order;
    uint32_t date_a;
    file_size size_a;
    uint32_t date_b;
    file_size size_b;
    bool a_first;
};

TEST(HitOrder, WhichOfTwoComesFirst)
{
    const uint32_t noon = at(1994, 3, 7, 12, 0, 0);
    const order_case cases[] = {
        {hit_order::newest, at(1994, 3, 7, 12, 0, 2), 0, noon, 0, true},    // two seconds later
        {hit_order::newest, noon, 0, at(1994, 3, 7, 12, 0, 2), 0, false},
        {hit_order::newest, at(1994, 3, 8, 0, 0, 0), 0, at(1994, 3, 7, 23, 59, 58), 0, true},  // the date counts first
        {hit_order::newest, at(2107, 12, 31, 0, 0, 0), 0, at(1980, 1, 1, 0, 0, 0), 0, true},   // the top bit of the year
        {hit_order::newest, noon, 0, noon, 0, false},                       // a tie: neither
        {hit_order::oldest, noon, 0, at(1994, 3, 7, 12, 0, 2), 0, true},
        {hit_order::oldest, at(1994, 3, 7, 12, 1, 0), 0, at(1994, 3, 7, 12, 0, 58), 0, false},
        {hit_order::oldest, noon, 5, noon, 7, false},                       // sizes do not count
        {hit_order::largest, noon, 4096, noon, 4095, true},
        {hit_order::largest, noon, 0, at(2000, 1, 1, 0, 0, 0), 0, false},   // dates do not count
        {hit_order::largest, noon, 4294967295u, noon, 1, true},             // unsigned: the top bit is no sign
        {hit_order::largest, noon, 10, noon, 10, false},
        {hit_order::smallest, noon, 0, noon, 1, true},
        {hit_order::smallest, noon, 4294967295u, noon, 2147483647, false},
        {hit_order::smallest, noon, 3, noon, 3, false},
        {hit_order::walk, at(1994, 3, 7, 12, 0, 2), 9, noon, 1, false},     // no order: walk order alone
    };
    for (const order_case& c : cases) {
        EXPECT_EQ(comes_first(c.order, entry("A", c.size_a, c.date_a), entry("B", c.size_b, c.date_b)), c.a_first)
            << static_cast<int>(c.order) << " " << c.date_a << "/" << c.size_a << " against " << c.date_b << "/"
            << c.size_b;
    }
}

TEST(HitOrder, SizesBeyondThirtyTwoBitsOnTheHost)
{
    if (sizeof(file_size) < 8) GTEST_SKIP() << "sizes are 32 bits on DOS";
    const file_size five_gib = static_cast<file_size>(5) << 30;
    EXPECT_TRUE(comes_first(hit_order::largest, entry("A", five_gib, 0), entry("B", five_gib - (1u << 31), 0)));
    EXPECT_TRUE(comes_first(hit_order::smallest, entry("A", 1, 0), entry("B", five_gib, 0)));
}

// The name of the hit kept after the hits of one walk, in the order met.
std::string kept_of(hit_order order, const std::vector<dir_entry>& hits)
{
    report_options.order = order;
    kept_hit = kept_hit_record{};
    for (const dir_entry& e : hits) keep_if_first("C:\\WORK\\"_v, e);
    const std::string name = kept_hit.found ? std::string(kept_hit.entry.name.chars, kept_hit.entry.name.length) : "";
    report_options.order = hit_order::walk;
    kept_hit = kept_hit_record{};
    return name;
}

TEST(HitOrder, TheOneHitKeptOverAWalk)
{
    const uint32_t noon = at(1994, 3, 7, 12, 0, 0);
    const uint32_t later = at(1994, 3, 7, 12, 0, 2);
    EXPECT_EQ(kept_of(hit_order::newest, {}), "");
    EXPECT_EQ(kept_of(hit_order::newest, {entry("A", 1, noon)}), "A");
    EXPECT_EQ(kept_of(hit_order::newest, {entry("A", 1, noon), entry("B", 1, later), entry("C", 1, noon)}), "B");
    EXPECT_EQ(kept_of(hit_order::newest, {entry("A", 1, later), entry("B", 1, later)}), "A");  // a tie keeps the first
    EXPECT_EQ(kept_of(hit_order::oldest, {entry("A", 1, later), entry("B", 1, noon), entry("C", 1, noon)}), "B");
    EXPECT_EQ(kept_of(hit_order::largest, {entry("A", 5, noon), entry("B", 9, noon), entry("C", 9, later)}), "B");
    EXPECT_EQ(kept_of(hit_order::smallest, {entry("A", 5, noon), entry("B", 0, noon), entry("C", 0, noon)}), "B");
    EXPECT_EQ(kept_of(hit_order::smallest, {entry("A", 0, noon), entry("B", 7, noon)}), "A");
}

TEST(HitOrder, TheKeptHitKeepsItsDirectory)
{
    report_options.order = hit_order::newest;
    kept_hit = kept_hit_record{};
    keep_if_first("C:\\WORK\\A\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 0)));
    keep_if_first("C:\\WORK\\B\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 4)));
    keep_if_first("C:\\WORK\\C\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 4)));
    EXPECT_EQ(std::string(kept_hit.directory.chars, kept_hit.directory.length), "C:\\WORK\\B\\");
    report_options.order = hit_order::walk;
    kept_hit = kept_hit_record{};
}

}  // namespace
