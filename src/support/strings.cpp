// Text and number operations that several subsystems share.
#include "support/strings.h"

char_set char_set_of(char c)
{
    char_set s{};
    s.add(static_cast<unsigned char>(c));
    return s;
}

// --- Upper case ----------------------------------------------------------------

void upcase_ascii_in_place(text_ref t)
{
    for (uint8_t i = 0; i < *t.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(t.chars[i]);
        if (c >= 'a' && c <= 'z') t.chars[i] = static_cast<char>(c - 32);
    }
}

void upcase_ascii(text_view in, text_ref out)
{
    out.assign(in);
    upcase_ascii_in_place(out);
}

// Capitals of the codes 81h to A7h: an accented small letter maps to its own
// capital where code page 437 has one, else to the plain capital letter;
// capitals and symbols map to themselves.
static const uint8_t cp437_capitals[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45,  // 81h-88h
    0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90,  // 89h-90h
    0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59,  // 91h-98h
    0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41,  // 99h-A0h
    0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // A1h-A7h
};

unsigned char upcase_cp437(unsigned char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0x81 && c <= 0xA7) return cp437_capitals[c - 0x81];
    return c;
}

// --- Trimming, positions, words --------------------------------------------------

text_view trim_blanks(text_view t, bool spaces_only)
{
    // The front first, then the back of what is left.
    for (uint8_t back = 0; back < 2; ++back) {
        while (t.length > 0) {
            const unsigned char c = t[back ? static_cast<uint16_t>(t.length - 1) : 0];
            if (c != ' ' && (spaces_only || (c != '\t' && c != '\n' && c != '\r'))) break;
            if (!back) ++t.chars;
            --t.length;
        }
    }
    return t;
}

uint8_t last_position_of(char c, text_view t)
{
    for (uint16_t i = t.length; i > 0; --i)
        if (t.chars[i - 1] == c) return static_cast<uint8_t>(i);
    return 0;
}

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

void long_to_text(int32_t value, text_ref out)
{
    char digits[10];
    uint8_t count = 0;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    out.clear();
    if (value < 0) out.append_char('-');
    while (count > 0) out.append_char(digits[--count]);
}

// --- Pattern substitution --------------------------------------------------------

static bool pattern_at(text_view t, uint16_t p, text_view pattern)
{
    return p + pattern.length <= t.length && same_text(text_view(t.chars + p, pattern.length), pattern);
}

// Removes count characters at index at, shifting the rest left.
static void delete_chars(text_ref t, uint16_t at, uint16_t count)
{
    const uint16_t n = *t.length;
    for (uint16_t k = at; k + count < n; ++k) t.chars[k] = t.chars[k + count];
    *t.length = static_cast<uint8_t>(n - count);
}

// Replaces the pattern at index p by the replacement; the text is cut to its
// maximum, losing whatever the insertion pushes beyond it.
static void replace_at(text_ref t, uint16_t p, uint16_t pattern_length, text_view replacement)
{
    const uint16_t max = t.max;
    const uint16_t tail_from = static_cast<uint16_t>(p + pattern_length);
    const uint16_t tail_length = static_cast<uint16_t>(*t.length - tail_from);
    const uint16_t tail_to = static_cast<uint16_t>(p + replacement.length);
    uint16_t kept = 0;
    if (tail_to < max) {
        kept = tail_length;
        if (kept > max - tail_to) kept = static_cast<uint16_t>(max - tail_to);
    }
    if (tail_to < tail_from) {
        for (uint16_t k = 0; k < kept; ++k) t.chars[tail_to + k] = t.chars[tail_from + k];
    } else {
        for (uint16_t k = kept; k > 0; --k) t.chars[tail_to + k - 1] = t.chars[tail_from + k - 1];
    }
    uint16_t inserted = replacement.length;
    if (inserted > max - p) inserted = static_cast<uint16_t>(max - p);
    for (uint16_t k = 0; k < inserted; ++k) t.chars[p + k] = replacement.chars[k];
    *t.length = static_cast<uint8_t>(p + inserted + kept);
}

// The pattern and the replacement must not lie inside t.
void substitute_pattern(text_view pattern, text_view replacement, text_ref t)
{
    const uint16_t m = pattern.length;
    if (m == 0) return;
    uint16_t p = 0;
    while (p + m <= *t.length) {
        const text_view current = t.view();
        if (!pattern_at(current, p, pattern)) {
            ++p;
        } else if (pattern_at(current, static_cast<uint16_t>(p + m), pattern)) {
            // A doubled pattern: one literal copy stays and is not examined again.
            delete_chars(t, static_cast<uint16_t>(p + m), m);
            p = static_cast<uint16_t>(p + m);
        } else {
            replace_at(t, p, m, replacement);
            // Past the inserted text, which is not examined again; beyond the
            // end of a cut text the loop ends.
            p = static_cast<uint16_t>(p + replacement.length);
        }
    }
}
