// Words and numbers read out of switch values (the switch parser's numbers,
// the filter dates). Only the start of a run reads them, so on DOS this file
// lies in the program's start-up part.
#include "support/strings.h"

// Index of the first character at or after i that is (in_set) or is not
// (!in_set) a delimiter; t.length when there is none.
static uint16_t skip_while(text_view t, uint16_t i, const char_set& delimiters, bool in_set)
{
    while (i < t.length && delimiters.contains(t[i]) == in_set) ++i;
    return i;
}

uint8_t word_count(text_view t, char_set delimiters)
{
    uint8_t count = 0;
    uint16_t i = skip_while(t, 0, delimiters, true);
    while (i < t.length) {
        ++count;
        i = skip_while(t, i, delimiters, false);
        i = skip_while(t, i, delimiters, true);
    }
    return count;
}

text_view extract_word(uint8_t n, text_view t, char_set delimiters)
{
    uint8_t number = 0;
    uint16_t i = skip_while(t, 0, delimiters, true);
    while (n != 0 && i < t.length) {
        const uint16_t end = skip_while(t, i, delimiters, false);
        if (++number == n) return text_view(t.chars + i, static_cast<uint16_t>(end - i));
        i = skip_while(t, end, delimiters, true);
    }
    return text_view();
}

// --- Numbers -----------------------------------------------------------------------

static int hex_digit_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The character at index i of t as read: with h_form, "$" and then t without its last character.
static unsigned char char_at(text_view t, bool h_form, uint16_t i)
{
    if (!h_form) return t[i];
    return i == 0 ? static_cast<unsigned char>('$') : t[static_cast<uint16_t>(i - 1)];
}

static long_result failed_at(uint16_t i) { return long_result{false, static_cast<int32_t>(i) + 1}; }

// Reads the number of t. When the first lower-case h of t is its last
// character, t is read as "$" followed by t without that h; both forms have
// the same length, so the character at index i of the text as read is found
// without building it. skip_spaces passes over leading spaces of the text as
// read. On failure value is the position (from 1) of the first character
// refused, or one past the end.
static long_result read_number(text_view t, bool skip_spaces)
{
    uint16_t first_h = t.length;
    for (uint16_t k = 0; k < t.length; ++k)
        if (t.chars[k] == 'h') {
            first_h = k;
            break;
        }
    const bool h_form = t.length != 0 && first_h == t.length - 1;
    const uint16_t n = t.length;

    uint16_t i = 0;
    if (skip_spaces)
        while (i < n && char_at(t, h_form, i) == ' ') ++i;
    bool negative = false;
    if (i < n && (char_at(t, h_form, i) == '+' || char_at(t, h_form, i) == '-')) {
        negative = char_at(t, h_form, i) == '-';
        ++i;
    }
    uint32_t magnitude = 0;
    const uint16_t digits_start = i;
    if (i < n && char_at(t, h_form, i) == '$') {
        const uint16_t hex_start = ++i;
        for (; i < n; ++i) {
            const int d = hex_digit_value(char_at(t, h_form, i));
            if (d < 0) return failed_at(i);
            if (magnitude > 0x0FFFFFFFu) return failed_at(i);  // the digit would need bits beyond 32
            magnitude = (magnitude << 4) | static_cast<uint32_t>(d);
        }
        if (i == hex_start) return failed_at(i);
    } else {
        // The largest magnitude the sign allows: 2147483647, or 2147483648.
        const uint32_t last_digit_limit = negative ? 8 : 7;
        for (; i < n; ++i) {
            const unsigned char c = char_at(t, h_form, i);
            if (c < '0' || c > '9') return failed_at(i);
            const uint32_t d = c - '0';
            if (magnitude > 214748364u || (magnitude == 214748364u && d > last_digit_limit)) return failed_at(i);
            magnitude = magnitude * 10 + d;
        }
        if (i == digits_start) return failed_at(i);
    }
    const uint32_t value = negative ? 0u - magnitude : magnitude;
    return long_result{true, static_cast<int32_t>(value)};
}

long_result text_to_long(text_view t) { return read_number(trim_blanks(t, true), false); }

word_result text_to_word(text_view t)
{
    const long_result r = read_number(t, true);
    if (r.ok && (r.value < 0 || r.value > 0xFFFF)) return word_result{false, static_cast<uint16_t>(t.length + 1)};
    return word_result{r.ok, static_cast<uint16_t>(static_cast<uint32_t>(r.value) & 0xFFFFu)};
}
