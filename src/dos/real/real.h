// Private helpers of the real-mode layer: the register record of a DOS call,
// access to memory in other segments, and the memory map the linker exports.
//
// The program has two segments (com.ld): the code in the program segment,
// which begins with the program segment prefix, and the data (constants,
// variables, stack) in a segment of its own, DS = ES = SS. Pointers are 32-bit
// offsets below 64 KiB. Any other memory (the PSP, an environment block,
// video memory, the BIOS data area, the few words kept in the code segment)
// is reached through ES, saved and restored around each access.
#pragma once

#include <cstdint>

#include "support/text.h"

// The segment of the program's code and of its program segment prefix.
inline uint16_t psp_segment()
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The segment of the program's data.
inline uint16_t data_segment()
{
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// A register a service is given nothing in keeps what it holds: the empty
// statements below tell the compiler the value is there already, so that no
// code loads it (a service reads only the registers it documents).
inline uint16_t as_bx_holds() { uint16_t v; asm("" : "=b"(v)); return v; }
inline uint16_t as_cx_holds() { uint16_t v; asm("" : "=c"(v)); return v; }
inline uint16_t as_dx_holds() { uint16_t v; asm("" : "=d"(v)); return v; }
inline uint16_t as_si_holds() { uint16_t v; asm("" : "=S"(v)); return v; }
inline uint16_t as_di_holds() { uint16_t v; asm("" : "=D"(v)); return v; }

// The registers a DOS service reads and writes: the caller sets those the
// service reads. DS and ES are the data segment unless the record names
// others (0 stands for the data segment), so pointers to the program's
// variables can be passed as they are.
struct real_registers {
    uint16_t ax = 0;
    uint16_t bx = as_bx_holds(), cx = as_cx_holds(), dx = as_dx_holds(), si = as_si_holds(), di = as_di_holds();
    uint16_t ds = 0, es = 0;
    bool carry = false;  // set by the service: ax holds the DOS error code
};
// INT 21h with the registers given; every field holds the service's result.
// The one way the real-mode layer calls DOS. The call is made in line, where
// the compiler keeps the registers in registers and drops the results nobody
// reads. DS and ES are loaded only for a record that names them, and restored
// after the call. Load and execute (4Bh), across which DOS keeps neither
// SS:SP nor any other register but CS:IP, takes its name and parameter block
// in the data segment; the stack pointer waits in the code segment
// (real_dos_saved_esp, doscall.S), and SS, DS and ES are set again from CS
// and the data segment's distance from it (__data_paragraph, com.ld).
[[gnu::always_inline]] inline void call_dos(real_registers& r)
{
    uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
    bool carry;
#define REAL_DOS_REGISTERS "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=@ccc"(carry)
    // Which segments the record names, and the service, are known where the
    // call is compiled, as a rule: only the code for those is kept.
    const bool default_ds = r.ds == 0, default_es = r.es == 0;
    if ((r.ax >> 8) == 0x4B) {
        asm volatile(
            "pushl %%ebp\n\t"
            "movl %%esp, %%cs:real_dos_saved_esp\n\t"
            "int $0x21\n\t"
            "cli\n\t"  // no instruction from here on changes the carry
            "movw %%cs, %%bp\n\t"
            "leaw __data_paragraph(%%bp), %%bp\n\t"
            "movw %%bp, %%ss\n\t"
            "movl %%cs:real_dos_saved_esp, %%esp\n\t"
            "sti\n\t"
            "movw %%bp, %%ds\n\t"
            "movw %%bp, %%es\n\t"
            "popl %%ebp\n\t"
            "cld"
            : REAL_DOS_REGISTERS
            :
            : "memory");
    } else if (default_ds && default_es) {
        asm volatile("int $0x21" : REAL_DOS_REGISTERS : : "memory");
    } else if (default_es) {
        const uint16_t segment = r.ds ? r.ds : data_segment();
        asm volatile("pushw %%ds\n\tmovw %[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
                     : REAL_DOS_REGISTERS
                     : [segment] "r"(segment)
                     : "memory");
    } else if (default_ds) {
        const uint16_t segment = r.es ? r.es : data_segment();
        asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\tint $0x21\n\tpopw %%es"
                     : REAL_DOS_REGISTERS
                     : [segment] "r"(segment)
                     : "memory");
    } else {
        const uint16_t own = data_segment();
        uint32_t segments = static_cast<uint32_t>(r.es ? r.es : own) << 16 | (r.ds ? r.ds : own);
        asm volatile(
            "pushw %%ds\n\t"
            "pushw %%es\n\t"
            "movw %w[segments], %%ds\n\t"
            "shrl $16, %[segments]\n\t"
            "movw %w[segments], %%es\n\t"
            "int $0x21\n\t"
            "popw %%es\n\t"
            "popw %%ds"
            : REAL_DOS_REGISTERS, [segments] "+r"(segments)
            :
            : "memory");
    }
#undef REAL_DOS_REGISTERS
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = si;
    r.di = di;
    r.carry = carry;
}

