// The DOS services the program uses, as plain procedures over plain records.
//
// Two implementations provide every procedure declared here, with the same
// names: src/dos/real (real-mode MS-DOS: INT 21h, the program segment prefix,
// memory control blocks) and src/dos/host (POSIX, over a directory tree mapped
// to drives). The build links exactly one of them; the core never includes a
// platform header. Results are DOS error numbers, 0 for success.
//
// Names handed to a service are views; the implementation builds the ASCIIZ
// copy the service needs. A name too long for the service fails with error 3.
#pragma once

#include <cstdint>

#include "dos/platform.h"

#include "support/text.h"
#include "support/types.h"

// DOS error numbers the program relies on.
constexpr uint8_t dos_ok = 0;
constexpr uint8_t dos_error_invalid_function = 1;
constexpr uint8_t dos_error_file_not_found = 2;
constexpr uint8_t dos_error_path_not_found = 3;
constexpr uint8_t dos_error_too_many_files = 4;
constexpr uint8_t dos_error_access_denied = 5;
constexpr uint8_t dos_error_invalid_handle = 6;
constexpr uint8_t dos_error_no_memory = 8;
constexpr uint8_t dos_error_bad_format = 11;
constexpr uint8_t dos_error_bad_drive = 15;
constexpr uint8_t dos_error_no_more_files = 18;
constexpr uint8_t dos_error_write_fault = 29;
constexpr uint8_t dos_error_read_fault = 30;
// The reader of standard output has gone (a pipe closed early): only the
// host's dos_write reports it, and only for standard output; not a DOS 3 code.
constexpr uint8_t dos_error_broken_pipe = 109;
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_pipes_break = true;
#else
constexpr bool dos_pipes_break = false;  // DOS pipes are files: no reader can go
#endif
constexpr uint8_t dos_error_disk_full = 39;  // not a DOS 3 code; the host reports a full device so

// The standard handles.
constexpr uint16_t handle_standard_input = 0;
constexpr uint16_t handle_standard_output = 1;
constexpr uint16_t handle_standard_error = 2;

// The size of a file, as the platform holds it: on DOS the unsigned 32-bit
// number of the find area (a FAT32 file holds up to 4,294,967,295 bytes), on
// the host the file system's 64-bit size. Everything that shows, compares or
// reads a size (the size filter and its number, the report) uses this type.
#ifdef KOZ_PLATFORM_HOST
using file_size = uint64_t;
#else
using file_size = uint32_t;
#endif

// Whether reads that end before the size a file's directory entry gives are a
// fault: on DOS they are (the kernel hands over what it could read when the
// FAT cannot be followed, with no error); on the host another process may
// shrink a file while it is read.
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_short_read_is_fault = false;
#else
constexpr bool dos_short_read_is_fault = true;
#endif

// The longest directory path a walk hands to the hit actions, its trailing
// backslash included: on DOS a path of 64 characters after the drive (79, as
// dos_path_limit, leaves room), on the host the walk's 255.
#ifdef KOZ_PLATFORM_HOST
constexpr uint8_t dos_walk_path_capacity = 255;
#else
constexpr uint8_t dos_walk_path_capacity = 79;
#endif

// One directory entry as find first / find next deliver it. On the host it
// also carries the entry's own host name (its long name), which a filespec
// that is no 8.3 pattern is matched against (support/wildcard.h).
struct dir_entry {
    uint8_t attribute;
    uint32_t date_time;  // packed, date in the high word (support/types.h)
    file_size size;
    text<12> name;       // NAME.EXT, upper case
#ifdef KOZ_PLATFORM_HOST
    // The host name read in the code page as typed names are
    // (dos_read_typed_name); empty for the label, "." and "..". It stays
    // valid while the enumeration that delivered the entry lasts and
    // delivers nothing else.
    text_view long_name;
#endif
};

