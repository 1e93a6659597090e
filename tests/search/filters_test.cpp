// The attribute, size and date filters and their parsers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "search/search.h"
#include "dos/channel.h"
#include "text_helpers.h"

namespace {


// Checks the attribute, size, date, age and exclusion filters through tables of cases. The
// predicates take an entry or a name and read their criteria from the global search_settings, so a
// test first fills those settings, directly or through a parser, and then asks about entries built
// here. For dates the order matters: the comparison mode is chosen before the text is parsed,
// because the parser derives a missing time of day from it. Refused texts are checked for leaving
// the caller's earlier values unchanged, and switched-off filters for passing entries whatever
// bound is stored.
dir_entry entry_with(uint8_t attribute, file_size size, uint32_t stamp)
{
    dir_entry e{};
    e.name.assign("A.TXT"_v);
    e.attribute = attribute;
    e.size = size;
    e.date_time = stamp;
    return e;
}

// Fixture for tests that share the global search_settings. The tests write to it freely and
// several loops leave the last row's values behind, so both ends of a test reset it.
class SearchFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_settings = search_option_values{};
        // "No date filter" needs a value of its own: number 0 is a real rule, "on the day", as the
        // table of date numbers below shows. The tests that expect every date to pass rely on this
        // line.
        search_settings.date_mode = date_rule::none;
    }
    // A filter left switched on would otherwise still be in force for later tests in the same
    // process that read these settings.
    void TearDown() override { search_settings = search_option_values{}; }
};

// --- Attributes ----------------------------------------------------------------

struct attribute_case {
    const char* text;
    // One bit for each letter named in the text, in either case. Bits outside the mask are not
    // tested; "hsvd" gives 0x02 + 0x04 + 0x08 + 0x10 = 0x1E.
    uint8_t mask;
    // The state demanded of the masked bits: set for an upper-case letter, clear for a lower-case
    // one, so it never has a bit outside the mask.
    uint8_t values;
};

// The order of the letters is irrelevant. "mAdVsHr" names all seven, giving mask 0xBF, and its
// capitals A, V and H give 0x20 + 0x08 + 0x02 = 0x2A. Bit 0x40 has no letter and so stays out of
// even the fullest mask.
const attribute_case attribute_cases[] = {
    {"", 0x00, 0x00},
    {"hsvd", 0x1E, 0x00},
    {"A", 0x20, 0x20},
    {"a", 0x20, 0x00},
    {"hsvdA", 0x3E, 0x20},
    {"M", 0x80, 0x80},
    {"RHSVDAM", 0xBF, 0xBF},
    {"rhsvdam", 0xBF, 0x00},
    {"mAdVsHr", 0xBF, 0x2A},
};

TEST_F(SearchFilters, AttributeTextSetsMaskAndValues)
{
    for (const attribute_case& c : attribute_cases) {
        // Starting with every bit set shows that a successful parse replaces the old filter
        // instead of adding to it; the empty text has to bring both bytes down to zero.
        attribute_filter filter{0xFF, 0xFF};
        text<79> refused;
        EXPECT_TRUE(parse_attribute_filter(view_of(c.text), filter, refused)) << c.text;
        EXPECT_EQ(filter.mask, c.mask) << c.text;
        EXPECT_EQ(filter.values, c.values) << c.text;
    }
}

struct attribute_pass_case {
    const char* text;
    uint8_t attribute;
    bool passes;
};

