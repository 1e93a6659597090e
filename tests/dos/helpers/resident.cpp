// RESIDENT.COM, a test helper: ends and stays resident (INT 21h 31h) with
// its whole image and stack kept, as a memory-resident program would. Run
// as a command that KOZ.COM starts, it holds the memory just above the
// command interpreter's until DOSBox ends.
#include "dos/real/real.h"

extern "C" [[noreturn]] void real_start()
{
    const uint32_t dx = program_paragraphs();
    for (;;) asm volatile("int $0x21" : : "a"(0x3100), "d"(dx) : "memory");
}
