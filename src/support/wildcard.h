// The name-pattern match of a DOS name (NAME.EXT) against a filespec, the one
// rule both the search and the host's find services name entries by.
#pragma once

#include "support/limits.h"
#include "support/text.h"

// True when the pattern names the name. Both are cut to 12 characters; the
// pattern is upper-cased (a to z only) and read as "PATTERN.*" when it has no dot.
bool name_matches_pattern(text_view name, text_view filespec);

// The same match for a filespec kept in a record that stays the same from one
// name to the next (a walk's filespecs): slot 0 or 1 keeps its pattern while
// the record is unchanged, so that a name costs only its own test. Any other
// slot number is the plain match.
bool name_matches_kept_filespec(text_view name, const text<filespec_length>& filespec, uint8_t slot);
// The match taken position by position always, without the shortcuts for
// the common forms of pattern: what the tests hold those to.
bool stepwise_name_match(text_view name, text_view filespec);

// Patterns of longer names. Where the platform has names longer than DOS's
// (dos_long_names), a filespec that is no 8.3 pattern names entries by their
// long name instead: its part before the first dot is longer than 8
// characters, its part after it longer than 3, it holds a second dot, or it
// begins with its dot ("*.html", "*.tar.gz", "node_modules", ".git"; a
// pattern of dots alone is none). A pattern holding a
// backslash or a colon names a directory or a drive, never an entry, and is
// none.
bool is_long_name_pattern(text_view pattern);
// True for a pattern that can never name an entry: it holds a backslash or a
// colon (the place to search is given with /P).
bool pattern_names_a_place(text_view pattern);
// The match of a long name against such a pattern: the whole name, "*" for
// any run of characters (dots too, none too), "?" for any one character, a
// to z the same as A to Z. An empty name (an entry without a long name)
// matches nothing.
bool long_name_matches(text_view name, text_view pattern);
