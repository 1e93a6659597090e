// The name-pattern match and the chain of tests that makes an entry a hit.
#include <gtest/gtest.h>

#include <string>

#include "diag/diag.h"
#include "search/search.h"
#include "dos/channel.h"
#include "text_helpers.h"

namespace {


struct name_case {
    const char* pattern;
    const char* name;
    bool matches;
};

const name_case name_cases[] = {
    // "*" and "*.*" take every name, with or without an extension.
    {"*.*", "README.TXT", true},
    {"*.*", "README", true},
    {"*", "A.B", true},
    {"*", "README", true},
    // A pattern without a dot takes any extension, but no longer base.
    {"ABC", "ABC", true},
    {"ABC", "ABC.TXT", true},
    {"ABC", "ABC.C", true},
    {"ABC", "ABCD", false},
    // "*." takes exactly the names without an extension.
    {"*.", "README", true},
    {"*.", "README.TXT", false},
    {"*.TXT", "README", false},
    // A "*" in the base accepts the rest of the base; what follows it is not examined.
    {"A*B.TXT", "AXYZ.TXT", true},
    {"A*B.TXT", "AB.TXT", true},
    {"A*B.TXT", "A.TXT", true},
    {"A*B.TXT", "A.TXX", false},
    // The base is compared position by position up to the name's dot.
    {"AB.TXT", "ABC.TXT", false},
    {"ABCD.TXT", "ABC.TXT", false},
    {"ABC*.TXT", "AB.TXT", false},
    {"AB?.TXT", "AB.TXT", true},
    {"AB?DE.TXT", "AB.TXT", true},
    {"A?C.TXT", "ABC.TXT", true},
    {"A?C.TXT", "ABD.TXT", false},
    // Extension: a "*" takes the rest, and may only be followed by "*" or "?".
    {"*.T*", "A.TXT", true},
    {"*.T*", "A.T", true},
    {"*.T*", "A.X", false},
    {"*.T*X", "A.TXT", false},
    {"*.T*X", "A.TX", false},
    {"*.T*?", "A.TXT", true},
    {"*.TX?", "A.TX", true},
    {"*.TX?", "A.TXT", true},
    {"*.TX?", "A.TXTX", false},
    {"*.T?T", "A.TT", false},
    {"*.T??", "A.T", true},
    {"*.TXT", "A.TX", false},
    {"*.TX", "A.TXT", false},
    // The pattern is upper-cased; the name is not.
    {"*.txt", "README.TXT", true},
    {"readme.*", "README.TXT", true},
    {"README.*", "readme.TXT", false},
    {"*.TXT", "README.txt", false},
    // Codes above 127 are compared as they are.
    {"\x82*.*", "\x82T\xE9.TXT", true},
    {"\x82*.*", "\x90T.TXT", false},
    // A 12-character pattern without a dot keeps none and matches no 8.3 name.
    {"ABCDEFGHIJKL", "ABCDEFGH.IJK", false},
    {"ABCDEFGHIJKL", "ABCDEFGH", false},
    // An 11-character pattern without a dot gets the dot only.
    {"ABCDEFGHIJK", "ABCDEFGH", false},
    // Only the first 12 characters of the pattern count.
    {"ABCDEFGH.TXTXYZ", "ABCDEFGH.TXT", true},
    {"*.*XYZ", "A.B", false},
    {"*.*?????????X", "A.B", true},
    // Dot-only names of a directory listing.
    {"*.*", ".", true},
    {"*.*", "..", true},
    {"*", "..", true},
    {"?", "A.TXT", true},
    {"?", "AB", false},
    // An empty pattern stands for ".*".
    {"", "A.TXT", false},
    // "*.EXT" is the name's end: the first dot, then exactly the extension.
    {"*.TXT", ".TXT", true},
    {"*.TXT", "..TXT", false},
    {"*.TXT", "A..TXT", false},
    {"*.TXT", "A.B.TXT", false},
    {"*.TXT", "A.TXT.", false},
    {"*.TXT", "A.TXTX", false},
    {"*.TXT", "TXT", false},
    {"*.TXT", ".TX", false},
    {"*.TXT", "ATXT", false},
    {"*.TXT", "", false},
    {"*.txt", "a.txt", false},
    {"*.T", "A.T", true},
    {"*.T", "AT", false},
    {"*.T", ".T", true},
    // Only the first 12 characters of the name count, there too.
    {"*.TXT", "ABCDEFGH.TXTX", true},
    {"*.TXT", "ABCDEFGHIJKL", false},
    {"*.TXT", "ABCDEFGHIJ.TXT", false},
    // A name beginning with "*" meets that "*" as a character first.
    {"*.TXT", "*A.TXT", false},
    {"*.TXT", "*.TXT", true},
    {"*.*", "*A", false},
    {"*.*", "*", true},
    {"*.*", "A.*X", false},
    {"*", "A.*X", false},
    {"*.*", "A.*", true},
    {"*.*", "A*.X", true},
    {"*.*", "", true},
    // Patterns near those forms are matched position by position.
    {"*.TX?", "A.TXX", true},
    {"*.TX?", "A.TX", true},
    {"A*.*", "ABC", true},
    {"A*.*", "B.TXT", false},
    {"*.", "README.", true},
    {"*.", ".", true},
    {"*.", "ABCDEFGHIJKL", false},
    {"*.*.", "A.B", false},
    {"*.?", "A", true},
    {"*.T.T", "A.T.T", true},
};

TEST(SearchNameMatch, TableOfPatterns)
{
    for (const name_case& c : name_cases)
        EXPECT_EQ(name_matches_pattern(view_of(c.name), view_of(c.pattern)), c.matches)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

// The common forms of pattern ("*.*", "*.EXT") are tested by shortcuts; each
// must say what the position-by-position match says, for any name.
TEST(SearchNameMatch, ShortcutsAgreeWithTheStepwiseMatch)
{
    const char* const patterns[] = {"*.*", "*", "*.TXT", "*.txt", "*.T", "*.TX?", "*.T*", "*.", "*..", "*.A.B",
                                    "*.ABCDEFGHIJ", "*.ABCDEFGHIJK", "?.TXT", "A*.TXT", "**.TXT", ".TXT"};
    const char* const names[] = {"",          ".",           "..",           "A",           "*",
                                 "*A",        "*.TXT",       "A.TXT",        "A.txt",       ".TXT",
                                 "TXT",       "A.B.TXT",     "A..TXT",       "A.TXT.",      "A.TX",
                                 "A.TXTX",    "A.T",         "A.",           "AB.A.B",      "ABCDEFGH.TXT",
                                 "ABCDEFGH.TXTX", "ABCDEFGHIJKL", "ABCDEFGHIJ.TXT", "A.ABCDEFGHIJ", ".ABCDEFGHIJ",
                                 "A.*X",      "A.*",         "A*.X",         "A.T*T",       "\x82.TXT"};
    for (const char* pattern : patterns)
        for (const char* name : names)
            EXPECT_EQ(name_matches_pattern(view_of(name), view_of(pattern)),
                      stepwise_name_match(view_of(name), view_of(pattern)))
                << "pattern \"" << pattern << "\" name \"" << name << "\"";
}

// entry_is_hit where nothing may end the run.
bool is_hit(const dir_entry& e, text_view directory)
{
    const run_outcome verdict = entry_is_hit(e, directory);
    EXPECT_TRUE(verdict == entry_hit || verdict == entry_missed) << static_cast<int>(verdict);
    return verdict == entry_hit;
}

dir_entry make_entry(const char* name, uint8_t attribute, file_size size, uint32_t stamp)
{
    dir_entry e{};
    e.name.assign(view_of(name));
    e.attribute = attribute;
    e.size = size;
    e.date_time = stamp;
    return e;
}

class SearchHitChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_settings = search_option_values{};
        search_settings.date_mode = date_rule::none;
        text<79> refused;
        ASSERT_TRUE(parse_attribute_filter("hsvd"_v, search_settings.attributes, refused));
        log_file = channel{};
    }
    void TearDown() override
    {
        log_file = channel{};
        search_settings = search_option_values{};
    }
    void set_filespecs(std::initializer_list<const char*> patterns)
    {
        search_settings.filespec_count = 0;
        for (const char* s : patterns) search_settings.filespecs[search_settings.filespec_count++].assign(view_of(s));
    }
    // Log lines land in a buffer that is never written out.
    void capture_log()
    {
        log_settings.action_code = 1;
        assign_handle_channel(log_file, 99, log_buffer, sizeof log_buffer, "\r\n"_v);
    }
    std::string logged() const { return std::string(log_buffer, log_file.used); }

