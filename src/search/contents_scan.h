// The byte scan of the contents filter, kept apart from the file so that it
// runs on plain memory: a search text prepared once per file, then fed the
// file's bytes one buffer at a time.
#pragma once

#include <cstdint>

#include "support/text.h"

// The search text as compared (upper-cased unless case counts), its failure
// table, and how much of it the bytes scanned so far end with.
struct contents_matcher {
    bool fold_case;       // a to z count as A to Z in the bytes and the text
    uint8_t length;       // of the text, at most 127
    uint8_t matched;      // the longest beginning of the text that ends the bytes so far
    uint8_t text[127];
    // failure[k]: the length of the longest proper beginning of text[0..k]
    // that is also an ending of it.
    uint8_t failure[127];
};

// Sets up the matcher for a new file: the text (cut to 127 characters),
// folded unless case_sensitive, its failure table, nothing matched yet.
void prepare_contents_matcher(contents_matcher& m, text_view search_text, bool case_sensitive);

// Scans count bytes in order, a to z compared as A to Z unless case counts.
// Returns true as soon as the whole text has been matched (the rest of the
// bytes are not looked at); otherwise the match so far is kept for the next
// buffer. Requires a text of at least one character.
bool scan_contents_bytes(contents_matcher& m, const uint8_t* bytes, uint16_t count);
