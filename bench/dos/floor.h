// The floors of the DOS benchmark: what a walk of a drive costs DOS itself.
// The walk goes through every directory from the path of the command tail
// (default C:\) with find first and find next ("*.*", directories, hidden
// and system files too), one disk transfer area per level so that a level's
// search goes on after the levels below it, and counts the files whose
// extension is TXT. The read floor also opens every file by its full path
// and reads it to its end through one 4096-byte buffer. Nothing else: the
// line written at the end is "files N txt N bytes N".
#pragma once

#include "bench_io.h"

namespace floor_walk {

constexpr uint8_t max_depth = 34;
constexpr uint16_t read_size = 4096;

struct [[gnu::packed]] find_area {
    uint8_t state[21];
    uint8_t attribute;
    uint16_t time, date;
    uint32_t size;
    char name[13];
};

find_area areas[max_depth];
char path[160];
uint8_t buffer[read_size];
uint32_t files, txt_files, bytes;

inline void set_area(find_area* a)
{
    real_registers r{};
    r.ax = 0x1A00;
    r.dx = static_cast<uint16_t>(offset_of(a));
    call_dos(r);
}

// Find first (cx: attributes) or next; true when an entry was found.
inline bool find(uint16_t service, uint32_t dx)
{
    real_registers r{};
    r.ax = static_cast<uint16_t>(service << 8);
    r.cx = 0x16;
    r.dx = static_cast<uint16_t>(dx);
    call_dos(r);
    return !r.carry;
}

inline void read_file()
{
    real_registers r{};
    r.ax = 0x3D00;
    r.dx = static_cast<uint16_t>(offset_of(path));
    call_dos(r);
    if (r.carry) return;
    const uint16_t handle = r.ax;
    for (;;) {
        r = real_registers{};
        r.ax = 0x3F00;
        r.bx = handle;
        r.cx = read_size;
        r.dx = static_cast<uint16_t>(offset_of(buffer));
        call_dos(r);
        if (r.carry) break;
        bytes += r.ax;
        if (r.ax < read_size) break;
    }
    r = real_registers{};
    r.ax = 0x3E00;
    r.bx = handle;
    call_dos(r);
}

template <bool Read>
void walk(uint16_t end, uint8_t depth)
{
    find_area* const a = &areas[depth];
    set_area(a);
    path[end] = '*';
    path[end + 1] = '.';
    path[end + 2] = '*';
    path[end + 3] = 0;
    bool found = find(0x4E, offset_of(path));
    while (found) {
        if (a->name[0] != '.') {
            uint16_t n = 0;
            while (a->name[n]) {
                path[end + n] = a->name[n];
                ++n;
            }
            if (a->attribute & 0x10) {
                if (depth + 1 < max_depth && end + n + 1u + 13u < sizeof path) {
                    path[end + n] = '\\';
                    walk<Read>(static_cast<uint16_t>(end + n + 1), static_cast<uint8_t>(depth + 1));
                    set_area(a);
                }
            } else {
                ++files;
                if (n > 4 && a->name[n - 4] == '.' && a->name[n - 3] == 'T' && a->name[n - 2] == 'X' &&
                    a->name[n - 1] == 'T')
                    ++txt_files;
                if constexpr (Read) {
                    path[end + n] = 0;
                    read_file();
                }
            }
        }
        found = find(0x4F, 0);
    }
}

template <bool Read>
[[noreturn]] void run()
{
    bench_shrink();
    const uint16_t psp = psp_segment();
    uint8_t length = far_peek(psp, psp_command_tail);
    if (length > 120) length = 120;
    uint16_t n = 0;
    for (uint16_t i = 1; i <= length; ++i) {
        const char c = static_cast<char>(far_peek(psp, psp_command_tail + i));
        if (c != ' ') path[n++] = c;
    }
    if (n == 0) {
        path[n++] = 'C';
        path[n++] = ':';
    }
    if (path[n - 1] != '\\') path[n++] = '\\';
    walk<Read>(n, 0);

    char line[64];
    uint16_t k = 0;
    for (char c : "files ") if (c) line[k++] = c;
    k = bench_digits(line, k, files);
    for (char c : " txt ") if (c) line[k++] = c;
    k = bench_digits(line, k, txt_files);
    for (char c : " bytes ") if (c) line[k++] = c;
    k = bench_digits(line, k, bytes);
    line[k++] = '\r';
    line[k++] = '\n';
    bench_write(line, k);
    bench_exit(0);
}

}  // namespace floor_walk
