// The call of INT 21h 4B00h (load and execute a program) for the programs on
// this startup code. DOS keeps neither SS:SP nor the other segment registers
// across it: the stack pointer and the data segment are saved in the code
// segment, which CS reaches when DOS returns, and restored from there.
// Include it in one source file of a program: it defines the save slots.
#pragma once

#include <cstdint>

asm(".pushsection .text.real_exec_state,\"ax\",@progbits\n"
    "    .balign 4\n"
    "real_exec_saved_esp: .long 0\n"
    "real_exec_saved_ds: .word 0\n"
    ".popsection");

// Runs the program named by the ASCIIZ text at DS:program with the parameter
// block at DS:parameters. Returns 0, or the DOS error code when it could not
// be started. DS, ES and SS:ESP are as they were on return.
inline uint8_t call_exec(uint16_t program, uint16_t parameters)
{
    uint32_t ax = 0x4B00, bx = parameters, dx = program;
    bool failed;
    asm volatile(
        "pushl %%ebp\n\t"
        "movl %%esp, %%cs:real_exec_saved_esp\n\t"
        "movw %%ds, %%cs:real_exec_saved_ds\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:real_exec_saved_ds, %%bp\n\t"
        "movw %%bp, %%ss\n\t"
        "movl %%cs:real_exec_saved_esp, %%esp\n\t"
        "sti\n\t"
        "movw %%bp, %%ds\n\t"
        "movw %%bp, %%es\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
        :
        : "memory", "ecx", "esi", "edi");
    return failed ? static_cast<uint8_t>(ax) : 0;
}
