// The host platform layer's private interface: the DOS services of dos/dos.h
// over a POSIX directory tree, with drives mapped to host directories.
//
// Only the files of src/dos/host include this header. It may use the hosted
// C++ library: the layer is never part of the DOS build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"

// --- Configuration (drives.cpp) ---------------------------------------------

constexpr uint8_t host_drive_count = 26;

// The drive map and the process's place in it, read from the environment and
// the working directory by host_load_configuration.
struct host_configuration {
    bool loaded;
    std::string drive_root[host_drive_count];  // host directory of each drive, empty: no such drive
    uint8_t current_drive;                     // 0 for A
    std::vector<std::string> current_parts;    // DOS names below the current drive's root
    // The mount points of the kernel's pseudo file systems (proc, sysfs and
    // the like) when C: is "/" by default, as parent directory and name:
    // they hold no file a user searches, and never end (/proc/*/pagemap).
    std::vector<std::pair<std::string, std::string>> hidden_mounts;
};
extern host_configuration host_config;

// Reads the drive map (KOZ_DRIVE_A to KOZ_DRIVE_Z, C: as "/" when none is
// set) and places the working directory on it. Every cache of the layer is
// dropped. False, with a message in problem, when the working directory lies
// on no mapped drive or cannot be named in DOS terms.
bool host_load_configuration(std::string& problem);
// Loads the configuration on first use; a failure leaves no drive mapped.
void host_ensure_configuration();
// True when a hidden mount point lies in host_dir; then host_hidden_mount
// tells whether an entry of it is one, which is not delivered.
bool host_hides_mounts_in(const std::string& host_dir);
bool host_hidden_mount(const std::string& host_dir, const char* name);
// The mount points of the pseudo file systems listed in a mountinfo text
// (the format of /proc/self/mountinfo), as host_config.hidden_mounts holds them.
std::vector<std::pair<std::string, std::string>> pseudo_mounts_of(const std::string& mountinfo);

// A DOS path taken apart: the drive and the components below its root, each
// as given (neither cut nor upper-cased: see find_component), "." and ".."
// resolved.
struct dos_path {
    uint8_t drive;                   // 0 for A
    std::vector<std::string> parts;  // the last one may be a pattern or a new name
    bool ends_in_separator;          // the text ended in a backslash (or slash)
    bool ends_in_name;               // the last part was named last, not reached by "." or ".."
};

// Splits a DOS path (backslash or slash separators; relative to the drive's
// current directory unless it begins with one). Error 3 for an unmapped drive
// or a text longer than 255 characters.
uint8_t parse_dos_path(text_view path, dos_path& out);
// The length of the DOS text "D:\PART\...\PART\" of the first count parts.
uint16_t dos_directory_length(const dos_path& path, size_t count);
// The host directory of the first count parts of path: resolve_directory
// (dircache.h).

// host_dir joined with a host name.
std::string host_join(const std::string& host_dir, const std::string& host_name);

// --- Names and listings (names.cpp) -------------------------------------------

// A UTF-8 text in code page 437 into out, each character read as the
// characters of host names are: one of 128 or more becomes its code page
// byte, upper-cased as DOS does; bytes below 128 stay. False when the text is
// not valid UTF-8 or holds a character the code page lacks (out is then of
// no use).
bool code_page_characters(std::string_view text, std::string& out);
// The 8.3 name a host name or a given path component is in DOS's characters
// (a to z upper-cased, a UTF-8 character as its code page 437 byte, upper-cased
// as DOS does, any other byte of 128 or more as that code page byte) into
// out, and its length; 0 when it is none: too long, two dots, a character no
// DOS name holds or the code page lacks, or a device name (NUL, CON, AUX,
// PRN, COM1 to COM4, LPT1 to LPT3, CLOCK$, with any extension).
size_t dos_name_form(std::string_view name, char out[12]);
// True when a path component names a DOS device: its base, before any dot,
// is NUL, CON, AUX, PRN, COM1 to COM4, LPT1 to LPT3 or CLOCK$ in any case.
bool is_dos_device_name(std::string_view component);
// The 8.3-cut form of a DOS name component as DOS reads it, upper-cased
// unless asked not to ("longfilename.text" becomes "LONGFILE.TEX"); "." and
// ".." stay.
std::string dos_component_form(const std::string& component, bool upcase = true);
// The same into out, without allocating; returns its length (at most 12).
size_t dos_component_form(std::string_view component, bool upcase, char out[12]);

