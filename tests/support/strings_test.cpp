// The shared text and number operations.
#include <gtest/gtest.h>

#include <string>

#include "support/strings.h"
#include "text_helpers.h"

namespace {

// Copies by the stored length rather than up to a terminator, so a zero byte within a text would
// still take part in a comparison.
std::string string_of(text_view v) { return std::string(v.chars, v.length); }

TEST(StringsUpcase, AsciiOnlyLettersChange)
{
    // The three high bytes must come through unchanged. The code page table below does map two of
    // them (0x81 to 0x9A, 0xA4 to 0xA5), so the two conversions can't be swapped for each other.
    const std::string in = std::string("az AZ 09 {`@[ ") + "\x81\xA4\xFF";
    text<255> out;
    upcase_ascii(view_of(in), out);
    EXPECT_EQ(string_of(out), std::string("AZ AZ 09 {`@[ ") + "\x81\xA4\xFF");
    EXPECT_EQ(in, std::string("az AZ 09 {`@[ ") + "\x81\xA4\xFF");  // the argument is left alone

    text<12> t;
    t.assign("mixed.Bak"_v);
    upcase_ascii_in_place(t);
    EXPECT_EQ(string_of(t), "MIXED.BAK");
    // A text of length 0 has no first character to convert, and its length must stay 0.
    text<5> empty;
    upcase_ascii_in_place(empty);
    EXPECT_EQ(empty.length, 0);
}

TEST(StringsUpcase, Cp437Table)
{
    // Letters that have a capital in code page 437 go to it, as 0x84 to 0x8E. Those without one
    // fall back to the plain letter, as 0x83 to 'A' and 0x98 to 'Y'. Capitals and signs map to
    // themselves.
    const struct {
        unsigned char in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'Z', 'Z'},   {'{', '{'},   {0x7F, 0x7F}, {0x80, 0x80}, {0x81, 0x9A},
        {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x88, 'E'},  {0x8A, 'E'},
        {0x8D, 'I'},  {0x8E, 0x8E}, {0x91, 0x92}, {0x94, 0x99}, {0x97, 'U'},  {0x98, 'Y'},  {0x9B, 0x9B},
        {0x9F, 0x9F}, {0xA0, 'A'},  {0xA3, 'U'},  {0xA4, 0xA5}, {0xA6, 'A'},  {0xA7, 'O'},  {0xA8, 0xA8},
        {0xFF, 0xFF}, {0x00, 0x00},
    };
    // The cast makes a failure print the byte as a hex number; an unsigned char would be streamed
    // as a raw character.
    for (const auto& c : cases) EXPECT_EQ(upcase_cp437(c.in), c.out) << std::hex << int(c.in);
}

TEST(StringsTrimAndPositions, Cases)
{
    // Blank, tab, carriage return and line feed go from both ends, while blanks inside stay. Other
    // control characters such as 0x01 are content, and a text made of blanks alone becomes empty.
    const struct {
        const char* in;
        const char* out;
    } trims[] = {
        {"  a b  ", "a b"}, {"\t\r\n x\t\n", "x"}, {" \t \t ", ""}, {"", ""}, {"\x01x\x01", "\x01x\x01"},
    };
    for (const auto& c : trims) EXPECT_EQ(string_of(trim_blanks(view_of(c.in))), c.out) << c.in;

    // Positions count from 1, which leaves 0 free to mean "not found": the second dash of
    // "10-31-93" is its sixth character.
    EXPECT_EQ(last_position_of('-', "10-31-93"_v), 6);
    EXPECT_EQ(last_position_of('x', "abc"_v), 0);
    EXPECT_EQ(last_position_of('a', ""_v), 0);
    EXPECT_EQ(last_position_of('a', "abc"_v), 1);
    EXPECT_EQ(last_position_of('\xE9', "a\xE9"_v), 2);
}

