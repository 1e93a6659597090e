// Small pieces the DOS benchmark helpers share: a decimal line on standard
// output and the end of the process. Each helper is a .COM of its own on the
// program's startup code (src/dos/real/crt0.S), with DS = ES = SS.
#pragma once

#include <cstdint>

#include "dos/real/real.h"

// Gives back the memory past the helper, so that what it runs or opens has room.
inline void bench_shrink()
{
    real_registers r{};
    r.ax = 0x4A00;
    r.bx = static_cast<uint16_t>(program_paragraphs());
    r.es = psp_segment();
    call_dos(r);
}

inline void bench_write(const char* p, uint16_t n)
{
    real_registers r{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = n;
    r.dx = static_cast<uint16_t>(offset_of(p));
    call_dos(r);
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
    dos_exit_call(code);
}
