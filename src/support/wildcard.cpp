// The name-pattern match: a DOS name against a filespec.
//
// The match compares the name and the pattern position by position, without
// backtracking: a "*" in the base part accepts the rest of the name's base, a
// "*" in the extension accepts the rest of the name, and "?" accepts any one
// character or, at the end of the pattern, none.
//
// Two forms of pattern are common enough to be tested without the walk
// through the positions: "*.*" (and "*", which becomes it) takes every name,
// and "*.EXT" with a plain extension is a compare of the name's end. Both
// give what the position-by-position match gives (stepwise_match); the unit
// tests and the filespec fuzz target hold them to it.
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

enum class pattern_form : uint8_t {
    stepwise,    // any other pattern
    every_name,  // "*.*"
    extension,   // "*." and one or more characters, none of them "*", "?" or "."
};

// A pattern as the match reads it: cut to 12 characters, upper-cased (a to z
// only), ".*" added when it has no dot and there is room, 1-based; the
// position of its first dot, and its form.
struct prepared_pattern {
    char source[filespec_length];  // the filespec it was made from, cut to 12
    uint8_t source_length;         // filespec_length + 1: none yet
    char p[filespec_length + 1];
    uint8_t length;
    uint8_t dot;
    pattern_form form;
};

pattern_form form_of(const prepared_pattern& made)
{
    const char* const p = made.p;
    if (made.length < 3 || p[1] != '*' || p[2] != '.') return pattern_form::stepwise;
    if (made.length == 3 && p[3] == '*') return pattern_form::every_name;
    for (uint8_t i = 3; i <= made.length; ++i)
        if (p[i] == '*' || p[i] == '?' || p[i] == '.') return pattern_form::stepwise;
    return pattern_form::extension;
}

// The patterns made last: a walk tests every entry against the same few
// filespecs, so each is made once, not once per entry.
constexpr uint8_t prepared_count = 4;
prepared_pattern prepared[prepared_count] = {
    {{}, filespec_length + 1, {}, 0, 0, pattern_form::stepwise}, {{}, filespec_length + 1, {}, 0, 0, pattern_form::stepwise},
    {{}, filespec_length + 1, {}, 0, 0, pattern_form::stepwise}, {{}, filespec_length + 1, {}, 0, 0, pattern_form::stepwise}};
uint8_t next_replaced;

uint32_t patterns_made;  // how many pattern_of has made

uint8_t cut_length(text_view filespec)
{
    return static_cast<uint8_t>(filespec.length < filespec_length ? filespec.length : filespec_length);
}

// Seldom called while a walk runs (kept_pattern keeps what it made), so laid
// out for size.
[[gnu::cold]] const prepared_pattern& pattern_of(text_view filespec)
{
    const uint8_t length = cut_length(filespec);
    for (const prepared_pattern& known : prepared) {
        if (known.source_length != length) continue;
        uint8_t i = 0;
        while (i < length && known.source[i] == filespec.chars[i]) ++i;
        if (i == length) return known;
    }
    prepared_pattern& made = prepared[next_replaced];
    ++patterns_made;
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
    made.form = form_of(made);
    return made;
}