TEST(StringsWords, CountAndExtract)
{
    // A run of delimiters is one gap, and delimiters at either end produce no empty word, so
    // ",,a,,b," has two words.
    const struct {
        const char* text;
        uint8_t count;
        const char* word1;
        const char* word2;
        const char* word3;
    } cases[] = {
        {",,a,,b,", 2, "a", "b", ""},
        {"one", 1, "one", "", ""},
        {",,,", 0, "", "", ""},
        {"", 0, "", "", ""},
        {"x,yy,zzz", 3, "x", "yy", "zzz"},
    };
    const char_set comma = char_set_of(',');
    for (const auto& c : cases) {
        EXPECT_EQ(word_count(view_of(c.text), comma), c.count) << c.text;
        // Words are numbered from 1. Number 0 and numbers past the last word give an empty text,
        // not an error.
        EXPECT_EQ(string_of(extract_word(0, view_of(c.text), comma)), "") << c.text;
        EXPECT_EQ(string_of(extract_word(1, view_of(c.text), comma)), c.word1) << c.text;
        EXPECT_EQ(string_of(extract_word(2, view_of(c.text), comma)), c.word2) << c.text;
        EXPECT_EQ(string_of(extract_word(3, view_of(c.text), comma)), c.word3) << c.text;
    }

    // 0xFF and 0x7F differ in the top bit alone, so a set that dropped that bit would take one for
    // the other.
    char_set high{};
    high.add(0xFF);
    EXPECT_TRUE(high.contains(0xFF));
    EXPECT_FALSE(high.contains(0x7F));
    // The literal is split because "\xFFb" would be read as one hex escape that swallows the b.
    EXPECT_EQ(word_count("a\xFF" "b"_v, high), 2);
}

TEST(StringsNumbers, TextToLong)
{
    // Blanks at both ends are ignored, a tab is not. Hex is written "$1F" or with a lower-case h,
    // "1Fh"; "1FH" is read as decimal and stops at the F, position 2. Hex may fill all 32 bits, so
    // "$FFFFFFFF" is -1, whereas decimal 2147483648 is refused at its tenth digit. The minimum is
    // spelled -2147483647 - 1 because 2147483648 does not fit an int32_t.
    const struct {
        const char* in;
        bool ok;
        int32_t value;  // on failure, the position where reading stopped
    } cases[] = {
        {" 12 ", true, 12},
        {"0", true, 0},
        {"007", true, 7},
        {"+5", true, 5},
        {"-50000", true, -50000},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 10},
        {"-2147483649", false, 11},
        {"99999999999", false, 10},
        {"$1F", true, 31},
        {"$ff", true, 255},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 10},
        {"1Fh", true, 31},
        {" 1fh ", true, 31},
        {"1FH", false, 2},
        {"h", false, 2},
        {"hh", false, 1},
        {"-1Fh", false, 2},
        {"$", false, 2},
        {"-", false, 2},
        {"+", false, 2},
        {"4-", false, 2},
        {"", false, 1},
        {"   ", false, 1},
        {"1 2", false, 2},
        {"\t1", false, 1},
        {"1x", false, 2},
    };
    for (const auto& c : cases) {
        const long_result r = text_to_long(view_of(c.in));
        EXPECT_EQ(r.ok, c.ok) << '"' << c.in << '"';
        EXPECT_EQ(r.value, c.value) << '"' << c.in << '"';
    }
}

TEST(StringsNumbers, TextToWord)
{
    // Stricter than text_to_long: leading blanks pass, but "93 " stops at its trailing blank,
    // position 3, and " 1Fh" is refused. A number out of range reports one past its last
    // character, 6 for "65536". Wrapped to 16 bits, 67515 would pass for 1979.
    const struct {
        const char* in;
        bool ok;
        uint16_t value;
    } cases[] = {
        {"93", true, 93},      {"  93", true, 93},     {"93 ", false, 3},      {"65535", true, 65535},
        {"1Fh", true, 31},     {" 1Fh", false, 2},     {" $1F", true, 31},     {"", false, 1},
        {"   ", false, 4},     {"x", false, 1},        {"0", true, 0},         {"$FFFF", true, 65535},
        // A number that does not fit 16 bits is refused, never wrapped.
        {"65536", false, 6},   {"65537", false, 6},    {"67515", false, 6},    {"-1", false, 3},
        {"$10000", false, 7},  {"10000h", false, 7},
    };
    for (const auto& c : cases) {
        const word_result r = text_to_word(view_of(c.in));
        EXPECT_EQ(r.ok, c.ok) << '"' << c.in << '"';
        EXPECT_EQ(r.value, c.value) << '"' << c.in << '"';
    }
}

