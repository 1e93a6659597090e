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
    // The skip scan's table: for a byte at the end of a window of length
    // bytes, how far the window may move on (length for a byte the text does
    // not hold, 0 for its last character, in both cases when case is folded);
    // last_shift is how far it moves when the window ends in the last
    // character but does not hold the text. Double words, so that a step of
    // the scan on DOS is two instructions: the byte's load, and an add of
    // its distance straight from the table.
    uint32_t shift[256];
    uint8_t last_shift;
    // A window's byte j is text[j] when (byte | spread[j]) == key[j]: spread
    // is 20h for a letter whose case does not count (both cases pass), else 0.
    uint8_t spread[127];
    uint8_t key[127];
};

// Sets up the matcher for a new file: the text (cut to 127 characters),
// folded unless case_sensitive, its failure table, nothing matched yet.
void prepare_contents_matcher(contents_matcher& m, text_view search_text, bool case_sensitive);

// Scans count bytes in order, a to z compared as A to Z unless case counts.
// Returns true as soon as the whole text has been matched (the rest of the
// bytes are not looked at); otherwise the match so far is kept for the next
// buffer. Requires a text of at least one character.
bool scan_contents_bytes(contents_matcher& m, const uint8_t* bytes, uint16_t count);

// The same by two methods, which scan_contents_bytes chooses between: the
// first-byte scan (a machine word or a vector of bytes at a time, then the
// failure table), where vectors make it fast (the host); and the skip scan,
// which looks at the last byte of each window of the text's length and
// moves on by the table, comparing a window only when its last byte is the
// text's last character, for machines with neither vectors nor wide words
// (DOS). The skip scan requires a text of at least two characters.
bool scan_contents_first_byte(contents_matcher& m, const uint8_t* bytes, uint16_t count);
bool scan_contents_skip(contents_matcher& m, const uint8_t* bytes, uint16_t count);
