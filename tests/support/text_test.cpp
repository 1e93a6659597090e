// Counted texts: values longer than the maximum are cut on assignment and append.
#include <gtest/gtest.h>

#include <string>

#include "support/text.h"

namespace {

std::string string_of(text_view v) { return std::string(v.chars, v.length); }

TEST(TextCut, AssignAndAppendStopAtTheMaximum)
{
    text<5> t;
    t.assign("abcdefgh"_v);
    EXPECT_EQ(string_of(t), "abcde");
    t.assign("xy"_v);
    t.append("1234"_v);
    EXPECT_EQ(string_of(t), "xy123");
    t.append("z"_v);
    t.append_char('!');
    EXPECT_EQ(string_of(t), "xy123");
    t.cut(2);
    t.cut(9);
    EXPECT_EQ(string_of(t), "xy");

    text<255> big;
    big.assign(text_view(std::string(300, 'q').data(), 300));
    EXPECT_EQ(big.length, 255);

    // Through a text_ref the referred text's own maximum applies.
    text<3> small;
    text_ref r(small);
    r.assign("abcd"_v);
    EXPECT_EQ(string_of(small), "abc");
    r.clear();
    r.append_char('\xFF');
    EXPECT_EQ(small[0], 0xFF);  // bytes from 128 up are data
}

TEST(TextCut, AssigningAViewOfItself)
{
    // Overlapping source and destination: the tail moves to the front, and a
    // text appended to itself doubles without reading bytes already written.
    text<10> t;
    t.assign("abcdef"_v);
    t.assign(t.view().from(2));
    EXPECT_EQ(string_of(t), "cdef");
    t.append(t.view());
    EXPECT_EQ(string_of(t), "cdefcdef");
    t.append(t.view());
    EXPECT_EQ(string_of(t), "cdefcdefcd");
}

TEST(TextCompare, SameTextAndPrefix)
{
    const struct {
        text_view a, b;
        bool same, a_starts_with_b;
    } cases[] = {
        {"abc"_v, "abc"_v, true, true},    {"abc"_v, "ab"_v, false, true}, {"ab"_v, "abc"_v, false, false},
        {"abc"_v, "ABC"_v, false, false},  {""_v, ""_v, true, true},       {"a\0b"_v, "a\0c"_v, false, false},
        {"\xE9"_v, "\xC9"_v, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_text(c.a, c.b), c.same) << string_of(c.a) << "|" << string_of(c.b);
        EXPECT_EQ(starts_with(c.a, c.b), c.a_starts_with_b) << string_of(c.a) << "|" << string_of(c.b);
    }
}

}  // namespace