TEST(StringsNumbers, LongToText)
{
    const struct {
        int32_t value;
        const char* out;
    } cases[] = {
        {0, "0"}, {-5, "-5"}, {10, "10"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases) {
        text<15> t;
        // Old contents must be replaced, not added to.
        t.assign("junk"_v);
        long_to_text(c.value, t);
        EXPECT_EQ(string_of(t), c.out);
    }
    // The sign takes one of the three places and the cut falls at the end, leaving "-12".
    text<3> narrow;
    long_to_text(-12345, narrow);
    EXPECT_EQ(string_of(narrow), "-12");
}

TEST(StringsSubstitute, Cases)
{
    // A pattern written twice in a row stands for itself once, and pairs are taken from the left:
    // "~~~" is one literal "~" followed by one replacement. Case counts, so "~F" is not "~f".
    const struct {
        const char* pattern;
        const char* replacement;
        const char* in;
        const char* out;
    } cases[] = {
        {"~", "R", "a~b", "aRb"},
        {"~", "R", "~~", "~"},
        {"~", "R", "~~~", "~R"},
        {"~", "R", "~~~~", "~~"},
        {"~", "R", "x~", "xR"},
        {"~", "R", "~", "R"},
        {"~", "R", "", ""},
        {"~", "R", "none", "none"},
        {"~f", "NAME", "~f~f", "~f"},
        {"~f", "NAME", "~~f", "~NAME"},
        {"~f", "NAME", "[~f] [~F] ~", "[NAME] [~F] ~"},
        {"~f", "NAME", "~f~f~f", "~fNAME"},
        {"~", "~~", "a~b~", "a~~b~~"},  // an inserted pattern is not examined again
        {"~", "", "a~b~c", "abc"},
        {"~", "", "~~~", "~"},
        {"~p", "C:\\", "~p~n", "C:\\~n"},
    };
    for (const auto& c : cases) {
        text<255> t;
        t.assign(view_of(c.in));
        // The result true means nothing was cut.
        EXPECT_TRUE(substitute_pattern(view_of(c.pattern), view_of(c.replacement), t)) << c.pattern << " in " << c.in;
        EXPECT_EQ(string_of(t), c.out) << c.pattern << " in " << c.in;
    }
}

TEST(StringsSubstitute, CutAtTheTextsMaximum)
{
    // Every "~" of 120 "~x" units becomes "abc": 480 characters, cut at 255,
    // and the patterns pushed beyond that point are lost with the rest.
    text<255> u;
    std::string many;
    for (int i = 0; i < 120; ++i) many += "~x";
    u.assign(view_of(many));
    EXPECT_FALSE(substitute_pattern("~"_v, "abc"_v, u));
    std::string expected;
    // 64 units of "abcx" make 256 characters, one more than fits, so the expected text loses its
    // last x.
    for (int i = 0; i < 64; ++i) expected += "abcx";
    EXPECT_EQ(string_of(u), expected.substr(0, 255));

    // The replacement itself does not fit: the scan ends at the cut.
    text<255> v;
    // The input already fills all 255 places. The pair leaves one "~" at 251, so four characters
    // of the replacement fit, and "b~" is lost.
    v.assign(view_of(std::string(250, 'a') + "~~~b~"));
    EXPECT_FALSE(substitute_pattern("~"_v, "0123456789"_v, v));
    EXPECT_EQ(string_of(v), std::string(250, 'a') + "~0123");

    // A text of a smaller maximum is cut at its own maximum.
    text<12> name;
    // "A", "LONGNAME" and "." take 10 of the 12 places, leaving two for the second replacement.
    name.assign("A~.~"_v);
    EXPECT_FALSE(substitute_pattern("~"_v, "LONGNAME"_v, name));
    EXPECT_EQ(string_of(name), "ALONGNAME.LO");

    // Whole when the result fills the maximum exactly; cut when it passes it
    // by a single character.
    const struct {
        // The result's length decides, not the input's: the last row starts at 255 characters and
        // shrinks to 254.
        std::string in;
        const char* replacement;
        bool whole;
    } edges[] = {
        {std::string(252, 'a') + "~", "xyz", true},         // 255
        {std::string(252, 'a') + "~", "wxyz", false},       // 256
        {"~" + std::string(251, 'a') + "~", "xy", true},   // 2 + 251 + 2: the second fills 255
        {"~" + std::string(252, 'a') + "~", "xy", false},  // 2 + 252 + 2
        {std::string(254, 'a') + "~", "", true},
    };
    for (const auto& c : edges) {
        // The substitution works in place, so each row needs a text of its own.
        text<255> t;
        t.assign(view_of(c.in));
        EXPECT_EQ(substitute_pattern("~"_v, view_of(c.replacement), t), c.whole) << c.in.size() << c.replacement;
    }
}

}  // namespace
