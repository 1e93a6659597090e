// The console facility on a PC: characters go straight into video memory, the
// cursor is the BIOS cursor of the active page, keys come from the BIOS.
//
// Nothing of the screen is cached: every call reads the mode, size, page and
// cursor from the BIOS, so output of a command the program ran in between is
// taken as it stands. Ctrl-C and Ctrl-Break end nothing by themselves: DOS
// calls the program's INT 23h handler, which only notes the key, and the
// caller sees ESC.
#include "dos/real/real.h"
#include "dos/console.h"

namespace {

constexpr uint16_t bios_data = 0x0040;

// The text screen as the BIOS describes it now.
struct screen_geometry {
    uint16_t segment;  // video memory
    uint16_t start;    // offset of the active page
    uint8_t columns;
    uint8_t rows;
    uint8_t page;
};

uint8_t current_attribute = 0x07;
uint8_t pending_scan_code;  // returned by the next read_key; 0: none

}  // namespace

// The INT 23h handler runs with any DS: its flag is kept in the code
// segment, and read and cleared there through far access.
extern "C" {
void real_break_handler();
extern char real_break_pressed;
}
asm(".pushsection .text.real_break_handler,\"ax\",@progbits\n"
    "real_break_pressed: .byte 0\n"
    ".globl real_break_handler\n"
    "real_break_handler:\n"
    "    movb $1, %cs:real_break_pressed\n"
    "    iretw\n"
    ".popsection");

static bool break_pressed() { return far_peek(psp_segment(), offset_of(&real_break_pressed)) != 0; }
static void forget_break() { far_poke(psp_segment(), offset_of(&real_break_pressed), 0); }

static void read_geometry(screen_geometry& g)
{
    g.segment = far_peek(bios_data, 0x49) == 7 ? 0xB000 : 0xB800;
    g.start = far_peek_word(bios_data, 0x4E);
    const uint16_t columns = far_peek_word(bios_data, 0x4A);
    g.columns = columns == 0 ? 80 : columns > 255 ? 255 : static_cast<uint8_t>(columns);
    const uint8_t last_row = far_peek(bios_data, 0x84);
    g.rows = last_row == 0 || last_row == 255 ? 25 : static_cast<uint8_t>(last_row + 1);
    g.page = far_peek(bios_data, 0x62);
}

// The cursor, 0-based, kept inside the screen.
static void get_cursor(const screen_geometry& g, uint8_t& column, uint8_t& row)
{
    uint32_t ax = 0x0300, bx = static_cast<uint32_t>(g.page) << 8, cx, dx;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "=c"(cx), "=d"(dx) : : "cc");
    column = static_cast<uint8_t>(dx);
    row = static_cast<uint8_t>(dx >> 8);
    if (column >= g.columns) column = static_cast<uint8_t>(g.columns - 1);
    if (row >= g.rows) row = static_cast<uint8_t>(g.rows - 1);
}

static void set_cursor(const screen_geometry& g, uint8_t column, uint8_t row)
{
    uint32_t ax = 0x0200, bx = static_cast<uint32_t>(g.page) << 8,
             dx = static_cast<uint32_t>(row) << 8 | column;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+d"(dx) : : "cc", "memory");
}

static uint16_t cell_offset(const screen_geometry& g, uint8_t column, uint8_t row)
{
    return static_cast<uint16_t>(g.start + (static_cast<uint16_t>(row) * g.columns + column) * 2u);
}

static uint16_t blank_cell() { return static_cast<uint16_t>(current_attribute << 8 | ' '); }

// Moves the cursor one row down; at the bottom the screen moves up a row and
// the new bottom row is blanked with the current attribute.
static void line_feed(const screen_geometry& g, uint8_t& row)
{
    if (row + 1 < g.rows) {
        ++row;
        return;
    }
    far_copy_words_down(g.segment, g.start, cell_offset(g, 0, 1),
                        static_cast<uint16_t>((g.rows - 1) * g.columns));
    far_fill_words(g.segment, cell_offset(g, 0, row), blank_cell(), g.columns);
}

