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
    report_settings.order = order;
    kept_hit = kept_hit_record{};
    for (const dir_entry& e : hits) keep_if_first("C:\\WORK\\"_v, e);
    const std::string name = kept_hit.found ? std::string(kept_hit.entry.name.chars, kept_hit.entry.name.length) : "";
    report_settings.order = hit_order::walk;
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
    report_settings.order = hit_order::newest;
    kept_hit = kept_hit_record{};
    keep_if_first("C:\\WORK\\A\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 0)));
    keep_if_first("C:\\WORK\\B\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 4)));
    keep_if_first("C:\\WORK\\C\\"_v, entry("X.TXT", 1, at(1994, 3, 7, 12, 0, 4)));
    EXPECT_EQ(std::string(kept_hit.directory.chars, kept_hit.directory.length), "C:\\WORK\\B\\");
    report_settings.order = hit_order::walk;
    kept_hit = kept_hit_record{};
}

// One run of stop mode next in an order over the hits, the variable holding
// start: the name of the hit it acts on, "18" when it has passed the last.
std::string next_run(hit_order order, const std::vector<dir_entry>& hits, const std::string& start)
{
    report_settings.order = order;
    report_settings.env_current_value.assign(view_of(start));
    kept_hit = kept_hit_record{};
    start_order_walk(order_walk::find_anchor);
    for (const dir_entry& e : hits) keep_if_first("C:\\"_v, e);
    start_order_walk(order_walk::after_anchor);
    for (const dir_entry& e : hits) keep_if_first("C:\\"_v, e);
    std::string result = order_passed_last() ? "18" : "";
    if (kept_hit.found) result = std::string(kept_hit.entry.name.chars, kept_hit.entry.name.length);
    start_order_walk(order_walk::first_hit);
    report_settings.order = hit_order::walk;
    report_settings.env_current_value.clear();
    kept_hit = kept_hit_record{};
    return result;
}

// A whole loop: a run from each value placed, from start, until 18 (or a
// run that places nothing); the values placed, one blank after each.
std::string next_loop(hit_order order, const std::vector<dir_entry>& hits, std::string start)
{
    std::string placed;
    for (size_t runs = 0; runs <= hits.size() + 1; ++runs) {
        const std::string next = next_run(order, hits, start);
        if (next == "18" || next.empty()) return placed + next;
        placed += next + " ";
        start = next;
    }
    return placed + "no end";
}

class NextInOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        report_hit_form = hit_line_form{hit_style::name_only, &report_options.custom_template, &report_options.start_dir};
    }
    void TearDown() override { report_hit_form = hit_line_form{}; }
};

TEST_F(NextInOrder, EveryHitOnceInTheOrderTiesInWalkOrderThen18)
{
    const uint32_t d1 = at(1994, 3, 7, 12, 0, 0);
    const uint32_t d2 = at(1996, 1, 1, 0, 0, 0);
    const std::vector<dir_entry> hits = {entry("A", 5, d1), entry("B", 9, d2), entry("C", 5, d2), entry("D", 1, d1)};
    EXPECT_EQ(next_loop(hit_order::newest, hits, "A"), "D 18");             // newest: B C A D
    EXPECT_EQ(next_loop(hit_order::newest, hits, "NONE"), "B C A D 18");    // no anchor: from the first
    EXPECT_EQ(next_loop(hit_order::oldest, hits, "NONE"), "A D B C 18");
    EXPECT_EQ(next_loop(hit_order::largest, hits, "NONE"), "B A C D 18");
    EXPECT_EQ(next_loop(hit_order::smallest, hits, "NONE"), "D A C B 18");
    EXPECT_EQ(next_run(hit_order::smallest, hits, "B"), "18");
    EXPECT_EQ(next_run(hit_order::smallest, {}, "B"), "");                   // no hit: nothing, not 18
}

TEST_F(NextInOrder, EqualLinesNeverLoop)
{
    const uint32_t d = at(1994, 3, 7, 12, 0, 0);
    // Two hits named X, apart in the order: a run from X goes on after the
    // last of them, so the loop ends (the hits between them are passed).
    const std::vector<dir_entry> apart = {entry("X", 1, d), entry("Y", 2, d), entry("X", 3, d), entry("Z", 4, d)};
    EXPECT_EQ(next_loop(hit_order::smallest, apart, "NONE"), "X Z 18");
    // Side by side: each line once.
    const std::vector<dir_entry> together = {entry("X", 1, d), entry("X", 2, d), entry("Y", 3, d)};
    EXPECT_EQ(next_loop(hit_order::smallest, together, "NONE"), "X Y 18");
    EXPECT_EQ(next_loop(hit_order::largest, together, "NONE"), "Y X 18");
}

}  // namespace
