// The DOS services over INT 21h: directory search, drives and directories,
// handles and files, the command tail and the program's own environment.
#include "dos/dos.h"
#include "dos/real/real.h"

void set_interrupt_vector(uint8_t number, void (*handler)())
{
    // DS:DX is the handler, so DS is the code segment for the call.
    real_registers r{};
    r.ax = static_cast<uint16_t>(0x2500u | number);
    r.dx = offset_of(reinterpret_cast<const void*>(handler));
    r.ds = psp_segment();
    call_dos(r);
}

// The error of a failed call, 0 after a successful one.
static uint8_t error_of(const real_registers& r) { return r.carry ? static_cast<uint8_t>(r.ax) : dos_ok; }

char asciiz_buffer[128];

// String instructions do the copy and the search for a NUL (a walk makes a
// name once per directory); DS and ES both address the data segment.
[[gnu::noinline]] bool make_asciiz(text_view first, text_view second)
{
    const uint16_t n = static_cast<uint16_t>(first.length + second.length);
    if (n >= sizeof asciiz_buffer) return false;
    uint32_t di = offset_of(asciiz_buffer), si = offset_of(first.chars), cx = first.length;
    asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
    si = offset_of(second.chars);
    cx = second.length;
    asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
    asciiz_buffer[n] = 0;
    // The first NUL must be the one that ends the name.
    di = offset_of(asciiz_buffer);
    cx = static_cast<uint32_t>(n) + 1;
    asm volatile("repne scasb" : "+D"(di), "+c"(cx) : "a"(0) : "cc", "memory");
    return cx == 0;
}

// Calls a service that takes the ASCIIZ name in DS:DX.
[[gnu::always_inline]] static inline uint8_t call_with_name(real_registers& r, text_view name)
{
    if (!make_asciiz(name, text_view())) return dos_error_path_not_found;
    r.dx = offset_of(asciiz_buffer);
    call_dos(r);
    return error_of(r);
}

// --- Directories -----------------------------------------------------------

