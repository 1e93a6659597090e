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