    char log_buffer[4096];
};

TEST_F(SearchHitChain, KeyboardCheckDoesNotChangeTheResult)
{
    // With no key waiting the check before each name test is silent.
    skip_requested = false;
    set_filespecs({"*.txt"});
    EXPECT_TRUE(is_hit(make_entry("README.TXT", attr_archive, 1, 0), "C:\\"_v));
    EXPECT_FALSE(is_hit(make_entry("README", attr_archive, 1, 0), "C:\\"_v));
    EXPECT_FALSE(skip_requested);
}

TEST_F(SearchHitChain, AnyFilespecInOrderMakesAHit)
{
    const dir_entry e = make_entry("REPORT.BAK", attr_archive, 10, pack_date_time(1994, 1, 15, 12, 0, 0));
    set_filespecs({"*.TXT", "*.BAK"});
    EXPECT_TRUE(is_hit(e, "C:\\"_v));
    set_filespecs({"*.TXT", "R*."});
    EXPECT_FALSE(is_hit(e, "C:\\"_v));
    search_settings.filespec_count = 0;
    EXPECT_FALSE(is_hit(e, "C:\\"_v));
}

// The walk keeps each filespec's pattern between entries: a filespec changed
// in place, to the same length or another, and patterns made for other texts
// in between (more than are kept) must never leave a stale one in use.
TEST_F(SearchHitChain, AFilespecChangedInPlaceIsTestedAnew)
{
    const dir_entry e = make_entry("A.TXT", attr_archive, 5, pack_date_time(1994, 1, 15, 12, 0, 0));
    set_filespecs({"*.TXT"});
    EXPECT_TRUE(is_hit(e, "C:\\"_v));
    search_settings.filespecs[0].assign("*.TXX"_v);
    EXPECT_FALSE(is_hit(e, "C:\\"_v));
    search_settings.filespecs[0].assign("A.*"_v);
    EXPECT_TRUE(is_hit(e, "C:\\"_v));
    search_settings.filespecs[0].assign("B.*"_v);
    EXPECT_FALSE(is_hit(e, "C:\\"_v));
    for (const char* other : {"*.C", "*.H", "*.DOC", "X*.*", "*.LOG", "?.*"}) {
        (void)name_matches_pattern("A.TXT"_v, view_of(other));
        EXPECT_FALSE(is_hit(e, "C:\\"_v)) << other;
    }
    search_settings.filespecs[0].assign("*.TXT"_v);
    EXPECT_TRUE(is_hit(e, "C:\\"_v));
    set_filespecs({"*.C", "*.H", "*.DOC", "*.LOG", "*.BAT", "*.TXT"});
    EXPECT_TRUE(is_hit(e, "C:\\"_v));
    search_settings.filespecs[5].assign("*.INI"_v);
    EXPECT_FALSE(is_hit(e, "C:\\"_v));
}