// The disk transfer area of a search: 21 continuation bytes, attribute,
// time, date, size, ASCIIZ name. It is the search record's own state, so
// that searches at different walk levels do not meet and nothing is copied
// between calls; the service is told of it (INT 21h 1Ah) only when another
// area was the last one given, which a walk does on returning from a level.
struct [[gnu::packed]] find_area {
    uint8_t state[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(find_area) == sizeof(search_record::state), "DOS find area");

// The area last given to DOS; a program the run starts sets its own.
static const void* current_search_area;

void forget_search_area() { current_search_area = nullptr; }

static find_area& search_area_of(search_record& s)
{
    find_area* const area = reinterpret_cast<find_area*>(s.state);
    if (current_search_area != area) {
        real_registers r{};
        r.ax = 0x1A00;
        r.dx = offset_of(area);
        call_dos(r);
        current_search_area = area;
    }
    return *area;
}

// The result of find first or next: the error of a failed call, else the
// entry the area holds. A call that met a critical error failed for it,
// whatever error it gives (FreeDOS: "no more files", or "path not found" for
// a drive without a diskette), so the critical one is its error.
static uint8_t take_search_result(const real_registers& result, const find_area& area, search_record& s)
{
    if (result.carry) {
        const uint8_t critical = critical_error();
        return critical ? critical : static_cast<uint8_t>(result.ax);
    }
    dir_entry& e = s.entry;
    e.attribute = area.attribute;
    e.date_time = static_cast<uint32_t>(area.date) << 16 | area.time;
    e.size = area.size;
    // The name straight into the entry: at most 12 characters, to its NUL.
    // The area holds 13 name bytes whatever the name's length, so all 12 are
    // copied, as three words, and the length is found by a string scan.
    static_assert(sizeof e.name.chars == 12 && sizeof area.name == 13, "DOS name fields");
    for (uint8_t k = 0; k < 12; k = static_cast<uint8_t>(k + 4)) {
        uint32_t word;
        __builtin_memcpy(&word, area.name + k, sizeof word);
        __builtin_memcpy(e.name.chars + k, &word, sizeof word);
    }
    uint32_t di = offset_of(area.name), cx = 12;
    bool found;
    asm("repne scasb" : "+D"(di), "+c"(cx), "=@ccz"(found) : "a"(0), "m"(area.name));
    e.name.length = static_cast<uint8_t>(found ? 11 - cx : 12);
    return dos_ok;
}

// The find area holds every detail, so the request asks nothing more.
uint8_t dos_find_first(text_view directory, text_view name, uint8_t mask, const find_request&, search_record& r)
{
    {
        uint32_t di = offset_of(r.state), count = sizeof r.state;
        asm volatile("rep stosb" : "+D"(di), "+c"(count) : "a"(0) : "memory");
    }
    if (!make_asciiz(directory, name)) return dos_error_path_not_found;
    const find_area& area = search_area_of(r);
    real_registers regs{};
    regs.ax = 0x4E00;
    regs.cx = mask;
    regs.dx = offset_of(asciiz_buffer);
    clear_critical_error();
    call_dos(regs);
    return take_search_result(regs, area, r);
}

// Called once per directory entry of a walk.
uint8_t dos_find_next(search_record& r)
{
    const find_area& area = search_area_of(r);
    real_registers regs{};
    regs.ax = 0x4F00;
    clear_critical_error();
    call_dos(regs);
    return take_search_result(regs, area, r);
}

uint8_t dos_current_drive()
{
    real_registers r{};
    r.ax = 0x1900;
    call_dos(r);
    return static_cast<uint8_t>(r.ax);
}

uint8_t dos_current_directory(uint8_t drive, path_text& directory)
{
    directory.clear();
    static char path[64];
    real_registers r{};
    r.ax = 0x4700;
    r.dx = drive;
    r.si = offset_of(path);
    call_dos(r);
    const uint8_t error = error_of(r);
    if (error != dos_ok) return error;
    uint16_t n = 0;
    while (n < sizeof path && path[n]) ++n;
    text_view v(path, n);
    while (!v.empty() && v[0] == '\\') v = v.from(1);
    while (!v.empty() && v[v.length - 1] == '\\') v = v.first(static_cast<uint16_t>(v.length - 1));
    directory.assign(v);
    return dos_ok;
}

// --- Clock -------------------------------------------------------------------

void dos_get_date(date_time& today)
{
    real_registers r{};
    r.ax = 0x2A00;
    call_dos(r);
    today = date_time{r.cx, static_cast<uint16_t>(r.dx >> 8), static_cast<uint16_t>(r.dx & 0xFF), 0, 0, 0};
}

// --- Handles and files -----------------------------------------------------

uint16_t dos_device_info(uint16_t handle)
{
    real_registers r{};
    r.ax = 0x4400;
    r.bx = handle;
    call_dos(r);
    return r.carry ? 0 : r.dx;
}

uint8_t dos_open_read(text_view name, uint16_t& handle)
{
    handle = 0;
    real_registers r{};
    r.ax = 0x3D00;
    const uint8_t error = call_with_name(r, name);
    if (error == dos_ok) handle = r.ax;
    return error;
}

uint8_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got)
{
    real_registers r{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.dx = offset_of(buffer);
    call_dos(r);
    got = r.carry ? 0 : r.ax;
    return error_of(r);
}

uint8_t dos_create(text_view name, uint16_t& handle)
{
    handle = 0;
    real_registers r{};
    r.ax = 0x3C00;
    r.cx = 0;  // normal attribute
    const uint8_t error = call_with_name(r, name);
    if (error == dos_ok) handle = r.ax;
    return error;
}

// The position of a handle after a move by offset from the start (4200h) or
// from where it stands (4201h), by CX:DX; false when the call fails.
static bool seek_handle(uint16_t handle, uint16_t how, uint32_t offset, uint32_t& position)
{
    real_registers r{};
    r.ax = how;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    call_dos(r);
    position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
    return !r.carry;
}

// A failed write leaves the file as it was before the call (a log never ends
// in a part of a line): DOS may keep the bytes that fitted, after a short
// write and after an error too (FreeDOS keeps those of the first cluster and
// reports error 5), so the file goes back to where the write began and a
// write of no bytes there cuts it. A device keeps what it took.
[[gnu::noinline]] static void undo_failed_write(uint16_t handle, uint32_t start)
{
    if (dos_device_info(handle) & 0x80) return;
    uint32_t at;
    if (!seek_handle(handle, 0x4200, start, at)) return;
    real_registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = 0;
    call_dos(r);
}

uint8_t dos_write(uint16_t handle, const void* bytes, uint16_t count)
{
    // A write of no bytes would cut the file at its position.
    if (count == 0) return dos_ok;
    uint32_t start = 0;
    const bool placed = seek_handle(handle, 0x4201, 0, start);
    real_registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.dx = offset_of(bytes);
    call_dos(r);
    if (!r.carry && r.ax == count) return dos_ok;
    const uint8_t error = r.carry ? static_cast<uint8_t>(r.ax) : dos_error_disk_full;
    if (placed) undo_failed_write(handle, start);
    return error;
}

uint8_t dos_close(uint16_t handle)
{
    real_registers r{};
    r.ax = 0x3E00;
    r.bx = handle;
    call_dos(r);
    return error_of(r);
}

// --- The environment block of the program itself ----------------------------------

// The program's environment block: its segment, and the bytes it may be read
// in: the size from its memory control block, or 32 KiB, the largest block
// DOS makes, when the control block does not look like one. Not located when
// the program has none.
static parent_environment own_environment()
{
    parent_environment env{far_peek_word(psp_segment(), psp_environment), 0};
    if (env.env_segment == 0) return env;
    const uint8_t signature = far_peek(static_cast<uint16_t>(env.env_segment - 1), 0);
    const uint16_t paragraphs = far_peek_word(static_cast<uint16_t>(env.env_segment - 1), 3);
    env.env_size = 0x8000;
    if ((signature == 'M' || signature == 'Z') && paragraphs < 0x800)
        env.env_size = static_cast<uint16_t>(paragraphs * 16u);
    return env;
}

bool dos_own_variable(text_view name, text<255>& value)
{
    value.clear();
    if (name.empty()) return false;
    for (uint16_t i = 0; i < name.length; ++i)
        if (name[i] == '=' || name[i] == 0) return false;
    text<127> prefix;
    prefix.assign(name);
    prefix.append_char('=');
    if (prefix.length != name.length + 1) return false;
    const parent_environment env = own_environment();
    const int32_t entry = find_env_prefix(env, prefix);
    if (entry < 0) return false;
    copy_env_value(env, static_cast<uint16_t>(entry + prefix.length), value);
    return true;
}

uint8_t dos_open_program_file(uint16_t& handle)
{
    handle = 0;
    // After the double NUL that ends the variables: a word count (1 when the
    // program path follows) and the ASCIIZ path.
    const parent_environment env = own_environment();
    const int32_t used = env_used_length(env);
    if (used < 0) return dos_error_file_not_found;
    const uint16_t at = static_cast<uint16_t>(used + 1);
    if (at + 2u >= env.env_size || far_peek_word(env.env_segment, at) == 0) return dos_error_file_not_found;
    text<127> path;
    copy_env_value(env, static_cast<uint16_t>(at + 2), path);
    if (path.empty()) return dos_error_file_not_found;
    return dos_open_read(path, handle);
}

void dos_command_tail(command_tail_text& tail)
{
    const uint16_t psp = psp_segment();
    uint8_t count = far_peek(psp, psp_command_tail);
    if (count > tail.max) count = tail.max;
    tail.clear();
    for (uint8_t i = 0; i < count; ++i)
        tail.append_char(static_cast<char>(far_peek(psp, static_cast<uint16_t>(psp_command_tail + 1 + i))));
}

extern const text_view dos_line_end = "\r\n"_v;
extern const uint8_t dos_path_limit = 79;