// The match position by position. Both texts are cut to 12 characters. The
// pattern is upper-cased (a to z only) and gets ".*" when it has no dot; the
// name gets "." when it has none. Each is again cut to 12, so a 12-character
// pattern without a dot stays without one. Arrays are 1-based to follow the
// positions below.
bool stepwise_match(text_view name, const prepared_pattern& pattern)
{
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


bool prepared_match(text_view name, const prepared_pattern& pattern)
{
    const uint8_t cut = static_cast<uint8_t>(name.length < filespec_length ? name.length : filespec_length);
    if (pattern.form == pattern_form::every_name) {
        // A name holding a "*" is left to the stepwise match, which takes
        // that "*" as the pattern's own character first.
        const char* c = name.chars;
        const char* const end = c + cut;
        while (c != end && *c != '*') ++c;
        if (c == end) return true;
    }
    if (pattern.form == pattern_form::extension) {
        // The name's first 12 characters must end in the dot and the
        // extension, with no dot before that one. A name shorter than that
        // never matches; it is left to the stepwise match, which says so. A
        // "*" can only meet the pattern's first character (it takes the
        // rest of the base part), so a name beginning with one is left to
        // the stepwise match too.
        const uint8_t extension_length = static_cast<uint8_t>(pattern.length - pattern.dot);
        if (cut > extension_length && name.chars[0] != '*') {
            // From the end back to the dot, which the pattern holds too.
            const char* n = name.chars + cut;
            const char* p = pattern.p + pattern.length + 1;
            const char* const dot = pattern.p + pattern.dot;
            do {
                if (*--n != *--p) return false;
            } while (p != dot);
            for (const char* c = name.chars; c != n; ++c)
                if (*c == '.') return false;
            return true;
        }
    }
    return stepwise_match(name, pattern);
}

// A search tests every entry against the same few filespecs: the pattern of
// each of the first two slots is kept with a copy of the filespec's record,
// and is the one to use while the record is byte for byte the same and no
// pattern has been made since (which may have replaced it).
using filespec_record = text<filespec_length>;
static_assert(sizeof(filespec_record) == 13, "a length and three words");

struct filespec_memo {
    unsigned char record[sizeof(filespec_record)];
    const prepared_pattern* pattern;  // none yet: nullptr
    uint32_t made;                    // patterns_made when it was kept
};
constexpr uint8_t memo_count = 2;
filespec_memo memos[memo_count];

bool same_record(const filespec_memo& memo, const filespec_record& filespec)
{
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(&filespec);
    if (memo.record[0] != bytes[0]) return false;
    for (uint8_t k = 1; k < sizeof memo.record; k = static_cast<uint8_t>(k + 4)) {
        uint32_t x, y;
        __builtin_memcpy(&x, memo.record + k, sizeof x);
        __builtin_memcpy(&y, bytes + k, sizeof y);
        if (x != y) return false;
    }
    return true;
}

const prepared_pattern& kept_pattern(const filespec_record& filespec, uint8_t slot)
{
    if (slot >= memo_count) return pattern_of(filespec);
    filespec_memo& memo = memos[slot];
    if (memo.pattern != nullptr && memo.made == patterns_made && same_record(memo, filespec)) return *memo.pattern;
    const prepared_pattern& pattern = pattern_of(filespec);
    __builtin_memcpy(memo.record, &filespec, sizeof memo.record);
    memo.made = patterns_made;
    memo.pattern = &pattern;
    return pattern;
}

}  // namespace

bool name_matches_pattern(text_view name, text_view filespec) { return prepared_match(name, pattern_of(filespec)); }

bool name_matches_kept_filespec(text_view name, const text<filespec_length>& filespec, uint8_t slot)
{
    return prepared_match(name, kept_pattern(filespec, slot));
}

bool stepwise_name_match(text_view name, text_view filespec) { return stepwise_match(name, pattern_of(filespec)); }

// --- Patterns of longer names -------------------------------------------------

bool pattern_names_a_place(text_view pattern)
{
    for (uint16_t i = 0; i < pattern.length; ++i)
        if (pattern[i] == '\\' || pattern[i] == ':') return true;
    return false;
}

bool is_long_name_pattern(text_view pattern)
{
    if (pattern_names_a_place(pattern)) return false;
    uint16_t dots = 0;
    uint16_t base = 0;
    uint16_t extension = 0;
    for (uint16_t i = 0; i < pattern.length; ++i) {
        if (pattern[i] == '.')
            ++dots;
        else if (dots == 0)
            ++base;
        else
            ++extension;
    }
    // A DOS name never begins with its dot: ".git" is a long name's pattern
    // (a pattern of dots alone names "." or "..", as on DOS).
    if (dots == pattern.length) return false;
    return dots > 1 || base > 8 || extension > 3 || pattern[0] == '.';
}

static unsigned char folded_ascii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool long_name_matches(text_view name, text_view pattern)
{
    if (name.empty()) return false;
    // The usual glob walk: on a mismatch the last "*" takes one more
    // character of the name and the match goes on after it.
    uint16_t n = 0, p = 0;
    uint16_t star = 0xFFFF, star_n = 0;
    while (n < name.length) {
        if (p < pattern.length && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.length && (pattern[p] == '?' || folded_ascii(pattern[p]) == folded_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (star != 0xFFFF) {
            p = static_cast<uint16_t>(star + 1);
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.length && pattern[p] == '*') ++p;
    return p == pattern.length;
}