// Whether entries have names longer than their DOS names: on the host a
// filespec or an exclusion that is no 8.3 pattern is kept whole and matched
// against dos_long_name; on DOS every pattern is an 8.3 one, cut to 12.
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_long_names = true;
inline text_view dos_long_name(const dir_entry& entry) { return entry.long_name; }
#else
constexpr bool dos_long_names = false;
inline text_view dos_long_name(const dir_entry&) { return text_view(); }
#endif

// What an enumeration delivers of each entry. Its name and every attribute
// bit but read-only are always exact. The size, date and time and the
// read-only bit are its details: a platform that reads them apart from the
// directory (the host asks for each entry's status) reads them only when
// asked, and delivers an entry without them with size 0, date and time 0 and
// the read-only bit clear. On DOS the find area holds them: every entry
// carries them, whatever was asked.
enum class find_details : uint8_t {
    names_only,
    full,
};
// The request made to find first, kept for the find next calls of its
// enumeration: the details, for every entry or, with patterns, only for the
// entries one of them names (name_matches_pattern, support/wildcard.h). The
// patterns must stay as they are while the enumeration lasts.
struct find_request {
    find_details details;
    const text<12>* patterns;  // null: every entry
    uint8_t pattern_count;
};
constexpr find_request find_names_only{find_details::names_only, nullptr, 0};
constexpr find_request find_full_details{find_details::full, nullptr, 0};
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_details_on_request = true;
#else
constexpr bool dos_details_on_request = false;  // the find area holds them
#endif

// One enumeration: the entry found last and the service's continuation bytes
// (on DOS the whole find area of this enumeration, which the service writes
// into directly). Each walk level keeps a record of its own.
struct search_record {
    uint8_t state[43];
    dir_entry entry;
};

// --- Directories -----------------------------------------------------------

// Find first (INT 21h 4Eh) for the pattern made of directory and name joined
// (directory may be empty: then the name is relative to the current directory
// of the process). mask: the attribute mask. request: the details its entries
// carry. On success r.entry holds the entry. An entry whose details were asked
// for and can no longer be read (it was removed since its directory was read)
// is no entry: it is never delivered.
[[nodiscard]] uint8_t dos_find_first(text_view directory, text_view name, uint8_t mask,
                                     const find_request& request, search_record& r);
// Find next (INT 21h 4Fh) for an enumeration begun by dos_find_first, by the
// request made there.
[[nodiscard]] uint8_t dos_find_next(search_record& r);

// Current drive, 0 for A (INT 21h 19h).
uint8_t dos_current_drive();
// dos_current_directory_known: whether the process stands in a directory of
// a drive. DOS always does; the host does not when its working directory has
// no DOS path (it lies on no mapped drive): then only a path with a drive and
// a root names a place, and dos_current_drive is a mapped drive at its root.
// dos_drive_mapped: whether a drive letter (A to Z) names a drive the host
// maps; on DOS a drive is what find first finds, and this says nothing (true).
#ifdef KOZ_PLATFORM_HOST
bool dos_current_directory_known();
bool dos_drive_mapped(char letter);
#else
inline bool dos_current_directory_known() { return true; }
inline bool dos_drive_mapped(char) { return true; }
#endif
// Current directory of a drive (INT 21h 47h), drive 1 for A, 0 for the current
// one: the path without drive and without leading or trailing backslash, empty
// for a root.
[[nodiscard]] uint8_t dos_current_directory(uint8_t drive, path_text& directory);

// --- Clock -------------------------------------------------------------------

// Today's date by the system clock (INT 21h 2Ah; the host's local date): year in
// full, month and day; the time of day is left 00:00:00.
void dos_get_date(date_time& today);

// --- Handles and files -----------------------------------------------------

// Device information word of a handle (INT 21h 4400h), 0 when the call fails.
uint16_t dos_device_info(uint16_t handle);
// Its bit for a device (else the handle is a file).
constexpr uint16_t device_info_is_device = 0x80;

