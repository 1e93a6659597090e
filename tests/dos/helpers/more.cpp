// MORE.COM, a test helper: the stand-in for the system's MORE under FreeDOS,
// whose MORE is an external program the test diskette does not carry. It
// copies standard input to standard output unchanged, without pages, so a
// batch file that pipes into MORE shows what it would show at the prompt.
#include "dos/real/real.h"

static char buffer[512];

extern "C" [[noreturn]] void real_start()
{
    for (;;) {
        uint32_t ax = 0x3F00, bx = 0, cx = sizeof buffer, dx = offset_of(buffer);
        bool failed;
        asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "memory");
        const uint16_t got = static_cast<uint16_t>(ax);
        if (failed || got == 0) break;
        ax = 0x4000;
        bx = 1;
        cx = got;
        dx = offset_of(buffer);
        asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc", "memory");
    }
    for (;;) asm volatile("int $0x21" : : "a"(0x4C00));
}