// An entry passes when its attribute, cut down to the mask, equals the values. For "hsvdA" (mask
// 0x3E, values 0x20) an archive and hidden entry keeps 0x22 and fails, while for "hsvd" the
// archive, read-only and 0x40 bits lie outside 0x1E and are ignored. An empty text has mask 0, so
// it accepts even directories and volume labels.
const attribute_pass_case attribute_pass_cases[] = {
    {"", attr_directory | attr_volume, true},
    {"hsvd", 0x00, true},
    {"hsvd", attr_archive | attr_read_only | 0x40, true},
    {"hsvd", attr_hidden, false},
    {"hsvd", attr_system, false},
    {"hsvd", attr_volume, false},
    {"hsvd", attr_directory, false},
    {"A", attr_archive | attr_hidden | attr_directory, true},
    {"A", attr_read_only, false},
    {"hsvdA", attr_archive, true},
    {"hsvdA", attr_archive | attr_hidden, false},
    {"M", attr_shareable, true},
    {"M", 0x40, false},
    {"r", attr_read_only, false},
};

TEST_F(SearchFilters, AttributesPass)
{
    for (const attribute_pass_case& c : attribute_pass_cases) {
        text<79> refused;
        // Parses straight into the settings that attributes_pass reads. A failed parse ends the
        // test here, since going on would judge the entry by the previous row's filter.
        ASSERT_TRUE(parse_attribute_filter(view_of(c.text), search_settings.attributes, refused)) << c.text;
        EXPECT_EQ(attributes_pass(entry_with(c.attribute, 0, 0)), c.passes)
            << "\"" << c.text << "\" attribute " << int(c.attribute);
    }
}

// A refused text and the exact message expected for it. The exclusion list test further down uses
// the same type.
struct attribute_error_case {
    const char* text;
    const char* message;
};

// Duplicates are found without regard to case, so "Hh", which asks for both states of one bit, is
// refused too. The message quotes the second occurrence as it was typed: "aHA" complains about A,
// not a. A blank is not skipped but reported as an odd character, which explains the three spaces
// in its message.
const attribute_error_case attribute_error_cases[] = {
    {"x", "Oddball character x in -A option"},
    {"hsvdX", "Oddball character X in -A option"},
    {"h d", "Oddball character   in -A option"},
    {"Hh", "Attribute h appears twice in -A option"},
    {"aHA", "Attribute A appears twice in -A option"},
    {"RR", "Attribute R appears twice in -A option"},
    // The duplicate is found before a later odd character.
    {"ddx", "Attribute d appears twice in -A option"},
};

// The driver halts with the message (the e2e cases show the halt).
TEST_F(SearchFilters, AttributeTextErrorsAreRefusedWithTheirMessage)
{
    for (const attribute_error_case& c : attribute_error_cases) {
        // 0x5A contains bit 0x40, which no letter can set, so a mask written by the parser cannot
        // be mistaken for this one. A parser that stored letters as it went would leave 0x1E
        // behind for "hsvdX".
        attribute_filter filter{0x5A, 0x18};
        text<79> message;
        EXPECT_FALSE(parse_attribute_filter(view_of(c.text), filter, message)) << c.text;
        EXPECT_EQ(str(message), c.message) << c.text;
        EXPECT_EQ(filter.mask, 0x5A) << c.text;  // left as it was
        EXPECT_EQ(filter.values, 0x18) << c.text;
    }
}

// --- Size ----------------------------------------------------------------------

// /Zn passes n bytes or more; /Z-n and /Z0 pass n bytes or fewer. Sizes are
// unsigned: a file of 2 GiB or more is no negative number (FAT32 holds up to
// 4 GiB - 1, the host more).
struct size_case {
    bool at_least;
    // The bound itself passes in both directions, which is why /Z-n with n = 0 still lets empty
    // files through.
    file_size bound;
    file_size size;
    bool passes;
};