// Ends the process with the exit code given (INT 21h 4Ch).
[[noreturn]] inline void dos_exit_call(uint8_t code)
{
    real_registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    call_dos(r);
    __builtin_unreachable();  // the service does not return
}

// Gives the program's own memory block the size given (INT 21h 4Ah, ES the
// PSP segment); false when DOS cannot make it so large.
bool resize_program_block(uint16_t paragraphs);

// Installs an interrupt handler of the code segment (INT 21h 25h).
void set_interrupt_vector(uint8_t number, void (*handler)());

inline uint8_t far_peek(uint16_t segment, uint16_t offset)
{
    uint8_t v;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopw %%es"
                 : "=q"(v)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return v;
}

inline uint16_t far_peek_word(uint16_t segment, uint16_t offset)
{
    uint16_t v;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovw %%es:(%k2), %0\n\tpopw %%es"
                 : "=r"(v)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return v;
}

inline void far_poke(uint16_t segment, uint16_t offset, uint8_t value)
{
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb %2, %%es:(%k1)\n\tpopw %%es"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

// Stores count copies of a word from offset on (video memory: character and attribute).
inline void far_fill_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count)
{
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosw\n\tpopw %%es"
                 : "+D"(di), "+c"(cx)
                 : "a"(value), "r"(segment)
                 : "memory");
}

// Copies count words within one segment, lowest address first (so a copy to
// a lower offset may overlap its source).
inline void far_copy_words_down(uint16_t segment, uint16_t to, uint16_t from, uint16_t count)
{
    uint32_t di = to, si = from, cx = count;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\trep movsw\n\t"
                 "popw %%es\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(cx)
                 : "r"(segment)
                 : "memory");
}

// The offset of a pointer (into the data segment, or of a code address into
// the code segment), for far pointers handed to DOS.
inline uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// The disk transfer area DOS was last given is no longer known to be the
// program's (a program it started has set its own): the next search sets it.
void forget_search_area();

// The DOS error of the last critical error DOS met since it was last cleared
// (0: none), as the program's handler of INT 24h kept it: a byte of the code
// segment, real_critical_error (startup.cpp), reached through CS.
inline void clear_critical_error() { asm volatile("movb $0, %%cs:real_critical_error" : : : "memory"); }
inline uint8_t critical_error()
{
    uint8_t e;
    asm volatile("movb %%cs:real_critical_error, %0" : "=q"(e) : : "memory");
    return e;
}

// Program segment prefix fields.
constexpr uint16_t psp_memory_top = 0x02;     // first segment past the program's block
constexpr uint16_t psp_parent = 0x16;         // parent's PSP segment
constexpr uint16_t psp_environment = 0x2C;    // environment segment
constexpr uint16_t psp_command_tail = 0x80;   // count byte, characters, CR

// What the program keeps of its memory block, in paragraphs from the PSP on:
// code, data, zeroed data and stack (an absolute symbol of com.ld).
extern "C" char __program_paragraphs[];
inline uint16_t program_paragraphs() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__program_paragraphs)); }
// The same without the start-up part and the transient buffers at its top,
// which a command started by the program may use while it runs.
extern "C" char __resident_paragraphs[];
inline uint16_t resident_paragraphs() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__resident_paragraphs)); }

// The ASCIIZ copy of a name that a service receives, made of two parts joined
// (the second may be empty). False when the name does not fit DOS's 128 bytes
// or holds a NUL, which would silently shorten it: the caller then fails with
// error 3.
bool make_asciiz(text_view first, text_view second);

// The start-up part (com.ld), from its code to its zeroed data, as offsets
// in the data segment.
extern "C" char __resident_end[], __start_bss_end[];
extern char asciiz_buffer[128];
