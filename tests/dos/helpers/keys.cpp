// KEYS.COM, a test helper: puts keystrokes into the BIOS keyboard buffer, so
// that the next program finds them waiting. The command tail holds the
// character codes as pairs of hexadecimal digits ("1B" for ESC, "20" for the
// space bar); blanks between pairs are allowed. Ends with code 1 when a key
// does not fit the buffer.
#include "dos/real/real.h"

static uint8_t hex_digit(uint8_t c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0xFF;
}

extern "C" [[noreturn]] void real_start()
{
    const uint16_t psp = psp_segment();
    const uint8_t length = far_peek(psp, psp_command_tail);
    uint8_t code = 0;
    uint8_t digits = 0;
    uint8_t exit_code = 0;
    for (uint8_t i = 0; i < length; ++i) {
        const uint8_t d = hex_digit(far_peek(psp, static_cast<uint16_t>(psp_command_tail + 1 + i)));
        if (d == 0xFF) continue;
        code = static_cast<uint8_t>(code << 4 | d);
        if (++digits < 2) continue;
        digits = 0;
        // INT 16h AH=05h: CH scan code (none), CL character; AL=1 when full.
        uint32_t ax = 0x0500, cx = code;
        asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "cc", "memory");
        if ((ax & 0xFF) != 0) exit_code = 1;
        code = 0;
    }
    dos_exit_call(exit_code);
}