// The large rows catch narrowing. Read as a signed 32-bit number, 3000000000 would be negative and
// slip under a bound of 0. Cut to 32 bits, 5000000000 would become 705032704 and wrongly pass "at
// most 4294967295", and a bound of 4294967296 would become 0 and admit everything.
const size_case size_cases[] = {
    {true, 100, 99, false},
    {true, 100, 100, true},
    {true, 100, 2147483647, true},
    {false, 100, 100, true},
    {false, 100, 101, false},
    {false, 100, 0, true},
    {false, 0, 0, true},
    {false, 0, 1, false},
    {true, 1, 0, false},
    {false, 1, 2, false},
    {false, 2147483648u, 2147483647, true},
    {false, 0, 3000000000u, false},
    {false, 100, 3000000000u, false},
    {true, 1000000, 3000000000u, true},
    {true, 3000000001u, 3000000000u, false},
    {true, 4294967295u, 4294967295u, true},
    {false, 4294967294u, 4294967295u, false},
    {true, 5000000000u, 5000000000u, true},
    {false, 4294967295u, 5000000000u, false},
    {true, 4294967296u, 4294967295u, false},
};

TEST_F(SearchFilters, SizeBoundRules)
{
    search_settings.size_filter_on = true;
    for (const size_case& c : size_cases) {
        search_settings.size_at_least = c.at_least;
        search_settings.size_bound = c.bound;
        EXPECT_EQ(size_passes(entry_with(0, c.size, 0)), c.passes) << c.at_least << " " << c.bound << " / " << c.size;
    }
    // With the switch off the stored bound must not matter: an empty file passes although "100 or
    // more" would refuse it.
    search_settings.size_filter_on = false;
    search_settings.size_at_least = true;
    search_settings.size_bound = 100;
    EXPECT_TRUE(size_passes(entry_with(0, 0, 0)));
}

// --- Dates ---------------------------------------------------------------------

