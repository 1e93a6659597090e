// MEMFREE.COM, a test helper: gives back the memory it does not need, then
// writes the size in bytes of the largest free DOS memory block as one
// decimal line. It keeps its own image and a 2 KiB stack.
#include "dos/real/real.h"

extern "C" [[noreturn]] void real_start()
{
    // The block is the PSP's: ES is the code segment for the call.
    real_registers r{};
    r.ax = 0x4A00;
    r.bx = static_cast<uint16_t>(program_paragraphs());
    r.es = psp_segment();
    call_dos(r);
    // Asked for more than there is, allocate gives the largest block's size.
    r = real_registers{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    call_dos(r);
    uint32_t bytes = r.bx * 16u;

    char text[12];
    uint8_t n = sizeof text;
    text[--n] = '\n';
    text[--n] = '\r';
    do {
        text[--n] = static_cast<char>('0' + bytes % 10);
        bytes /= 10;
    } while (bytes != 0);
    r = real_registers{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = static_cast<uint16_t>(sizeof text - n);
    r.dx = static_cast<uint16_t>(offset_of(text + n));
    call_dos(r);
    dos_exit_call(0);
}