// Opens a file of bytes for reading (INT 21h 3D00h).
[[nodiscard]] uint8_t dos_open_read(text_view name, uint16_t& handle);
// Reads up to count bytes (INT 21h 3Fh); got is 0 at end of file.
[[nodiscard]] uint8_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got);
// Where a file that cannot be opened or read for its contents is shown on
// the screen as a Unix tool shows it: the host's words for the last failure
// of dos_open_read or dos_read on the file of this DOS name, as
// "/home/me/secret.txt: Permission denied". DOS shows nothing (the log and
// the action code report it, as on the host too).
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_describes_file_failures = true;
void dos_describe_file_failure(text_view name, uint8_t error, text_ref out);
#else
constexpr bool dos_describes_file_failures = false;
inline void dos_describe_file_failure(text_view, uint8_t, text_ref) {}
#endif
// A sparse file's holes (what was never written reads as zero bytes) need not
// be read byte by byte by a reader that seeks no text of zero bytes alone
// (the contents scan of a text with a byte that is not zero). After
// dos_pass_holes on a handle, a dos_read from inside a hole may leave out
// the middle of the run of zero bytes there: at least 4096 of them stay on
// either side of what is left out, and a hole that ends the file may end the
// bytes at once. Every other byte comes in order. DOS files have no holes.
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_files_have_holes = true;
void dos_pass_holes(uint16_t handle);
#else
constexpr bool dos_files_have_holes = false;
inline void dos_pass_holes(uint16_t) {}
#endif
// Creates or truncates a file for writing (INT 21h 3Ch, normal attribute).
[[nodiscard]] uint8_t dos_create(text_view name, uint16_t& handle);
// Writes count bytes (INT 21h 40h); a short write is reported as disk full.
[[nodiscard]] uint8_t dos_write(uint16_t handle, const void* bytes, uint16_t count);
// Closes a handle (INT 21h 3Eh).
[[nodiscard]] uint8_t dos_close(uint16_t handle);

// Opens the program's own file for reading (the self-test reads it whole).
[[nodiscard]] uint8_t dos_open_program_file(uint16_t& handle);

// --- Environment and command tail ------------------------------------------

// The command tail from offset 80h of the program segment prefix.
void dos_command_tail(command_tail_text& tail);
// The value of a variable in the program's own environment; the name is
// matched exactly as given. False when the variable is not there.
bool dos_own_variable(text_view name, text<255>& value);

// A text the user typed that names files (a filespec, an exclusion, the
// second-level filespec, the start path), read in place into the characters
// DOS names are made of. A DOS user types them in the code page already. A
// host user types UTF-8: a text of valid UTF-8 whose every character code
// page 437 has becomes those code page bytes, a character of 128 or more
// upper-cased as DOS does, as the host's names are (these texts are read
// without regard to case); any other text stays as typed. Texts that name no
// file (the contents text, a command, a template, a variable) are never read
// so: they stay as the user typed them.
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_names_typed_in_utf8 = true;
void dos_read_typed_name(text_ref t);
#else
constexpr bool dos_names_typed_in_utf8 = false;
inline void dos_read_typed_name(text_ref) {}
#endif

// The environment block of the calling process.
struct parent_environment {
    uint16_t env_segment;  // 0 when the block was not located
    uint16_t env_size;     // size in bytes
};

// Locates the calling process's block: on DOS through the parent's program
// segment prefix and the memory control block in front of its environment; on
// the host the block file the caller names. A block that cannot be used is left
// not located.
void dos_locate_parent_environment(parent_environment& env);
// Byte access to a located block, offset below env_size; a peek at or beyond
// env_size (or into a block not located) reads nothing and gives 0, a poke
// there writes nothing.
uint8_t dos_env_peek(const parent_environment& env, uint16_t offset);
void dos_env_poke(const parent_environment& env, uint16_t offset, uint8_t value);
// Called after each complete change of the block: the host writes its block
// file back atomically; DOS has already changed the block in place.
[[nodiscard]] uint8_t dos_env_commit(const parent_environment& env);
// The scan of a block (env_scan.cpp), on env_size bytes from offset 0 through
// dos_env_peek. A block without its terminating empty entry inside env_size
// is never read beyond env_size: these report -1 (or the size) instead.
// The offset of the first entry that begins with prefix (matched exactly; it
// holds no NUL), or -1.
int32_t find_env_prefix(const parent_environment& env, text_view prefix);
// The used length up to the terminating empty entry, or -1.
int32_t env_used_length(const parent_environment& env);
// The offset of the NUL that ends the entry at offset.
int32_t skip_env_entry(const parent_environment& env, uint16_t offset);
// Up to 255 characters from offset to the next NUL.
void copy_env_value(const parent_environment& env, uint16_t offset, text_ref out);

