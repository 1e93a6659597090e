// The switch parser: tokenizer rules, first occurrence, asked marks, the
// invalid-character exit and the control-character syntax.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/channel.h"
#include "switches/switches.h"
#include "text_helpers.h"

namespace {

std::string string_of(text_view v) { return std::string(v.chars, v.length); }

// Parses a line as the program does: the line followed by one blank. The
// first character that can never be a switch, or 0.
char parse(const std::string& line)
{
    const std::string padded = line + " ";
    return parse_switches(view_of(padded), true);
}

std::vector<std::string> parameters(bool strip_quotes = true)
{
    std::vector<std::string> all;
    for (uint8_t i = 1; i <= parameter_count(); ++i) all.push_back(string_of(parameter_text(i, strip_quotes)));
    return all;
}

std::string text_of(char c) { return string_of(switch_text(c, true, true)); }

using words = std::vector<std::string>;

TEST(SwitchParse, TextsAndParameters)
{
    const struct {
        const char* line;
        char sw;
        const char* text;  // the switch's text, quotes stripped
        words params;      // the parameters, quotes stripped
    } cases[] = {
        {"/P=D:", 'P', "D:", {}},
        {"/P:D:", 'P', "D:", {}},
        {"-P=\"D:\"", 'P', "D:", {}},
        {"-P\"D:\"", 'P', "D:", {}},
        {"-P\"D:", 'P', "D:", {}},
        {"-s4k-3p=d:", 'p', "d:", {}},
        {"-s4k-3p\"d:\"*.*", 'p', "d:", {"*.*"}},
        {"*.* /s4 /k-3 /p=d:", 'p', "d:", {"*.*"}},
        {"-c=\"text with \"\"double quotes\"\"\"", 'c', "text with \"double quotes\"", {}},
        {"-c=\"abc", 'c', "abc", {}},
        {"-c=\"a b", 'c', "a b", {}},
        {"-c=\"\"", 'c', "", {}},
        {"/x1=cmd", 'x', "cmd", {}},
        {"/p= abc", 'p', "", {"abc"}},        // the blank ends the waiting switch
        {"/p abc", 'p', "", {"abc"}},
        {"/p=a/b", 'p', "a", {}},             // "/" begins a new group even after "="
        {"/P=a /P=b", 'P', "a", {}},          // first occurrence keeps its text
        {"/P /P=b", 'P', "", {}},
        {"abc\"def\"", 'a', "", {"abc", "def"}},
        {"a/b", 'b', "", {"a"}},
        {"a-b c", 'a', "", {"a-b", "c"}},
        {"-", 'a', "", {}},
        {"/", 'a', "", {}},
        {"- / x", 'a', "", {"x"}},
        {"\"a b\" \"\"", 'a', "", {"a b", ""}},
        {"\"x\"\"y\"", 'a', "", {"x\"y"}},
        {"a\tb", 'a', "", {"a\tb"}},          // only the blank separates words
        {"/f=\"one two\"three", 'f', "one two", {"three"}},
    };
    for (const auto& c : cases) {
        parse(c.line);
        EXPECT_EQ(text_of(c.sw), c.text) << c.line;
        EXPECT_EQ(parameters(), c.params) << c.line;
    }
}

TEST(SwitchParse, QuotesAreKeptUntilStripped)
{
    parse("-p\"d:\" \"*.txt\" plain");
    EXPECT_EQ(string_of(switch_text('p', true, false)), "\"d:\"");
    EXPECT_EQ(string_of(switch_text('p', true, true)), "d:");
    EXPECT_EQ(parameters(false), (words{"\"*.txt\"", "plain"}));
    EXPECT_EQ(parameters(true), (words{"*.txt", "plain"}));
    EXPECT_EQ(string_of(parameter_text(3, true)), "");
}

TEST(SwitchParse, NumbersAndMarkers)
{
    const struct {
        const char* line;
        char sw;
        int32_t number;
    } cases[] = {
        {"/Z-50000", 'Z', -50000},
        {"/Z-", 'Z', number_dash},
        {"/Z", 'Z', number_missing},
        {"/Y", 'Z', number_absent},
        {"/T1 /T2", 'T', 1},
        {"/T /T2", 'T', number_missing},
        {"/T1-2", 'T', number_missing},
        {"/T99999999999", 'T', number_too_large},
        {"-s4k-3p", 's', 4},
        {"-s4k-3p", 'k', -3},
        {"-s4k-3p", 'p', number_missing},
        {"/s4/k3", 'k', 3},
        {"-p-q", 'p', number_dash},
        {"-p-q", 'q', number_missing},
        {"-5", '5', number_missing},
        {"/L31", 'L', 31},
        {"/T007", 'T', 7},
    };
    for (const auto& c : cases) {
        parse(c.line);
        EXPECT_EQ(switch_number(c.sw, true), c.number) << c.line << " " << c.sw;
    }
    parse("-p-q");
    EXPECT_TRUE(switch_given('q', true));

    // A run longer than 35 characters is cut to its first 35 before conversion.
    parse("/N" + std::string(33, '0') + "12");
    EXPECT_EQ(switch_number('N', true), 12);
    parse("/N" + std::string(34, '0') + "12");
    EXPECT_EQ(switch_number('N', true), 1);
}

// A number is also read as a sign and a magnitude as wide as a file size,
// for the size filter: beyond 32 bits it is no 32-bit number, but still the
// magnitude it spells, up to what a file_size holds.
TEST(SwitchParse, MagnitudesAsWideAsAFileSize)
{
    const struct {
        const char* line;
        number_form form;
        file_size magnitude;
        int32_t number;
    } cases[] = {
        {"/Z3000000000", number_form::plus, 3000000000u, number_too_large},
        {"/Z-3000000000", number_form::minus, 3000000000u, number_too_large},
        {"/Z4294967295", number_form::plus, 4294967295u, number_too_large},
        {"/Z-2147483648", number_form::minus, 2147483648u, number_missing},  // the marker's own value
        {"/Z2147483647", number_form::plus, 2147483647u, 2147483647},
        {"/Z-0", number_form::minus, 0, 0},
        {"/Z0", number_form::plus, 0, 0},
        {"/Z5000000000", number_form::plus, 5000000000u, number_too_large},
        {"/Z18446744073709551615", number_form::plus, 18446744073709551615u, number_too_large},
        {"/Z18446744073709551616", number_form::too_large, 0, number_too_large},
        {"/Z99999999999999999999999", number_form::too_large, 0, number_too_large},
        {"/Z-", number_form::dash, 0, number_dash},
        {"/Z", number_form::missing, 0, number_missing},
        {"/Z5-5", number_form::missing, 0, number_missing},
        {"/Z--5", number_form::missing, 0, number_missing},
        {"/Y", number_form::missing, 0, number_absent},
    };
    for (const auto& c : cases) {
        parse(c.line);
        file_size magnitude = 0;
        EXPECT_EQ(switch_magnitude('Z', false, magnitude), c.form) << c.line;
        if (c.form == number_form::plus || c.form == number_form::minus) {
            EXPECT_EQ(magnitude, c.magnitude) << c.line;
        }
        EXPECT_EQ(switch_number('Z', false), c.number) << c.line;
    }
}

TEST(SwitchParse, GivenAndRepeated)
{
    parse("/a /b2 /a3 -ca");
    EXPECT_TRUE(switch_table['a' - switch_first_char].given);
    EXPECT_TRUE(switch_table['a' - switch_first_char].repeated);
    EXPECT_FALSE(switch_table['b' - switch_first_char].repeated);
    EXPECT_EQ(switch_number('a', true), number_missing);
    EXPECT_TRUE(switch_given('c', true));
    EXPECT_FALSE(switch_given('d', true));

    // Without reset the table and the list are added to.
    parse_switches(view_of("/d x "), false);
    EXPECT_TRUE(switch_given('a', true));
    EXPECT_TRUE(switch_given('d', true));
    EXPECT_EQ(parameters(), words{"x"});

    // With reset everything is forgotten.
    parse("y");
    EXPECT_FALSE(switch_given('a', true));
    EXPECT_EQ(parameters(), words{"y"});
}

TEST(SwitchParse, LongTokensAndManyParameters)
{
    // A token keeps its first 128 characters.
    parse(std::string(200, 'f'));
    EXPECT_EQ(parameters(), words{std::string(128, 'f')});
    parse("/c=\"" + std::string(140, 'q') + "\"");
    EXPECT_EQ(text_of('c'), std::string(128, 'q'));

    // The 32nd and later parameters are ignored; switches after them still count.
    std::string line;
    for (int i = 1; i <= 40; ++i) line += "p" + std::to_string(i) + " ";
    parse(line + "/Z");
    ASSERT_EQ(parameter_count(), parameter_capacity);
    EXPECT_EQ(string_of(parameter_text(31, true)), "p31");
    EXPECT_EQ(string_of(parameter_text(32, true)), "");
    EXPECT_TRUE(switch_given('Z', true));
}

TEST(SwitchQuery, CaseRules)
{
    const struct {
        const char* line;
        char asked;
        bool case_sensitive;
        int32_t number;
    } cases[] = {
        {"/T1 /t2", 'T', false, 1}, {"/T1 /t2", 't', false, 2}, {"/t2", 'T', false, 2},
        {"/t2", 'T', true, number_absent}, {"/T1", 't', true, number_absent}, {"/c", 'C', true, number_absent},
        {"/c", 'c', true, number_missing},
    };
    for (const auto& c : cases) {
        parse(c.line);
        EXPECT_EQ(switch_number(c.asked, c.case_sensitive), c.number) << c.line << " asked " << c.asked;
    }

    // No fall-back to the other case for the text once the own entry answers.
    parse("/P /p=x");
    EXPECT_EQ(string_of(switch_text('P', false, true)), "");
    EXPECT_EQ(string_of(switch_text('p', false, true)), "x");
    // Characters outside the table are never given.
    EXPECT_FALSE(switch_given('~', false));
    EXPECT_EQ(switch_number('\x80', false), number_absent);
}

TEST(SwitchQuery, FirstUnexpectedSwitch)
{
    const struct {
        const char* line;
        const char* asked;  // the upper-case letters asked case-insensitively, in order
        char unexpected;
    } cases[] = {
        {"/q /B", "", 'B'},
        {"/q /B", "B", 'q'},
        {"/q /B", "QB", 0},
        {"/5 /*", "", '*'},
        {"/z /Z", "Z", 0},   // one case-insensitive query marks both forms
        {"", "", 0},
        {"/?", "", 0},       // "?" is marked asked by the parse itself
    };
    for (const auto& c : cases) {
        parse(c.line);
        for (const char* a = c.asked; *a; ++a) switch_given(*a, false);
        EXPECT_EQ(first_unexpected_switch(), c.unexpected) << c.line << " asked " << c.asked;
    }

    parse("/c /C");
    switch_given('c', true);
    EXPECT_EQ(first_unexpected_switch(), 'C');
    switch_text('C', true, true);
    EXPECT_EQ(first_unexpected_switch(), 0);
}

TEST(SwitchQuery, UsageRequested)
{
    parse("/?");
    EXPECT_TRUE(usage_requested());
    parse("-x?3");
    EXPECT_TRUE(usage_requested());
    parse("/x \"/?\"");
    EXPECT_FALSE(usage_requested());
}

TEST(SwitchLoad, EnvironmentValueOrFallback)
{
    // No variable of this name exists: the fallback is parsed, trimmed.
    load_switches("koz_test_never_set"_v, "  *.txt /O1\t"_v);
    EXPECT_EQ(parameters(), words{"*.txt"});
    EXPECT_EQ(switch_number('O', true), 1);

    // A value of 255 characters gets no blank, so a quote left open at its
    // end keeps every character.
    const std::string full = std::string(251, 'x') + " \"yz";
    load_switches("koz_test_never_set"_v, view_of(full));
    EXPECT_EQ(parameters(), (words{std::string(128, 'x'), "yz"}));
}

TEST(SwitchLoad, SetVariableReplacesTheFallback)
{
    // The name is upper-cased before it is looked up; a value made only of
    // blanks is not empty, so the fallback is ignored then as well.
    const struct {
        const char* value;
        int32_t t_number;
        uint8_t parameters;
    } cases[] = {
        {"/T2", 2, 0},
        {"  ", number_absent, 0},
        {"", number_absent, 1},  // empty: the fallback is used
    };
    for (const auto& c : cases) {
        setenv("KOZ_TEST_PARMS", c.value, 1);
        load_switches("koz_test_parms"_v, "*.txt /O1"_v);
        EXPECT_EQ(switch_number('T', false), c.t_number) << '"' << c.value << '"';
        EXPECT_EQ(parameter_count(), c.parameters) << '"' << c.value << '"';
        EXPECT_EQ(switch_given('O', false), c.parameters == 1) << '"' << c.value << '"';
    }
    unsetenv("KOZ_TEST_PARMS");
}

// The driver ends the run with the character (tests/driver/reject_test.cpp).
TEST(SwitchInvalid, CharacterOutsideTheTableIsReturned)
{
    const struct {
        const char* line;
        char refused;
    } cases[] = {
        {"/~", '~'},
        {"*.* -a!", '!'},
        {"/{", '{'},
        {"/p\x01", '\x01'},
        {"/T1 /~ /{", '~'},  // the first of them
        {"/T1 /O2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.line), c.refused) << c.line;
    // Inside quotes and after "=" any character is text.
    parse("/p=~! \"/~\"");
    EXPECT_EQ(text_of('p'), "~!");
    EXPECT_EQ(parameters(), words{"/~"});
}

TEST(SwitchDecode, ControlChars)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a^Mb", "a\rb"},   {"^m^J", "\r\n"},   {"^A^z", "\x01\x1a"}, {"end^", "end^"},
        {"^^M", "^^M"},     {"^^^M", "^^\r"},   {"^1", "^1"},         {"^ ", "^ "},
        {"^", "^"},         {"", ""},           {"^^", "^^"},         {"x^@y", "x^@y"},
        {"^[", "^["},       {"^Z^", "\x1a^"},
    };
    for (const auto& c : cases) {
        text<255> t;
        t.assign(view_of(c.in));
        decode_control_chars(t);
        EXPECT_EQ(string_of(t), c.out) << c.in;
    }
}

}  // namespace
