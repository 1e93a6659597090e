// TIMER.COM, the clock of the DOS benchmark: writes one line, its command
// tail (a label) then the time as two numbers, the BIOS tick count (0040:006Ch,
// 18.2 per second) and how far the timer chip's channel 0 has counted down
// within the tick (0 to 65535, at 1,193,182 Hz). The benchmark runs it before
// and after each step; the difference of two lines is the step's duration in
// counts of the chip, ticks x 65536 + count.
//
// "TIMER /2 label" first sets channel 0 to mode 2, a down counter that runs
// once through 65536 counts per tick at the BIOS's rate, so that the count
// tells the place within the tick (the BIOS's mode 3 counts down twice per
// tick, by two). The benchmark asks for it once, at the start of the boot.
#include "bench_io.h"

static inline void out_byte(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }
static inline uint8_t in_byte(uint16_t port)
{
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

extern "C" [[noreturn]] void real_start()
{
    const uint16_t psp = psp_segment();
    uint8_t length = far_peek(psp, psp_command_tail);
    if (length > 100) length = 100;
    uint16_t from = 1;
    while (from <= length && far_peek(psp, psp_command_tail + from) == ' ') ++from;
    if (from + 1 <= length && far_peek(psp, psp_command_tail + from) == '/' &&
        far_peek(psp, psp_command_tail + from + 1) == '2') {
        asm volatile("cli");
        out_byte(0x43, 0x34);  // channel 0, low then high byte, mode 2, binary
        out_byte(0x40, 0);
        out_byte(0x40, 0);     // 0: 65536 counts
        asm volatile("sti");
        from = static_cast<uint16_t>(from + 2);
        while (from <= length && far_peek(psp, psp_command_tail + from) == ' ') ++from;
    }

    // With interrupts off the tick count cannot move; a wrap of the counter
    // that has happened but not yet been counted shows as the timer's request
    // pending at the interrupt controller, and a high count (just reloaded).
    asm volatile("cli");
    out_byte(0x43, 0x00);  // latch channel 0
    const uint8_t low = in_byte(0x40);
    const uint16_t count = static_cast<uint16_t>(low | in_byte(0x40) << 8);
    out_byte(0x20, 0x0A);  // read the request register
    const bool pending = in_byte(0x20) & 1;
    uint32_t ticks = static_cast<uint32_t>(far_peek_word(0x40, 0x6C)) |
                     static_cast<uint32_t>(far_peek_word(0x40, 0x6E)) << 16;
    asm volatile("sti");
    if (pending && count > 0x8000) ++ticks;
    // Counts done within the tick: the counter starts at 65536 (read as 0).
    const uint32_t done = (0x10000u - count) & 0xFFFFu;

    char line[130];
    uint16_t n = 0;
    for (uint16_t i = from; i <= length; ++i) line[n++] = static_cast<char>(far_peek(psp, psp_command_tail + i));
    while (n > 0 && line[n - 1] == ' ') --n;
    line[n++] = ' ';
    n = bench_digits(line, n, ticks);
    line[n++] = ' ';
    n = bench_digits(line, n, done);
    line[n++] = '\r';
    line[n++] = '\n';
    bench_write(line, n);
    bench_exit(0);
}
