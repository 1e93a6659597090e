// How a step of the run ended: the run goes on, or it ends in one of a few
// ways. The search and the report never end the run themselves: a step that
// ends it returns the way, every level above passes it up unchanged and
// stops at once, and the driver carries it out.
#pragma once

#include <cstdint>

enum class run_end : uint8_t {
    go_on = 0,     // nothing ends the run
    search_done,   // a stop mode's own end: with /I the hit count is placed, then the code
    code,          // ends at once with the code (any message is on the screen already)
    by_key,        // ESC: code 1, "Halted by user"
    output_gone,   // standard output's reader is gone (a pipe closed early)
};

// The way and the exit code in one 16-bit number (the way in the high byte),
// so that every level returns it in a register. The code of go on is 0, or
// what a step that goes on tells its caller (the entry test: a hit).
enum class run_outcome : uint16_t {};

constexpr run_outcome outcome_of(run_end end, uint8_t code)
{
    return static_cast<run_outcome>(static_cast<uint16_t>(static_cast<uint16_t>(end) << 8 | code));
}
constexpr run_end end_of(run_outcome outcome) { return static_cast<run_end>(static_cast<uint16_t>(outcome) >> 8); }
constexpr uint8_t code_of(run_outcome outcome) { return static_cast<uint8_t>(static_cast<uint16_t>(outcome)); }
constexpr bool run_ends(run_outcome outcome) { return end_of(outcome) != run_end::go_on; }

constexpr run_outcome run_goes_on = outcome_of(run_end::go_on, 0);
constexpr run_outcome run_halted_by_key = outcome_of(run_end::by_key, 1);