TEST_F(SearchHitChain, EveryTestOfTheChainCanReject)
{
    const uint32_t stamp = pack_date_time(1994, 1, 15, 12, 0, 0);
    set_filespecs({"*.*"});
    // The default attribute text rejects hidden, system, volume and directory entries.
    EXPECT_TRUE(is_hit(make_entry("A.TXT", attr_archive | attr_read_only, 5, stamp), "C:\\"_v));
    EXPECT_FALSE(is_hit(make_entry("A.TXT", attr_hidden, 5, stamp), "C:\\"_v));
    EXPECT_FALSE(is_hit(make_entry("SUB", attr_directory, 0, stamp), "C:\\"_v));

    search_settings.size_filter_on = true;
    search_settings.size_at_least = true;
    search_settings.size_bound = 6;
    EXPECT_FALSE(is_hit(make_entry("A.TXT", 0, 5, stamp), "C:\\"_v));
    search_settings.size_at_least = false;
    search_settings.size_bound = 5;
    EXPECT_TRUE(is_hit(make_entry("A.TXT", 0, 5, stamp), "C:\\"_v));

    search_settings.date_mode = date_rule::on_or_after;
    search_settings.filter_date = date_time{1994, 1, 16, 0, 0, 0};
    EXPECT_FALSE(is_hit(make_entry("A.TXT", 0, 5, stamp), "C:\\"_v));
    search_settings.filter_date = date_time{1994, 1, 15, 0, 0, 0};
    EXPECT_TRUE(is_hit(make_entry("A.TXT", 0, 5, stamp), "C:\\"_v));
}

TEST_F(SearchHitChain, UnopenableFileIsReportedOncePerMatchingFilespec)
{
    capture_log();
    search_settings.contents_on = true;
    search_settings.contents_text.assign("needle"_v);
    set_filespecs({"*.TXT", "A*", "*.BAK"});
    const dir_entry e = make_entry("ABC.TXT", attr_archive, 5, pack_date_time(1994, 1, 15, 12, 0, 0));
    EXPECT_FALSE(is_hit(e, "C:\\KOZ-NO-SUCH-DIRECTORY\\"_v));

    const std::string log = logged();
    const std::string line = "Cannot open: C:\\KOZ-NO-SUCH-DIRECTORY\\ABC.TXT for contents. \"\r\n";
    size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    size_t second = log.find(line, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(line, second + 1), std::string::npos) << log;
    EXPECT_EQ(log.compare(0, 44, "Error - Procedure: filescan_contents  Code: "), 0) << log;
}

TEST_F(SearchHitChain, ContentsNameIsNotCut)
{
    // The file opened and reported is the directory and the entry name joined,
    // whole, also beyond 79 characters.
    capture_log();
    search_settings.contents_on = true;
    search_settings.contents_text.assign("x"_v);
    set_filespecs({"*.*"});
    const std::string directory = "C:\\KOZ-NO-SUCH-DIRECTORY\\" + std::string(90, 'D') + "\\";
    const dir_entry e = make_entry("ABCDEFGH.TXT", 0, 5, 0);
    EXPECT_FALSE(is_hit(e, text_view(directory.data(), static_cast<uint16_t>(directory.size()))));
    const std::string message = "\"Cannot open: " + directory + "ABCDEFGH.TXT for contents. \"\r\n";
    EXPECT_NE(logged().find(message), std::string::npos) << logged();
}

}  // namespace
