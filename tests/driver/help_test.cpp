// The packed texts: each unpacks to its source line for line, the usage
// screens after the help (their runs repeat the help's), and the detailed
// help has the shape a reader relies on (headings, entries).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

// Unpacks the packed texts line by line and holds them against their plain source files and
// against the layout a reader sees. The sources are found in the tree from the path of this test;
// the packed side is read until the reader reports its end. The layout tests share one unpacked
// copy of the help, made on first use, and search it for whole lines or line beginnings.
std::vector<std::string> source_lines(const char* name)
{
    const std::string here = __FILE__;
    // The last "/tests/" marks the top of the tree: /x/tests/driver/help_test.cpp leads to
    // /x/src/driver/help.txt. The compiler must be given a path with a directory in front of
    // tests, or nothing is cut off and the open fails.
    const std::string path = here.substr(0, here.rfind("/tests/")) + "/src/driver/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> lines;
    // A newline at the end of the file adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> unpacked_lines(packed_text which)
{
    help_reader reader = open_packed_text(which);
    text<255> line;
    std::vector<std::string> lines;
    while (next_help_line(reader, line)) lines.push_back(std::string(line.chars, line.length));
    // The end stays the end.
    EXPECT_FALSE(next_help_line(reader, line));
    // The call that fails must also leave the line empty, not holding the last text.
    EXPECT_EQ(line.length, 0);
    return lines;
}

const std::vector<std::string>& document()
{
    static const std::vector<std::string> lines = unpacked_lines(packed_text::help);
    return lines;
}

TEST(HelpDocument, EachTextUnpacksToItsSourceLineForLine)
{
    const struct {
        packed_text which;
        const char* source;
    } cases[] = {
        {packed_text::help, "help.txt"},
        {packed_text::usage_first_screen, "usage_first.txt"},
        {packed_text::usage_second_screen, "usage_second.txt"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> source = source_lines(c.source);
        const std::vector<std::string> unpacked = unpacked_lines(c.which);
        // Equal sizes are settled first because the loop below indexes both lists with the same i.
        ASSERT_EQ(unpacked.size(), source.size()) << c.source;
        for (size_t i = 0; i < source.size(); ++i) EXPECT_EQ(unpacked[i], source[i]) << c.source << " line " << i + 1;
    }
}

TEST(HelpDocument, PrintableLinesThatFitTheScreen)
{
    ASSERT_FALSE(document().empty());
    EXPECT_EQ(document()[0], "");
    for (size_t i = 0; i < document().size(); ++i) {
        const std::string& line = document()[i];
        EXPECT_LE(line.size(), 79u) << "line " << i + 1;
        // Tabs, carriage returns and bytes above 126 all fail here.
        for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << "line " << i + 1;
    }
}

TEST(HelpDocument, HeadingsInOrderCentredAndUnderlined)
{
    const char* const headings[] = {"THE PROGRAM",    "FILESPECS",      "OPTIONS INFO",     "LITERALS",
                                    "OPTIONS",        "GENERAL OPTIONS", "FILTER SECTION", "ACTIVITY SECTION",
                                    "EXAMPLES",       "VERSION HISTORY"};
    const std::vector<std::string>& lines = document();
    // Not set back between headings, so each must come after the one before it.
    size_t at = 0;
    for (const std::string heading : headings) {
        // Centred in 72 columns, an odd blank going to the right: FILESPECS has 9 letters, so (72
        // - 9) / 2 = 31 blanks. The whole line is compared, so OPTIONS is not mistaken for OPTIONS
        // INFO.
        const std::string blanks((72 - heading.size()) / 2, ' ');
        while (at < lines.size() && lines[at] != blanks + heading) ++at;
        // A heading not found leaves the index at lines.size(). The + 2 also keeps the two reads
        // below inside the list.
        ASSERT_LT(at + 2, lines.size()) << heading << " missing or out of order";
        EXPECT_EQ(lines[at + 1], blanks + std::string(heading.size(), '-')) << heading;
        EXPECT_EQ(lines[at + 2], "") << heading;
        ++at;
    }
}

bool has_line_starting(const std::string& prefix)
{
    for (const std::string& line : document())
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

TEST(HelpDocument, SyntaxBlockAndAnEntryForEverySwitch)
{
    EXPECT_TRUE(has_line_starting("Syntax: "));
    EXPECT_TRUE(has_line_starting("   koz <spec> [<spec2> ... ] <options>"));
    EXPECT_TRUE(has_line_starting("   /@n - debug level (n: 0 display all vars, 1 trace, 2 continue on nonfatal)"));
    for (const char* entry : {"   /P", "   /E", "   /K", "   /O", "   /R", "   /S", "   /T", "   /L", "   /H", "   /C",
                              "   /c", "   /Z", "   /D", "   /A", "   /X", "   /U"})
        EXPECT_TRUE(has_line_starting(entry)) << entry;
    // The blank after the number keeps /O1 from being satisfied by the entry for /O10.
    for (int n = 0; n <= 12; ++n)
        EXPECT_TRUE(has_line_starting("        /O" + std::to_string(n) + " ")) << "format " << n;
    for (const char* code : {"~d", "~p", "~f", "~e", "~z", "~c", "~t", "~a"})
        EXPECT_TRUE(has_line_starting(std::string("        ") + code + "  ")) << code;
}

TEST(HelpDocument, TheAddedSwitchesHaveASectionAfterTheClassicOnes)
{
    const std::vector<std::string>& lines = document();
    auto heading_at = [&](const std::string& heading) {
        const std::string line = std::string((72 - heading.size()) / 2, ' ') + heading;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line) return i;
        // Not found is one past the last index, which compares as later than any heading found.
        return lines.size();
    };
    const size_t activity = heading_at("ACTIVITY SECTION");
    const size_t added = heading_at("SELECTION AND COUNT");
    const size_t order = heading_at("ORDER AND PARTNERS");
    const size_t examples = heading_at("EXAMPLES");
    ASSERT_LT(activity, added);
    ASSERT_LT(added, order);
    ASSERT_LT(order, examples);
    for (const char* entry : {"   /Nn  ", "   /V=<filespecs>  ", "   /Mn  ", "   /I=<name>  ", "   /F=<order>  ", "   /Wn  "}) {
        // The search runs from the first added heading up to EXAMPLES, so an entry elsewhere in
        // the help does not count.
        size_t at = added;
        while (at < examples && lines[at].compare(0, std::string(entry).size(), entry) != 0) ++at;
        EXPECT_LT(at, examples) << entry;
    }
}

}  // namespace
