// MORE.COM, a test helper: the stand-in for the system's MORE under FreeDOS,
// whose MORE is an external program the test diskette does not carry. It
// copies standard input to standard output unchanged, without pages, so a
// batch file that pipes into MORE shows what it would show at the prompt.
#include "dos/real/real.h"

static char buffer[512];

extern "C" [[noreturn]] void real_start()
{
    for (;;) {
        real_registers r{};
        r.ax = 0x3F00;
        r.bx = 0;
        r.cx = sizeof buffer;
        r.dx = static_cast<uint16_t>(offset_of(buffer));
        call_dos(r);
        const uint16_t got = r.ax;
        if (r.carry || got == 0) break;
        r = real_registers{};
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = got;
        r.dx = static_cast<uint16_t>(offset_of(buffer));
        call_dos(r);
    }
    dos_exit_call(0);
}