void console_start()
{
    screen_geometry g;
    read_geometry(g);
    uint8_t column, row;
    get_cursor(g, column, row);
    current_attribute = far_peek(g.segment, static_cast<uint16_t>(cell_offset(g, column, row) + 1));
    if (current_attribute == 0) current_attribute = 0x07;
    forget_break();
    pending_scan_code = 0;
    // DOS restores vector 23h from the PSP when the program ends.
    set_interrupt_vector(0x23, real_break_handler);
}

void console_write(const char* chars, uint16_t count)
{
    screen_geometry g;
    read_geometry(g);
    uint8_t column, row;
    get_cursor(g, column, row);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t c = static_cast<uint8_t>(chars[i]);
        switch (c) {
        case '\r':
            column = 0;
            break;
        case '\n':
            line_feed(g, row);
            break;
        case '\b':
            if (column > 0) --column;
            break;
        case 7:  // the bell is not sounded
            break;
        case '\t': {
            const uint16_t stop = static_cast<uint16_t>((column / 8 + 1) * 8);
            column = stop < g.columns ? static_cast<uint8_t>(stop) : static_cast<uint8_t>(g.columns - 1);
            break;
        }
        default:
            far_fill_words(g.segment, cell_offset(g, column, row), static_cast<uint16_t>(current_attribute << 8 | c), 1);
            if (++column == g.columns) {
                column = 0;
                line_feed(g, row);
            }
        }
    }
    set_cursor(g, column, row);
}

static bool bios_key_ready()
{
    // An empty keyboard buffer (its head and tail words in the BIOS data
    // area equal) needs no call: the walk asks before every name, and a
    // call into the BIOS costs far more than the two reads.
    if (far_peek_word(0x40, 0x1A) == far_peek_word(0x40, 0x1C)) return false;
    uint32_t ax = 0x0100;
    bool empty;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
    return !empty;
}

// Asked before every name of a walk, so kept to a few instructions while no
// key waits: the break flag read through CS, the keyboard buffer's head and
// tail as one double word, the BIOS asked only when they differ.
bool key_waiting()
{
    if (pending_scan_code != 0) return true;
    char broke;
    asm volatile("movb %%cs:real_break_pressed, %0" : "=q"(broke) : : "memory");
    if (broke) return true;
    uint32_t head_tail;
    asm volatile("pushw %%es\n\tpushw $0x40\n\tpopw %%es\n\tmovl %%es:0x1a, %0\n\tpopw %%es"
                 : "=r"(head_tail)
                 :
                 : "memory");
    if ((head_tail & 0xFFFF) == head_tail >> 16) return false;
    return bios_key_ready();
}

uint8_t read_key()
{
    if (pending_scan_code != 0) {
        const uint8_t scan = pending_scan_code;
        pending_scan_code = 0;
        return scan;
    }
    for (;;) {
        if (break_pressed()) {
            forget_break();
            return key_escape;
        }
        if (bios_key_ready()) break;
        asm volatile("int $0x28" : : : "memory");  // idle: DOS may run background tasks
    }
    uint32_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
    const uint8_t code = static_cast<uint8_t>(ax);
    const uint8_t scan = static_cast<uint8_t>(ax >> 8);
    if ((ax & 0xFFFF) == 0 || code == 3) return key_escape;  // Ctrl-Break, Ctrl-C
    if (code == 0 || (code == 0xE0 && scan != 0)) {
        pending_scan_code = scan;
        return 0;
    }
    return code;
}

uint8_t cursor_row()
{
    screen_geometry g;
    read_geometry(g);
    uint8_t column, row;
    get_cursor(g, column, row);
    return static_cast<uint8_t>(row + 1);
}

void move_cursor(uint8_t column, uint8_t row)
{
    screen_geometry g;
    read_geometry(g);
    if (column < 1 || column > g.columns || row < 1 || row > g.rows) return;
    set_cursor(g, static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1));
}

void clear_to_line_end()
{
    screen_geometry g;
    read_geometry(g);
    uint8_t column, row;
    get_cursor(g, column, row);
    far_fill_words(g.segment, cell_offset(g, column, row), blank_cell(), static_cast<uint16_t>(g.columns - column));
}

uint8_t text_attribute() { return current_attribute; }

void set_text_attribute(uint8_t attribute) { current_attribute = attribute; }
