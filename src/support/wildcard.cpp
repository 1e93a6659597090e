// The name-pattern match: a DOS name against a filespec.
//
// The match compares the name and the pattern position by position, without
// backtracking: a "*" in the base part accepts the rest of the name's base, a
// "*" in the extension accepts the rest of the name, and "?" accepts any one
// character or, at the end of the pattern, none.
#include "support/wildcard.h"
#include "support/limits.h"

// The first dot of t as a position from 1; 0 when there is none.
static uint8_t first_dot(const char* t, uint8_t length)
{
    for (uint8_t i = 0; i < length; ++i)
        if (t[i] == '.') return static_cast<uint8_t>(i + 1);
    return 0;
}

namespace {

// A pattern as the match reads it: cut to 12 characters, upper-cased (a to z
// only), ".*" added when it has no dot and there is room, 1-based; and the
// position of its first dot.
struct prepared_pattern {
    char source[filespec_length];  // the filespec it was made from, cut to 12
    uint8_t source_length;         // filespec_length + 1: none yet
    char p[filespec_length + 1];
    uint8_t length;
    uint8_t dot;
};

// The patterns made last: a walk tests every entry against the same few
// filespecs, so each is made once, not once per entry.
constexpr uint8_t prepared_count = 4;
prepared_pattern prepared[prepared_count] = {
    {{}, filespec_length + 1, {}, 0, 0}, {{}, filespec_length + 1, {}, 0, 0},
    {{}, filespec_length + 1, {}, 0, 0}, {{}, filespec_length + 1, {}, 0, 0}};
uint8_t next_replaced;

const prepared_pattern& pattern_of(text_view filespec)
{
    const uint8_t length = static_cast<uint8_t>(filespec.length < filespec_length ? filespec.length : filespec_length);
    for (const prepared_pattern& known : prepared) {
        if (known.source_length != length) continue;
        uint8_t i = 0;
        while (i < length && known.source[i] == filespec.chars[i]) ++i;
        if (i == length) return known;
    }
    prepared_pattern& made = prepared[next_replaced];
    next_replaced = static_cast<uint8_t>((next_replaced + 1) % prepared_count);
    made.source_length = length;
    uint8_t p_length = 0;
    for (uint8_t i = 0; i < length; ++i) {
        const char source = filespec.chars[i];
        made.source[i] = source;
        unsigned char c = static_cast<unsigned char>(source);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        made.p[++p_length] = static_cast<char>(c);
    }
    uint8_t pd = first_dot(made.p + 1, p_length);
    if (pd == 0) {
        if (p_length < filespec_length) made.p[++p_length] = '.';
        if (p_length < filespec_length) made.p[++p_length] = '*';
        pd = first_dot(made.p + 1, p_length);
    }
    made.length = p_length;
    made.dot = pd;
    return made;
}

}  // namespace

bool name_matches_pattern(text_view name, text_view filespec)
{
    // Both texts are cut to 12 characters. The pattern is upper-cased (a to z
    // only) and gets ".*" when it has no dot; the name gets "." when it has
    // none. Each is again cut to 12, so a 12-character pattern without a dot
    // stays without one. Arrays are 1-based to follow the positions below.
    const prepared_pattern& pattern = pattern_of(filespec);
    const char* const p = pattern.p;
    const uint8_t p_length = pattern.length;
    const uint8_t pd = pattern.dot;
    // The name is read where it is: its position i (from 1) is
    // name.chars[i - 1] within its first 12 characters, and the "." added to
    // a name without a dot is position n_length.
    const uint8_t cut = static_cast<uint8_t>(name.length < filespec_length ? name.length : filespec_length);
    uint8_t nd = first_dot(name.chars, cut);
    uint8_t n_length = cut;
    const bool dot_added = nd == 0 && n_length < filespec_length;
    if (dot_added) nd = ++n_length;

    // Base part, up to and including the name's dot.
    for (uint8_t i = 1; i <= nd; ++i) {
        if (i > p_length) return false;
        const char c = dot_added && i == nd ? '.' : name.chars[i - 1];
        if (c == p[i] || p[i] == '?') continue;
        if (p[i] == '*') break;
        return false;
    }

    // Extension: j walks the pattern from its dot; a "*" accepts the rest of
    // the name and j stays on it.
    uint8_t j = pd;
    for (uint8_t i = static_cast<uint8_t>(nd + 1); i <= n_length; ++i) {
        ++j;
        if (j > p_length) return false;
        if (name.chars[i - 1] == p[j] || p[j] == '?') continue;
        if (p[j] == '*') break;
        return false;
    }

    // What is left of the pattern may only stand for nothing.
    while (j < p_length && (p[j + 1] == '*' || p[j + 1] == '?')) ++j;
    return j == p_length;
}