TEST_F(SearchFilters, DaysInMonth)
{
    // Every fourth year counts as a leap year here, including 2100, unlike in days_before, which
    // follows the calendar and gives February 2100 only 28 days. A month outside 1 to 12 yields 0
    // days instead of an error.
    const struct {
        uint16_t month, year;
        uint8_t days;
    } cases[] = {
        {1, 1994, 31}, {2, 1995, 28}, {2, 1996, 29}, {2, 2000, 29}, {2, 2100, 29},
        {4, 1994, 30}, {9, 1994, 30}, {12, 1994, 31}, {0, 1994, 0},  {13, 1994, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(days_in_month_julian(c.month, c.year), c.days) << c.month << "/" << c.year;
}

struct date_parse_case {
    const char* text;
    // An input to the parser, not a result: it decides which time of day is filled in when the
    // text has none.
    date_rule date_mode;
    bool ok;
    date_time expected;  // checked when ok
    // Tells whether the text itself held a time. An explicit 0:0:0 counts as given, although the
    // resulting moment equals the default for same_day.
    bool time_given;
};

// Without a time, on_or_before and after take 23:59:59 so that the whole named day falls on the
// right side; the other rules take midnight. Numbers may be hexadecimal: $C is 12 and 1Fh is 31.
// Two-digit years from 80 up become 19xx and those below become 20xx, while 100 is not completed
// and falls below 1979. In "12:30:0000000005" the ten characters kept are "12:30:0000", so the
// seconds are 0 and the 5 is lost. Day 0 is accepted, month 0 is not.
const date_parse_case date_parse_cases[] = {
    // The default time of day follows the comparison.
    {"01-15-94", date_rule::same_day, true, {1994, 1, 15, 0, 0, 0}, false},
    {"01-15-94", date_rule::on_or_before, true, {1994, 1, 15, 23, 59, 59}, false},
    {"01-15-94", date_rule::on_or_after, true, {1994, 1, 15, 0, 0, 0}, false},
    {"01-15-94", date_rule::before, true, {1994, 1, 15, 0, 0, 0}, false},
    {"01-15-94", date_rule::after, true, {1994, 1, 15, 23, 59, 59}, false},
    {"01-15-94-13:45:30", date_rule::same_day, true, {1994, 1, 15, 13, 45, 30}, true},
    {"01-15-94-13:45:30", date_rule::after, true, {1994, 1, 15, 13, 45, 30}, true},
    // Forms of the numbers and the separators.
    {"1-5-94", date_rule::same_day, true, {1994, 1, 5, 0, 0, 0}, false},
    {"01--15-94", date_rule::same_day, true, {1994, 1, 15, 0, 0, 0}, false},
    {"$C-1Fh-94", date_rule::same_day, true, {1994, 12, 31, 0, 0, 0}, false},
    {"01-15-94-0:0:0", date_rule::same_day, true, {1994, 1, 15, 0, 0, 0}, true},
    {"01-15-94-23:59:59", date_rule::same_day, true, {1994, 1, 15, 23, 59, 59}, true},
    // Only the first 10 characters of the time count.
    {"01-15-94-12:30:0000000005", date_rule::same_day, true, {1994, 1, 15, 12, 30, 0}, true},
    {"01/15/94", date_rule::same_day, false, {}, false},
    {"01-15-94-12:30", date_rule::same_day, false, {}, false},
    {"01-15-94-12:30:", date_rule::same_day, false, {}, false},
    {"01-15-94-1-2", date_rule::same_day, false, {}, false},
    {"01-15", date_rule::same_day, false, {}, false},
    {"", date_rule::same_day, false, {}, false},
    {"a-15-94", date_rule::same_day, false, {}, false},
    {"01-15-x", date_rule::same_day, false, {}, false},
    {"01-15-94-24:00:00", date_rule::same_day, false, {}, false},
    {"01-15-94-23:60:00", date_rule::same_day, false, {}, false},
    {"01-15-94-23:59:60", date_rule::same_day, false, {}, false},
    {"01-15-94-x:00:00", date_rule::same_day, false, {}, false},
    // Years: completion below 100 and the range 1979 to 2500.
    {"01-01-80", date_rule::same_day, true, {1980, 1, 1, 0, 0, 0}, false},
    {"01-01-79", date_rule::same_day, true, {2079, 1, 1, 0, 0, 0}, false},
    {"01-01-0", date_rule::same_day, true, {2000, 1, 1, 0, 0, 0}, false},
    {"01-01-1979", date_rule::same_day, true, {1979, 1, 1, 0, 0, 0}, false},
    {"12-31-2500", date_rule::same_day, true, {2500, 12, 31, 0, 0, 0}, false},
    {"01-01-1978", date_rule::same_day, false, {}, false},
    {"01-01-2501", date_rule::same_day, false, {}, false},
    {"01-01-100", date_rule::same_day, false, {}, false},
    // Months and days.
    {"02-29-2100", date_rule::same_day, true, {2100, 2, 29, 0, 0, 0}, false},
    {"02-29-1996", date_rule::same_day, true, {1996, 2, 29, 0, 0, 0}, false},
    {"01-00-94", date_rule::same_day, true, {1994, 1, 0, 0, 0, 0}, false},
    {"02-29-1995", date_rule::same_day, false, {}, false},
    {"02-30-1996", date_rule::same_day, false, {}, false},
    {"13-01-94", date_rule::same_day, false, {}, false},
    {"12-32-94", date_rule::same_day, false, {}, false},
    {"00-10-94", date_rule::same_day, false, {}, false},
    {"00-00-94", date_rule::same_day, false, {}, false},
};

TEST_F(SearchFilters, ParseFilterDate)
{
    for (const date_parse_case& c : date_parse_cases) {
        // A refused text leaves both values as they were.
        const date_time before{2001, 2, 3, 4, 5, 6};
        date_time d = before;
        // Starts as the opposite of the expected flag, so an accepted text must really write it.
        // Refused rows expect false and therefore start with true, which must survive the call.
        bool time_given = !c.time_given;
        const bool ok = parse_filter_date(view_of(c.text), c.date_mode, d, time_given);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok) {
            // The last argument makes the comparison include the time of day, so a parser that had
            // changed only the hours would be noticed as well.
            EXPECT_TRUE(date_time_same(d, before, true)) << c.text;
            EXPECT_EQ(time_given, !c.time_given) << c.text;
        }
        // Only rows that were accepted as expected have a result to compare; a wrong verdict has
        // already been reported above, and refused rows carry an empty date.
        if (!ok || !c.ok) continue;
        const date_time& e = c.expected;
        EXPECT_TRUE(d.year == e.year && d.month == e.month && d.day == e.day && d.hour == e.hour &&
                    d.minute == e.minute && d.second == e.second)
            << c.text << " gave " << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute
            << ":" << d.second;
        EXPECT_EQ(time_given, c.time_given) << c.text;
    }
}

TEST_F(SearchFilters, DateTimeComparisons)
{
    // The "before" test always weighs the time of day, whereas equality does so only when its
    // third argument is true. Noon and two seconds past noon are therefore both "before" and "same
    // date", but not the same moment. The rows also check that larger units win: February 1 at
    // midnight is not before January 31 at 23:59:59.
    const struct {
        date_time a, b;
        bool before;         // a strictly earlier than b
        bool same_date;      // without a time given
        bool same_moment;    // with a time given
    } cases[] = {
        {{1994, 1, 15, 12, 0, 0}, {1994, 1, 15, 12, 0, 0}, false, true, true},
        {{1994, 1, 15, 12, 0, 0}, {1994, 1, 15, 12, 0, 2}, true, true, false},
        {{1994, 1, 15, 23, 59, 58}, {1994, 1, 15, 0, 0, 0}, false, true, false},
        {{1994, 1, 14, 23, 59, 59}, {1994, 1, 15, 0, 0, 0}, true, false, false},
        {{1994, 2, 1, 0, 0, 0}, {1994, 1, 31, 23, 59, 59}, false, false, false},
        {{1993, 12, 31, 23, 59, 59}, {1994, 1, 1, 0, 0, 0}, true, false, false},
        {{2079, 1, 1, 0, 0, 0}, {1980, 12, 31, 0, 0, 0}, false, false, false},
        // Hours outweigh minutes and seconds.
        {{1994, 1, 15, 10, 59, 59}, {1994, 1, 15, 11, 0, 0}, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_time_before(c.a, c.b), c.before);
        EXPECT_EQ(date_time_same(c.a, c.b, false), c.same_date);
        EXPECT_EQ(date_time_same(c.a, c.b, true), c.same_moment);
    }
}

// The /D number and the date_mode it selects.
void select_date_number(int n) { search_settings.date_mode = static_cast<date_rule>(n); }

TEST_F(SearchFilters, DatePassesPerDateNumber)
{
    // Ascending moments on both sides of the two midnights that bound January 15. Packed DOS times
    // count seconds in steps of two, so 23:59:58 is the last moment a day can have.
    const uint32_t stamps[] = {
        pack_date_time(1994, 1, 14, 23, 59, 58), pack_date_time(1994, 1, 15, 0, 0, 0),
        pack_date_time(1994, 1, 15, 12, 0, 0),   pack_date_time(1994, 1, 15, 23, 59, 58),
        pack_date_time(1994, 1, 16, 0, 0, 0),
    };
    const struct {
        int n;
        bool passes[5];
    } cases[] = {
        {0, {false, true, true, true, false}},    // on the day
        {1, {true, true, true, true, false}},     // on or before
        {2, {false, true, true, true, true}},     // on or after
        {-1, {true, false, false, false, false}}, // before
        {-2, {false, false, false, false, true}}, // after
    };
    for (const auto& c : cases) {
        // Must come before the parse. For n = -2 the parser then fills in 23:59:59 and noon on the
        // 15th is not "after"; parsed under the on-the-day rule, the date would stand at midnight
        // and noon would pass.
        select_date_number(c.n);
        // Fills the date and the time flag in the global settings, where date_passes looks for
        // them. A failure stops the test, because the previous row's date would still be there.
        ASSERT_TRUE(parse_filter_date("01-15-94"_v, search_settings.date_mode, search_settings.filter_date,
                                      search_settings.filter_time_given));
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(date_passes(entry_with(0, 0, stamps[k])), c.passes[k]) << "n " << c.n << " entry " << k;
    }
}

TEST_F(SearchFilters, DatePassesWithATimeOfDay)
{
    // A given time narrows the rules from a day to a moment. Number 0 now asks for equality to the
    // second, so 13:45:31 matches neither 13:45:30 nor 13:45:32, the two nearest stamps an entry
    // can hold. The bound itself passes for 2 but not for -2 or -1.
    const struct {
        int n;
        const char* text;
        uint32_t stamp;
        bool passes;
    } cases[] = {
        {0, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 30), true},
        {0, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 32), false},
        {0, "01-15-94-13:45:30", pack_date_time(1994, 1, 16, 13, 45, 30), false},
        {0, "01-15-94-13:45:31", pack_date_time(1994, 1, 15, 13, 45, 30), false},
        {0, "01-15-94-13:45:31", pack_date_time(1994, 1, 15, 13, 45, 32), false},
        {2, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 28), false},
        {2, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 30), true},
        {-2, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 30), false},
        {-2, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 32), true},
        {1, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 32), false},
        {-1, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 28), true},
        {-1, "01-15-94-13:45:30", pack_date_time(1994, 1, 15, 13, 45, 30), false},
    };
    for (const auto& c : cases) {
        select_date_number(c.n);
        ASSERT_TRUE(parse_filter_date(view_of(c.text), search_settings.date_mode, search_settings.filter_date,
                                      search_settings.filter_time_given))
            << c.text;
        EXPECT_EQ(date_passes(entry_with(0, 0, c.stamp)), c.passes) << "n " << c.n << " " << c.text;
    }
}

