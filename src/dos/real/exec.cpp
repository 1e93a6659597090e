// Load and execute a program (INT 21h 4B00h) and fetch its return word (4Dh).
//
// The program's memory block was cut to what it keeps at start, so the child
// receives all the rest; while the child runs, the block is cut further, to
// below the start-up part (done with once the search runs) and the transient
// buffers at its top (the contents scan's and the log's, which the core has
// emptied before it starts a command), and restored when the child has ended.
#include "dos/dos.h"
#include "dos/real/real.h"
#include "dos/console.h"

namespace {

struct [[gnu::packed]] far_pointer {
    uint16_t offset;
    uint16_t segment;
};

struct [[gnu::packed]] exec_parameters {
    uint16_t environment;  // 0: a copy of the program's own
    far_pointer tail;
    far_pointer fcb1;
    far_pointer fcb2;
};
static_assert(sizeof(far_pointer) == 4, "offset and segment");
static_assert(sizeof(exec_parameters) == 14, "the parameter block of INT 21h 4B00h");

// Unopened file control blocks: no drive, blank name (a command interpreter
// started with /c takes its words from the tail).
struct fcb_image {
    uint8_t bytes[16];
};

exec_parameters parameters;
char exec_program[80];  // ASCIIZ, at most 79 characters
char exec_tail[128];    // count byte, at most 126 characters, CR
fcb_image exec_fcb1, exec_fcb2;

}  // namespace

static far_pointer far_to(const void* p) { return far_pointer{offset_of(p), data_segment()}; }

bool resize_program_block(uint16_t paragraphs)
{
    real_registers r{};
    r.ax = 0x4A00;
    r.bx = paragraphs;
    r.es = psp_segment();
    call_dos(r);
    return !r.carry;
}

// The block cannot take its buffers back (the command left a resident
// program behind them): the program cannot go on, and must not touch them.
// The message goes to the screen, as the program's other messages do, and
// not into a standard output a batch file may be collecting hits from.
[[noreturn]] static void buffers_lost()
{
    static const char message[] = "Not enough memory to go on after the command\r\n";
    console_write(message, sizeof message - 1);
    dos_exit_call(8);
}

static void blank_fcb(fcb_image& f)
{
    for (uint8_t& b : f.bytes) b = 0;
    for (uint8_t i = 1; i <= 11; ++i) f.bytes[i] = ' ';
}

bool dos_command_interpreter(path_text& program)
{
    return dos_own_variable("COMSPEC"_v, program) && !program.empty();
}

// The times the buffers were given to a command.
static uint16_t lendings;

uint16_t dos_memory_lendings() { return lendings; }

uint8_t dos_execute(text_view program, text_view tail, uint16_t& return_word)
{
    return_word = 0;
    program = program.first(79);
    for (uint16_t i = 0; i < program.length; ++i) {
        if (program[i] == 0) return dos_error_file_not_found;
        exec_program[i] = program.chars[i];
    }
    exec_program[program.length] = 0;

    tail = tail.first(126);
    exec_tail[0] = static_cast<char>(tail.length);
    for (uint16_t i = 0; i < tail.length; ++i) exec_tail[1 + i] = tail.chars[i];
    exec_tail[1 + tail.length] = '\r';

    blank_fcb(exec_fcb1);
    blank_fcb(exec_fcb2);
    parameters.environment = 0;
    parameters.tail = far_to(exec_tail);
    parameters.fcb1 = far_to(&exec_fcb1);
    parameters.fcb2 = far_to(&exec_fcb2);

    // The start-up part is never needed again: filled with breakpoints, so
    // that a stray use of it fails at once rather than working for as long
    // as no command has loaded over it.
    for (char* p = __resident_end; p != __start_bss_end; ++p) *p = static_cast<char>(0xCC);
    resize_program_block(resident_paragraphs());
    ++lendings;
    // DS:DX the program's name, ES:BX the parameter block, both in the data
    // segment; the call with segments restores the stack DOS does not keep.
    real_registers r{};
    r.ax = 0x4B00;
    r.bx = offset_of(&parameters);
    r.dx = offset_of(exec_program);
    call_dos(r);
    if (!resize_program_block(program_paragraphs())) buffers_lost();
    forget_search_area();
    if (r.carry) return static_cast<uint8_t>(r.ax);

    r = real_registers{};
    r.ax = 0x4D00;
    call_dos(r);
    return_word = r.ax;
    return dos_ok;
}
