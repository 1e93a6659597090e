// RESIDENT.COM, a test helper: ends and stays resident (INT 21h 31h) with
// its whole image and stack kept, as a memory-resident program would. Run
// as a command that KOZ.COM starts, it holds the memory just above the
// command interpreter's until DOSBox ends.
#include "dos/real/real.h"

extern "C" [[noreturn]] void real_start()
{
    real_registers r{};
    r.ax = 0x3100;
    r.dx = static_cast<uint16_t>(program_paragraphs());
    for (;;) call_dos(r);  // the service does not return
}
