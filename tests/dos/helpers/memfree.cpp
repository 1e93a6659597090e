// MEMFREE.COM, a test helper: gives back the memory it does not need, then
// writes the size in bytes of the largest free DOS memory block as one
// decimal line. It keeps its own image and a 2 KiB stack.
#include "dos/real/real.h"

extern "C" [[noreturn]] void real_start()
{
    // The block is the PSP's: ES is the code segment for the call.
    uint32_t ax = 0x4A00, bx = program_paragraphs();
    asm volatile("pushw %%es\n\tpushw %%cs\n\tpopw %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory");
    ax = 0x4800;
    bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    uint32_t bytes = (bx & 0xFFFF) * 16u;

    char text[12];
    uint8_t n = sizeof text;
    text[--n] = '\n';
    text[--n] = '\r';
    do {
        text[--n] = static_cast<char>('0' + bytes % 10);
        bytes /= 10;
    } while (bytes != 0);
    uint32_t cx = static_cast<uint32_t>(sizeof text - n), dx = offset_of(text + n);
    ax = 0x4000;
    bx = 1;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc", "memory");
    for (;;) asm volatile("int $0x21" : : "a"(0x4C00));
}
