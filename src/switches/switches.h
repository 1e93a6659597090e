// The switch parser: one line of text into the switch table and the list of
// parameters. It knows nothing of what the switches mean; the settings ask for
// each switch and the parser remembers which were asked for.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "support/limits.h"
#include "support/text.h"

// Markers in a switch's number; a user who writes one of these values cannot
// be told apart from the marker.
constexpr int32_t number_missing = -2147483647 - 1;  // given without a number, or one that does not convert
constexpr int32_t number_dash = -2147483647;         // given with a bare "-"
constexpr int32_t number_absent = -2147483646;       // switch_number of a switch not given
constexpr int32_t number_too_large = -2147483645;    // digits beyond 32 bits: out of every switch's range

// How a switch's number was written. A number is read as a sign and a
// magnitude as wide as a file size, so that a size filter takes any size the
// platform can hold; switch_number gives it as a signed 32-bit number.
enum class number_form : uint8_t {
    missing,    // no number, or one that does not convert
    dash,       // a bare "-"
    too_large,  // digits beyond what a file_size holds
    plus,
    minus,
};

struct switch_entry {
    bool given;
    bool repeated;
    bool asked;
    number_form form;
    file_size magnitude;  // with plus and minus
    char* text;          // heap copy owned by the parser, or null
    uint8_t text_length;
};

// Indexed by the character minus switch_first_char.
extern switch_entry switch_table[switch_entry_count];
// The command tail as DOS passed it, taken at start-up and never changed.
extern command_tail_text command_tail;

// The parsers below return the first character of the text that can never
// be a switch (the driver then ends the run), 0 when there is none.
// Takes command_tail and parses it.
char switch_parser_start();
// Parses the value of the named variable of the program's own environment, or
// fallback when that value is empty, replacing everything parsed before.
char load_switches(text_view variable_name, text_view fallback);
// The tokenizer, exposed for tests: parses t into the table and the list.
char parse_switches(text_view t, bool reset);
// Releases every stored text (the parser does this itself before a re-parse).
void release_switch_texts();

bool switch_given(char c, bool case_sensitive);
// The number as a signed 32-bit number, or a marker: number_too_large for
// digits outside -2147483648 to 2147483647 (so that each switch refuses them
// as it refuses its other numbers out of range, never as no number).
int32_t switch_number(char c, bool case_sensitive);
// The number as written: its form (missing for a switch not given) and, for
// plus and minus, its magnitude.
number_form switch_magnitude(char c, bool case_sensitive, file_size& magnitude);
// A view of the parser's own copy, valid until the next parse.
text_view switch_text(char c, bool case_sensitive, bool strip_quotes);
uint8_t parameter_count();
// Parameter i (from 1); empty when i is beyond the count.
text_view parameter_text(uint8_t i, bool strip_quotes);
// The lowest given switch character never asked for, or 0.
char first_unexpected_switch();
bool usage_requested();
// ^A..^Z (either case) become codes 1 to 26; ^^ stays, with the next character.
void decode_control_chars(text_ref t);
