// Start and end of the process. crt0.S has checked the memory block, set up
// the data segment and the stack, and cleared the zeroed data.
#include "dos/dos.h"
#include "dos/real/real.h"
#include "driver/entry.h"

extern "C" {
using constructor = void (*)();
extern constructor __init_array_start[];
extern constructor __init_array_end[];
[[noreturn]] void real_start();
void real_critical_error_handler();
}

// A critical error (drive not ready, sector not found) fails the call that met
// it, so that the program sees the error code and goes on: the DOS prompt
// would let Abort end the process without its exit procedures, and a batch
// run has nobody to answer it. The error is kept, as the DOS error it stands
// for (the low byte of DI plus 19), in the code segment, which CS reaches
// whatever DS is when DOS calls: FreeDOS fails a find first or next whose
// directory sector cannot be read with "no more files", which only this
// tells from the end of the directory (real_critical_error, real.h).
asm(".pushsection .text.real_critical_error_handler,\"ax\",@progbits\n"
    ".globl real_critical_error_handler\n"
    ".globl real_critical_error\n"
    "real_critical_error_handler:\n"
    "    leaw 19(%di), %ax\n"
    "    movb %al, %cs:real_critical_error\n"
    "    movb $3, %al\n"
    "    iretw\n"
    "real_critical_error: .byte 0\n"
    ".popsection");

void real_start()
{
    // Every byte past the program goes back to DOS, for the commands it
    // starts.
    resize_program_block(program_paragraphs());
    // DOS restores vector 24h from the PSP when the program ends.
    set_interrupt_vector(0x24, real_critical_error_handler);

    for (constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
    koz_main();
}

void dos_terminate(uint8_t code)
{
    dos_run_exit_procedures();
    dos_exit_call(code);
}
