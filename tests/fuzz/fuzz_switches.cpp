// The switch parser on any bytes: as the command tail (at most 127
// characters), as the value of KOZ_PARMS (no NUL, at most 255 read), or
// straight into the tokenizer; then every accessor for every character, and
// decode_control_chars on what was stored and on the input itself.
//
// Input: the first byte chooses the way in, the rest is the line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

#include "dos/host/host.h"
#include "fuzz_support.h"
#include "support/limits.h"
#include "switches/switches.h"

using fuzz::require;

namespace {

// The KOZ_PARMS entry of the process environment, rewritten in place for each
// input, so that no input leaves a copy behind in the C library.
char parms_entry[10 + 300] = "KOZ_PARMS=";

void set_parms(text_view value)
{
    static bool placed = false;
    uint16_t n = 0;
    while (n < value.length && n < 299 && value.chars[n] != 0) {
        parms_entry[10 + n] = value.chars[n];
        ++n;
    }
    parms_entry[10 + n] = 0;
    if (!placed) placed = putenv(parms_entry) == 0;
}

// A stored text holds at most a token and its two quotes; reading every byte
// lets the address checker see the heap copy.
unsigned check_stored(text_view t)
{
    require(t.length <= token_capacity + 2, "a stored text is longer than a token with its quotes");
    unsigned sum = 0;
    for (uint16_t i = 0; i < t.length; ++i) sum += t[i];
    return sum;
}

// decode_control_chars never lengthens a text and leaves one without a caret alone.
void check_decode(text_view t)
{
    text<255> decoded;
    decoded.assign(t);
    decode_control_chars(decoded);
    require(decoded.length <= (t.length < 255 ? t.length : 255), "decoding lengthened the text");
    bool has_caret = false;
    for (uint16_t i = 0; i < t.length && i < 255; ++i) has_caret = has_caret || t[i] == '^';
    if (!has_caret) require(same_text(decoded, t.first(255)), "a text without a caret was changed");
}

void check_accessors()
{
    const char unexpected = first_unexpected_switch();
    if (unexpected != 0) {
        const unsigned char u = static_cast<unsigned char>(unexpected);
        require(u >= switch_first_char && u <= switch_last_char && switch_table[u - switch_first_char].given,
                "first_unexpected_switch names a switch that was not given");
        for (unsigned char c = switch_first_char; c < u; ++c) {
            const switch_entry& e = switch_table[c - switch_first_char];
            require(!e.given || e.asked, "first_unexpected_switch is not the lowest");
        }
    }
    require(usage_requested() == switch_table['?' - switch_first_char].given, "usage_requested differs from /?");

    unsigned sum = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        for (const bool case_sensitive : {true, false}) {
            const bool given = switch_given(c, case_sensitive);
            const int32_t number = switch_number(c, case_sensitive);
            const text_view raw = switch_text(c, case_sensitive, false);
            const text_view stripped = switch_text(c, case_sensitive, true);
            if (!given) {
                require(number == number_absent, "a switch not given has a number");
                require(raw.empty() && stripped.empty(), "a switch not given has a text");
            }
            require(stripped.length <= raw.length, "stripping quotes lengthened a text");
            sum += check_stored(raw);
            check_decode(raw);
        }
    }
    require(first_unexpected_switch() == 0, "a switch stays unexpected after every switch was asked for");

    const uint8_t count = parameter_count();
    require(count <= parameter_capacity, "more parameters than the list holds");
    require(parameter_text(0, false).empty() && parameter_text(static_cast<uint8_t>(count + 1), false).empty(),
            "a parameter outside the list is not empty");
    for (uint8_t i = 1; i <= count; ++i) {
        const text_view p = parameter_text(i, false);
        require(!p.empty(), "a stored parameter is empty");
        require(parameter_text(i, true).length <= p.length, "stripping quotes lengthened a parameter");
        sum += check_stored(p);
        check_decode(p);
    }
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    if (size == 0) return 0;
    const uint8_t way = data[0] % 3;
    const text_view line = fuzz::view_of(data + 1, size - 1, 1024);

    char refused;
    if (way == 0) {
        text<127> tail;
        tail.assign(line);
        host_set_command_tail(tail);
        refused = switch_parser_start();
    } else if (way == 1) {
        set_parms(line);
        refused = load_switches("koz_parms"_v, "/T1"_v);
    } else {
        refused = parse_switches(line, true);
    }
    // A character that can never be a switch stops the parser; the driver ends
    // the run with it.
    if (refused == 0) check_accessors();
    check_decode(line);
    release_switch_texts();
    return 0;
}
