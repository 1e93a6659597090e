// Small pieces the DOS benchmark helpers share: a decimal line on standard
// output and the end of the process. Each helper is a .COM of its own on the
// program's startup code (src/dos/real/crt0.S), with DS = ES = SS.
#pragma once

#include <cstdint>

#include "dos/real/real.h"

// Gives back the memory past the helper, so that what it runs or opens has room.
inline void bench_shrink()
{
    uint32_t ax = 0x4A00, bx = program_paragraphs();
    asm volatile("pushw %%es\n\tpushw %%cs\n\tpopw %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory");
}

inline void bench_write(const char* p, uint16_t n)
{
    uint32_t ax = 0x4000, bx = 1, cx = n, dx = offset_of(p);
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc", "memory");
}

// Appends the decimal digits of v to the line at line[n], returns the new length.
inline uint16_t bench_digits(char* line, uint16_t n, uint32_t v)
{
    char d[10];
    uint8_t k = 0;
    do {
        d[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0) line[n++] = d[--k];
    return n;
}

[[noreturn]] inline void bench_exit(uint8_t code)
{
    for (;;) asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)) : "memory");
}
