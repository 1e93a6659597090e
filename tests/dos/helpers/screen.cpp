// SCREEN.COM, a test helper: writes the text screen as it stands to standard
// output, characters only, one CR LF line per row with its trailing blanks
// removed, and without the empty rows at the bottom. Run with its output
// redirected to a file, so that writing does not change the screen.
#include "dos/real/real.h"

static char row_text[258];

static void write_out(const char* bytes, uint16_t count)
{
    real_registers r{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = count;
    r.dx = static_cast<uint16_t>(offset_of(bytes));
    call_dos(r);
}

// The row's characters without trailing blanks (a NUL cell shows as a blank).
static uint16_t read_row(uint16_t segment, uint16_t start, uint8_t columns, uint8_t row)
{
    uint16_t length = 0;
    for (uint8_t c = 0; c < columns; ++c) {
        char ch = static_cast<char>(far_peek(segment, static_cast<uint16_t>(start + (row * columns + c) * 2u)));
        if (ch == 0) ch = ' ';
        row_text[c] = ch;
        if (ch != ' ') length = static_cast<uint16_t>(c + 1);
    }
    return length;
}

extern "C" [[noreturn]] void real_start()
{
    const uint16_t segment = far_peek(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    const uint16_t start = far_peek_word(0x40, 0x4E);
    const uint16_t width = far_peek_word(0x40, 0x4A);
    const uint8_t columns = width == 0 ? 80 : width > 255 ? 255 : static_cast<uint8_t>(width);
    const uint8_t last = far_peek(0x40, 0x84);
    const uint8_t rows = last == 0 || last == 255 ? 25 : static_cast<uint8_t>(last + 1);

    uint8_t used_rows = 0;
    for (uint8_t r = 0; r < rows; ++r)
        if (read_row(segment, start, columns, r) != 0) used_rows = static_cast<uint8_t>(r + 1);
    for (uint8_t r = 0; r < used_rows; ++r) {
        uint16_t n = read_row(segment, start, columns, r);
        row_text[n++] = '\r';
        row_text[n++] = '\n';
        write_out(row_text, n);
    }
    dos_exit_call(0);
}
