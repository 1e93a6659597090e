// FOREIGN.COM, a test helper: runs a program with an environment segment that
// is not its own. It points its own environment word (PSP 2Ch) at its
// parent's block, which the parent owns, then runs the program named by the
// first word of its command tail with the rest of the tail, and ends with the
// program's exit code. To that program the caller is FOREIGN.COM, and the
// block its caller names belongs to someone else: a program that edits its
// caller's environment must leave it alone.
#include "dos/real/real.h"

namespace {

struct [[gnu::packed]] exec_parameters {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

exec_parameters parameters;
char program[80];
char tail[128];
uint8_t fcb[16];

}  // namespace

extern "C" [[noreturn]] void real_start()
{
    const uint16_t psp = psp_segment();
    real_registers r{};
    r.ax = 0x4A00;
    r.bx = program_paragraphs();
    r.es = psp;
    call_dos(r);

    const uint16_t parent = far_peek_word(psp, psp_parent);
    const uint16_t borrowed = far_peek_word(parent, psp_environment);
    far_poke(psp, psp_environment, static_cast<uint8_t>(borrowed));
    far_poke(psp, psp_environment + 1, static_cast<uint8_t>(borrowed >> 8));

    // The tail: blanks, the program's path, then what the program is given.
    const uint8_t length = far_peek(psp, psp_command_tail);
    uint16_t at = 0;
    while (at < length && far_peek(psp, static_cast<uint16_t>(psp_command_tail + 1 + at)) == ' ') ++at;
    uint16_t n = 0;
    while (at < length && n < sizeof program - 1) {
        const char c = static_cast<char>(far_peek(psp, static_cast<uint16_t>(psp_command_tail + 1 + at)));
        if (c == ' ') break;
        program[n++] = c;
        ++at;
    }
    program[n] = 0;
    uint16_t t = 0;
    while (at < length) tail[1 + t++] = static_cast<char>(far_peek(psp, static_cast<uint16_t>(psp_command_tail + 1 + at++)));
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';
    for (uint8_t i = 1; i <= 11; ++i) fcb[i] = ' ';

    const uint16_t ds = data_segment();
    parameters = {0, offset_of(tail), ds, offset_of(fcb), ds, offset_of(fcb), ds};
    r = real_registers{};
    r.ax = 0x4B00;
    r.bx = offset_of(&parameters);
    r.dx = offset_of(program);
    call_dos(r);
    uint8_t code = 1;  // the program could not be run
    if (!r.carry) {
        r = real_registers{};
        r.ax = 0x4D00;
        call_dos(r);
        code = static_cast<uint8_t>(r.ax);
    }
    dos_exit_call(code);
}