// A name of at most 15 bytes, after an optional lead byte, as two integers
// that order as the bytes do (a shorter name before any it begins): sorts of
// DOS names compare these instead of strings. No DOS name holds a zero byte.
struct name_key {
    uint64_t high, low;
    bool operator<(const name_key& o) const { return high != o.high ? high < o.high : low < o.low; }
    bool operator==(const name_key& o) const { return high == o.high && low == o.low; }
};
inline name_key key_of_name(std::string_view name, int lead = -1)
{
    unsigned char b[16] = {};
    size_t at = 0;
    if (lead >= 0) b[at++] = static_cast<unsigned char>(lead);
    const size_t n = name.size() < 16 - at ? name.size() : 16 - at;
    __builtin_memcpy(b + at, name.data(), n);
    uint64_t high, low;
    __builtin_memcpy(&high, b, 8);
    __builtin_memcpy(&low, b + 8, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        high = __builtin_bswap64(high);
        low = __builtin_bswap64(low);
    }
    return name_key{high, low};
}

// The DOS names of a directory's host names, in the order given. A name that
// is an 8.3 name in DOS's characters (dos_name_form) keeps it when
// its reading keeps that form; of names alike, the one
// that is the name byte for byte, else the first in host byte order. Any
// other name gets an alias made from its own host name alone, BASE~HHH.EXT
// (the first four characters of the base, three digits of a hash of the
// whole name, the extension's first three), never a name that an entry has
// or could have (its dos_name_form); of two names whose aliases are the
// same, the one lower in host byte order keeps it and the other takes a
// further one of its own. The order the names are given in changes nothing.
// A name for which no alias is free gets an empty DOS name and is never
// delivered.
std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names);
// The same into result, which keeps its capacity from one call to the next.
// True when two host names have the same dos_name_form.
bool dos_names_for(const std::vector<std::string>& host_names, std::vector<std::string>& result);

// What readdir tells about an entry, before any stat.
enum host_kind : uint8_t { kind_directory, kind_regular, kind_link, kind_other };

struct host_entry {
    std::string host_name;
    std::string dos_name;  // NAME.EXT, upper case, at most 12 characters
    host_kind kind;
};

// One directory: the subdirectories first, then the other entries, each run
// sorted by DOS name in byte order.
struct host_listing {
    std::string host_dir;
    std::vector<host_entry> entries;
    size_t directory_count;  // entries[0, directory_count) are the subdirectories
    bool names_clash;        // two host names have the same dos_name_form
};

// Reads a host directory once. Returns a DOS error (3 when it is not there).
// When at_directory is not -1, the directory is opened as at_name in the
// directory open as at_directory (its parent), not by its whole path. The
// descriptor it was read through is left open in directory_fd, for the
// caller to close or keep.
uint8_t read_listing(const std::string& host_dir, std::shared_ptr<const host_listing>& out, int& directory_fd,
                     int at_directory = -1, const char* at_name = nullptr);
// The entry with this DOS name, or null.
const host_entry* find_dos_name(const host_listing& listing, std::string_view dos_name);
// The entry a path component given back names, or null: the one whose host
// name it is byte for byte; else, when it is an 8.3 name (dos_name_form), the
// one with that DOS name; else the first in host byte order whose host name
// it is without regard to case (a to z), the host name read in the code page
// (code_page_characters) when both hold a byte of 128 or more. A component
// that is no 8.3 name is never cut to one, so it names no entry but by its
// host name.
const host_entry* find_component(const host_listing& listing, std::string_view given);

// The listings kept between calls, and the one way to drop them when the
// tree changes: dircache.h.

// --- Find first / find next (find.cpp) ----------------------------------------