TEST_F(SearchFilters, NoDateSwitchPassesEveryDate)
{
    // The two ends of the packed range: a stamp of 0 has month 0 and day 0, which is no calendar
    // date, and 2107 is the last year the seven year bits can reach from 1980. Both pass because
    // the fixture has set the mode to none.
    EXPECT_TRUE(date_passes(entry_with(0, 0, 0)));
    EXPECT_TRUE(date_passes(entry_with(0, 0, pack_date_time(2107, 12, 31, 23, 59, 58))));
}

// --- Age -----------------------------------------------------------------------

std::string date_string(const date_time& d)
{
    // A four-digit year gives 19 characters. If larger values ever came in, snprintf would cut the
    // text at the buffer and still terminate it.
    char out[40];
    std::snprintf(out, sizeof out, "%04u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return out;
}

TEST_F(SearchFilters, DaysBeforeCountsCalendarDays)
{
    // The result is a date at midnight and may lie before 1980, where packed stamps begin, so it
    // has to stay an unpacked date_time. From 1980-01-01, a hundred years back are 36524 days,
    // since 1900 has no leap day; 36500 days therefore stop 24 days short, at 1880-01-25.
    const struct {
        date_time today;
        uint16_t n;
        const char* want;
    } cases[] = {
        {{2026, 12, 25, 0, 0, 0}, 0, "2026-12-25 00:00:00"},
        {{2026, 12, 25, 0, 0, 0}, 1, "2026-12-24 00:00:00"},
        {{2026, 12, 25, 0, 0, 0}, 24, "2026-12-01 00:00:00"},
        {{2026, 12, 25, 0, 0, 0}, 25, "2026-11-30 00:00:00"},
        {{2026, 1, 1, 0, 0, 0}, 1, "2025-12-31 00:00:00"},
        {{2024, 3, 1, 0, 0, 0}, 1, "2024-02-29 00:00:00"},
        {{2023, 3, 1, 0, 0, 0}, 1, "2023-02-28 00:00:00"},
        // 2000 is a leap year, 2100 is not.
        {{2000, 3, 1, 0, 0, 0}, 1, "2000-02-29 00:00:00"},
        {{2100, 3, 1, 0, 0, 0}, 1, "2100-02-28 00:00:00"},
        {{2026, 12, 25, 0, 0, 0}, 365, "2025-12-25 00:00:00"},
        // 36500 days are a hundred years less the 25 leap days between.
        {{2026, 12, 25, 0, 0, 0}, 36500, "1927-01-19 00:00:00"},
        {{1980, 1, 1, 0, 0, 0}, 36500, "1880-01-25 00:00:00"},
        // Only the date of today counts, never a time of day.
        {{2026, 12, 25, 23, 59, 58}, 0, "2026-12-25 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(date_string(days_before(c.today, c.n)), c.want) << c.n;
}

// Sets the age filter as the /N switch would, but with a fixed "today", so the cases do not depend
// on the clock. The sign of n stays in age_days and picks the side, while the bound comes from its
// absolute value: 1 and -1 share the same midnight.
void select_age(int32_t n, const date_time& today)
{
    search_settings.age_filter_on = true;
    search_settings.age_days = n;
    // The count is made positive before it is narrowed; a negative one would wrap to a large
    // unsigned number. The largest used here, 36500, fits in 16 bits.
    search_settings.age_bound = days_before(today, static_cast<uint16_t>(n < 0 ? -n : n));
}

TEST_F(SearchFilters, AgePassesFromMidnightOnAndItsComplementBefore)
{
    const date_time today{2026, 12, 25, 0, 0, 0};
    // With n = 1 the bound is 2026-12-24 00:00:00. That moment passes and 23:59:58 the evening
    // before does not; with n = -1 the two answers swap. There is no upper limit, so a date in the
    // future counts as young. For 36500 the bound lies in 1927, before any stamp, so everything
    // passes and its negative passes nothing.
    const struct {
        int32_t n;
        uint32_t stamp;
        bool passes;
    } cases[] = {
        {0, pack_date_time(2026, 12, 25, 0, 0, 0), true},
        {0, pack_date_time(2026, 12, 24, 23, 59, 58), false},
        {0, pack_date_time(2026, 12, 26, 8, 0, 0), true},  // a file dated after today still passes
        {1, pack_date_time(2026, 12, 24, 0, 0, 0), true},
        {1, pack_date_time(2026, 12, 23, 23, 59, 58), false},
        {-1, pack_date_time(2026, 12, 24, 0, 0, 0), false},
        {-1, pack_date_time(2026, 12, 23, 23, 59, 58), true},
        {-1, pack_date_time(1980, 1, 1, 0, 0, 0), true},
        {36500, pack_date_time(1980, 1, 1, 0, 0, 0), true},
        {-36500, pack_date_time(2107, 12, 31, 23, 59, 58), false},
    };
    for (const auto& c : cases) {
        select_age(c.n, today);
        EXPECT_EQ(age_passes(entry_with(0, 0, c.stamp)), c.passes) << "n " << c.n << " " << c.stamp;
    }
    // /N-n passes exactly what /Nn leaves out.
    for (int32_t n : {1, 2, 30}) {
        // The bounds for 1, 2 and 30 days are December 24, December 23 and November 25, each at
        // midnight, so these stamps fall on differing sides: one is kept for n = 1, two for n = 2
        // and all three for n = 30. Zero is left out of the loop because -0 is 0 and has no
        // complement.
        for (uint32_t stamp : {pack_date_time(2026, 12, 24, 0, 0, 0), pack_date_time(2026, 11, 25, 23, 59, 58),
                               pack_date_time(2026, 12, 23, 12, 0, 0)}) {
            select_age(n, today);
            const bool kept = age_passes(entry_with(0, 0, stamp));
            select_age(-n, today);
            EXPECT_NE(age_passes(entry_with(0, 0, stamp)), kept) << n << " " << stamp;
        }
    }
}

TEST_F(SearchFilters, NoAgeSwitchPassesEveryDate)
{
    // The fixture leaves the age filter off, so even a stamp that is no calendar date passes.
    EXPECT_TRUE(age_passes(entry_with(0, 0, 0)));
}

// --- Exclusions ----------------------------------------------------------------

TEST_F(SearchFilters, ExclusionListIntoItsPatterns)
{
    // Semicolons separate the items, blanks around an item are dropped and empty items do not
    // count, so " *.BAK ; TEMP ;" holds two patterns. Letters keep their case at this stage. Eight
    // items, and twelve characters in an item, are still accepted.
    const struct {
        const char* text;
        std::vector<std::string> patterns;
    } cases[] = {
        {"*.BAK", {"*.BAK"}},
        {"*.bak;TEMP", {"*.bak", "TEMP"}},
        {" *.BAK ; TEMP ;", {"*.BAK", "TEMP"}},
        {";;A;;B;", {"A", "B"}},
        {"1;2;3;4;5;6;7;8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"ABCDEFGH.TXT", {"ABCDEFGH.TXT"}},
    };
    for (const auto& c : cases) {
        exclusion_list list{};
        text<79> refused;
        EXPECT_TRUE(parse_exclusions(view_of(c.text), list, refused)) << c.text;
        // Ends the test on a wrong count, because the loop below indexes the list by the number of
        // expected patterns.
        ASSERT_EQ(list.count, c.patterns.size()) << c.text;
        for (size_t i = 0; i < c.patterns.size(); ++i) EXPECT_EQ(str(list.items[i]), c.patterns[i]) << c.text;
    }
}

TEST_F(SearchFilters, ExclusionsMatchAsFilespecsDo)
{
    text<79> refused;
    // name_is_excluded takes only a name and finds the patterns in the settings, so the list is
    // parsed into them directly.
    ASSERT_TRUE(parse_exclusions("*.BAK;TEMP;?.C"_v, search_settings.exclusions, refused));
    // One matching pattern is enough. TEMP has no dot and so takes any extension, which excludes
    // TEMP.TXT too, but it does not take a longer base such as TEMPS. The bare name BAK has no
    // extension and escapes "*.BAK".
    for (const char* name : {"A.BAK", "TEMP", "TEMP.TXT", "X.C"}) EXPECT_TRUE(name_is_excluded(view_of(name))) << name;
    for (const char* name : {"A.BA", "TEMPS", "XY.C", "BAK"}) EXPECT_FALSE(name_is_excluded(view_of(name))) << name;
}

TEST_F(SearchFilters, ExclusionListErrorsAreRefusedWithTheirMessage)
{
    // A list with nothing but blanks and semicolons is refused like an empty one. A colon or
    // backslash marks a drive or directory, and the message quotes only the offending item:
    // "C:*.TMP", not the whole list. ABCDEFGHI.TXT has 13 characters, one more than the longest
    // item accepted above.
    const attribute_error_case cases[] = {
        {"", "Filespec list required for -v option"},
        {" ; ;", "Filespec list required for -v option"},
        {"1;2;3;4;5;6;7;8;9", "More than 8 filespecs in -v option"},
        {"*.BAK;C:*.TMP", "Drive or directory in -v option: C:*.TMP"},
        {"TEMP\\*.*", "Drive or directory in -v option: TEMP\\*.*"},
        {"ABCDEFGHI.TXT", "Filespec too long in -v option: ABCDEFGHI.TXT"},
    };
    for (const auto& c : cases) {
        // A list refused, even after eight good items, leaves the one
        // before it whole.
        exclusion_list list{};
        list.count = 1;
        list.items[0].assign("OLD"_v);
        text<79> message;
        EXPECT_FALSE(parse_exclusions(view_of(c.text), list, message)) << c.text;
        EXPECT_EQ(str(message), c.message) << c.text;
        EXPECT_EQ(list.count, 1) << c.text;
        EXPECT_EQ(str(list.items[0]), "OLD") << c.text;
    }
}

}  // namespace