// --- Programs ----------------------------------------------------------------

// The command interpreter that runs a command: on DOS the program COMSPEC
// names, on the host COMSPEC or else /bin/sh. False when there is none.
bool dos_command_interpreter(path_text& program);

// Load and execute (INT 21h 4B00h) with the program's own environment, the
// tail given (without the count byte and the CR), then the child's return
// word (INT 21h 4Dh). Returns the DOS error code of the start, 0 on success.
[[nodiscard]] uint8_t dos_execute(text_view program, text_view tail, uint16_t& return_word);

// Marks a buffer lent to the programs dos_execute starts: one that holds
// nothing between two uses (it is written out before a command runs, or made
// again after one), so that KOZ.COM can give its memory to the command.
// The host lends nothing.
#ifdef KOZ_PLATFORM_HOST
#define DOS_LENT_TO_COMMANDS
#else
#define DOS_LENT_TO_COMMANDS [[gnu::section(".transient")]]
#endif
// How many times dos_execute has lent that memory so far: a buffer made for
// an earlier count holds nothing of use.
uint16_t dos_memory_lendings();

// Exit procedures: install returns the one installed before, which the new
// one must re-install when it runs, so that the chain goes on.
using exit_procedure = void (*)();
exit_procedure dos_install_exit_procedure(exit_procedure procedure);
// Runs the exit procedures, then ends the process with the code (INT 21h 4Ch).
[[noreturn]] void dos_terminate(uint8_t code);

// --- Memory ------------------------------------------------------------------

// Heap for the switch parser's texts: a block of size bytes, or null.
void* dos_allocate(uint16_t size);
void dos_release(void* block);

// The longest text that names a file which the platform's services take:
// 79 characters on DOS (the longest DOS path and name), 255 on the host (the
// longest path of the mapping). A name the program builds (the log's, the
// second-level filespec) is cut to it, as DOS has always cut it; a host path
// is never cut short of it, so that it names the file meant.
extern const uint8_t dos_path_limit;

// The longest line of a hit, which is written, placed in the caller's
// variable and handed to a command: 127 characters on DOS, whose paths hold
// at most 64 (and the command tail 127); 255 on the host, where a path may
// take the whole of a text, as the other texts that hold a path do.
#ifdef KOZ_PLATFORM_HOST
constexpr uint8_t dos_hit_line_limit = 255;
#else
constexpr uint8_t dos_hit_line_limit = 127;
#endif
// Whether a hit that cannot be reported whole is left out: one whose line
// would be cut, or whose path passes dos_path_limit. On the host, where such
// paths are found, a cut line may name another file, one that exists (a
// command handed it could remove that file), so the hit gets no line and a
// warning instead. On DOS no path comes near the limits, and a custom
// template longer than its line is cut as it always has been.
#ifdef KOZ_PLATFORM_HOST
constexpr bool dos_leaves_out_cut_hits = true;
#else
constexpr bool dos_leaves_out_cut_hits = false;
#endif

// The line end of text written to standard output and the screen on this
// platform (CR LF on DOS, LF on the host). The log file always uses CR LF.
extern const text_view dos_line_end;

// Runs the installed exit procedures in chain order; each platform's
// dos_terminate calls it first.
void dos_run_exit_procedures();
