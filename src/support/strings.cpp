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

void long_to_text(int32_t value, text_ref out)
{
    out.clear();
    if (value < 0) out.append_char('-');
    append_decimal(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), out);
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
// maximum, losing whatever the insertion pushes beyond it. False when it lost
// any character so.
static bool replace_at(text_ref t, uint16_t p, uint16_t pattern_length, text_view replacement)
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
    return tail_to + tail_length <= max;
}

// The pattern and the replacement must not lie inside t.
bool substitute_pattern(text_view pattern, text_view replacement, text_ref t)
{
    const uint16_t m = pattern.length;
    bool whole = true;
    if (m == 0) return whole;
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
            if (!replace_at(t, p, m, replacement)) whole = false;
            // Past the inserted text, which is not examined again; beyond the
            // end of a cut text the loop ends.
            p = static_cast<uint16_t>(p + replacement.length);
        }
    }
    return whole;
}
