// Text and number operations that several subsystems share.
//
// All are pure functions of their arguments except upcase_ascii_in_place and
// substitute_pattern, which change the text they are given. A result longer
// than the text it is written into is cut to that text's maximum. Positions
// returned to callers (last_position_of, the failure position of the number
// conversions) count from 1, as a user counts.
#pragma once

#include <cstdint>
#include <type_traits>

#include "support/text.h"

// A set of eight-bit codes, one bit per code: code c is a member when bit
// c mod 8 of byte c div 8 is set. Passed by value.
struct char_set {
    uint8_t bits[32];

    bool contains(unsigned char c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
    void add(unsigned char c) { bits[c >> 3] = static_cast<uint8_t>(bits[c >> 3] | (1u << (c & 7))); }
};
// The set made of the one character c.
char_set char_set_of(char c);

// a to z become A to Z; every other code is unchanged.
void upcase_ascii_in_place(text_ref t);
void upcase_ascii(text_view in, text_ref out);
// The code page 437 capital of one character.
unsigned char upcase_cp437(unsigned char c);

// The view without tab, line feed, carriage return and space at both ends;
// with spaces_only, without spaces (code 32) only.
text_view trim_blanks(text_view t, bool spaces_only = false);

// Position (from 1) of the last occurrence of c in t; 0 when there is none.
uint8_t last_position_of(char c, text_view t);

// Words are maximal runs of characters not in the delimiter set.
uint8_t word_count(text_view t, char_set delimiters);
// Word n (from 1) as a view into t; empty when n is 0 or beyond the last word.
text_view extract_word(uint8_t n, text_view t, char_set delimiters);

// Result of a number conversion. On failure value is the position (from 1) at
// which the reading stopped; callers test only ok.
struct long_result {
    bool ok;
    int32_t value;
};
struct word_result {
    bool ok;
    uint16_t value;
};
long_result text_to_long(text_view t);
// As text_to_long, with blanks allowed in front only; a number outside 0 to
// 65535 is refused (its value is then one past the end), never taken modulo
// 65536.
word_result text_to_word(text_view t);

// Decimal form, leading '-' for negative numbers, no blanks, no leading zeros.
void long_to_text(int32_t value, text_ref out);

// Appends the decimal form of an unsigned number of any width (a file size
// is 32 bits on one platform and 64 on another), no blanks, no leading zeros.
template <typename Unsigned>
[[gnu::noinline]] void append_decimal(Unsigned value, text_ref out)
{
    static_assert(std::is_unsigned<Unsigned>::value, "a magnitude");
    char digits[20];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out.append_char(digits[--count]);
}

// Replaces every occurrence of pattern in t by replacement, a doubled pattern
// standing for one literal copy; t is cut to its maximum as it grows, and the
// scan ends at the end of the cut text. pattern is never empty. False when
// the text lost a character to its maximum, true when the result is whole.
bool substitute_pattern(text_view pattern, text_view replacement, text_ref t);
