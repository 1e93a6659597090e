// The name-pattern match of a DOS name (NAME.EXT) against a filespec, the one
// rule both the search and the host's find services name entries by.
#pragma once

#include "support/text.h"

// True when the pattern names the name. Both are cut to 12 characters; the
// pattern is upper-cased (a to z only) and read as "PATTERN.*" when it has no dot.
bool name_matches_pattern(text_view name, text_view filespec);