// The DOS (FCB) form of a name or pattern: 8 name and 3 extension characters,
// padded with blanks; '*' fills the rest of its field with '?'.
void fcb_form(const std::string& name, char out[11]);
// True when the name matches the pattern, both in FCB form; '?' matches any
// character, padding included.
bool fcb_matches(const char pattern[11], const char name[11]);
// Drops every enumeration in progress.
void forget_all_searches();
// A descriptor of the directory of an enumeration in progress over listing,
// or -1 when there is none (the enumeration holds it open while it lasts).
int enumeration_directory_fd(const host_listing& listing);
// The entry find first or find next delivered last, when name is the
// directory text its find first was given followed by the entry's name (what
// a walk opens right after the delivery), with its listing and the
// enumeration's directory descriptor (-1 for none).
struct delivered_place {
    const host_listing* listing;
    const host_entry* entry;
    int directory_fd;
};
bool delivered_entry(text_view name, delivered_place& out);

// The DOS attribute, date and time, and size of a host entry, from its status
// (a symbolic link is followed to see what it points to); hidden when its
// host name begins with a dot.
struct host_details {
    bool present;  // false when the entry vanished or its status cannot be read
    uint8_t attribute;
    uint32_t date_time;
    file_size size;
};
// The entry is name in the directory open as directory_fd (AT_FDCWD and a
// whole path will do).
void entry_details(int directory_fd, const char* name, bool hidden, host_kind kind, host_details& out);
// The packed DOS date and time of a host modification time, in local time,
// clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
uint32_t dos_date_time_of(int64_t seconds_since_epoch);

// --- Files (files.cpp) ---------------------------------------------------------

// A host entry its owner may not write (by the mode of its status) is
// read-only, as a DOS file with the R attribute: find delivers it so, and no
// service creates over it, truncates it or replaces it, whoever runs the
// program (root too, whom the host would let write it).
bool host_read_only(uint32_t mode);

// Takes the last written bytes of a failed write out of a regular file again,
// so that a failed write leaves the file as it was before the call (a log
// never ends in a part of a line). Other handles keep what they took.
void host_undo_failed_write(uint16_t handle, uint32_t written);

// The host path a DOS path names, through the same names the file services
// use: an entry that is there by its host name, a name that is not there as
// a file created under it would be named; a directory (a root, a text that
// ends in a separator) as itself. Error 3 when a directory on the way is
// not there.
uint8_t host_path_of(text_view name, std::string& host_path);

// --- Errors (errors.cpp) --------------------------------------------------------

constexpr uint8_t host_error_general_failure = 31;
// The DOS error DOS gives for the failure a host errno describes.
uint8_t dos_error_of(int host_errno);

// --- Environment and command tail (env.cpp) -------------------------------------

// Builds the tail as COMMAND.COM does: one blank, then the arguments joined by
// single blanks; empty without arguments. False when it is over 127 characters.
bool host_build_command_tail(int argc, const char* const* argv, text<127>& tail);
void host_set_command_tail(const text<127>& tail);

// --- Console (console.cpp) --------------------------------------------------------

// Puts the terminal back into the mode it had before console_start; safe to
// call at any time and more than once.
void console_restore_terminal();
// Applies the console's raw key mode again after console_restore_terminal.
void console_resume_terminal();
// Decodes bytes read from the terminal into read_key's codes: an escape
// sequence (ESC [ or ESC O and what follows) becomes 0 and a PC scan code (0
// for a sequence without one); any other ESC stays 27 and the bytes after it
// are keys of their own; Enter gives 13 and the delete key of a terminal 8.
// Returns the number of codes put into keys.
uint8_t decode_terminal_keys(const uint8_t* bytes, uint8_t count, uint8_t* keys, uint8_t capacity);
// Hands the terminal to a child that runs in the foreground (true) and takes
// it back when it has ended (false): the terminal's own mode while it runs,
// which no stop and continue changes, and SIGINT and SIGQUIT ignored; then
// the console's mode again.
void console_hold_for_child(bool hold);
// Asks for the halt as SIGINT or SIGTERM does, on behalf of the signal that
// ended a child; the process ends by that signal.
void console_interrupt_by(int signal_number);
// When a signal asked for the halt, ends the process by it (the terminal
// restored); returns only when none did.
void console_end_by_interrupt();
