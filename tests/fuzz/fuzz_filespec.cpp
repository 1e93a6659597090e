// The filespec match on any name and any pattern: it never reads beyond
// either, the walk's match with its pattern kept is the plain match, its shortcuts for
// the common forms of pattern say what the position-by-position match says,
// "*" and "*.*" match every name a directory can hold (none holds a "*",
// which the match would take as a character before it takes it as a
// wildcard), and a name (cut to 12 characters) matches itself as a pattern,
// in any case.
//
// Input: the first byte splits the rest into the name and the pattern.
#include "fuzz_support.h"
#include "search/search.h"
#include "support/strings.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    if (size == 0) return 0;
    const size_t split = data[0] < size - 1 ? data[0] : size - 1;
    const text_view name = fuzz::view_of(data + 1, split, 255);
    const text_view pattern = fuzz::view_of(data + 1 + split, size - 1 - split, 255);

    // The walk's match, its pattern kept between names, is the plain match.
    text<filespec_length> kept;
    kept.assign(pattern);
    require(name_matches_kept_filespec(name, kept, 0) == name_matches_pattern(name, kept),
            "the kept filespec's match disagrees with the plain match");
    require(name_matches_pattern(name, pattern) == stepwise_name_match(name, pattern),
            "a shortcut of the match disagrees with the stepwise match");

    bool holds_star = false;
    for (uint16_t i = 0; i < name.length && i < 12; ++i) holds_star = holds_star || name[i] == '*';
    if (!holds_star)
        require(name_matches_pattern(name, "*"_v) && name_matches_pattern(name, "*.*"_v), "a name escapes *.*");
    text<255> upper;
    upcase_ascii(name, upper);
    require(name_matches_pattern(upper, upper), "an upper-case name does not match itself");
    require(name_matches_pattern(upper, name), "a name does not match its own upper-case form");
    return 0;
}
