// Files by DOS name over host files; handles are host file descriptors, 0, 1
// and 2 being the standard ones.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "dos/host/dircache.h"
#include "dos/host/faults.h"
#include "dos/host/host.h"

extern const text_view dos_line_end = "\n"_v;
extern const uint8_t dos_path_limit = 255;

// What a handle opened for reading is, as its open learned it, so that
// asking whether it is a device costs no status call. Devices read as empty:
// their bytes are no file's contents and may never end (a scan must not hang
// on them or disturb them).
enum handle_kind : uint8_t { handle_unknown, handle_file, handle_device };
static std::vector<uint8_t> handle_kinds;

static void set_handle_kind(int fd, handle_kind kind)
{
    if (fd < 0) return;
    if (static_cast<size_t>(fd) >= handle_kinds.size()) {
        if (kind == handle_unknown) return;
        handle_kinds.resize(static_cast<size_t>(fd) + 1, handle_unknown);
    }
    handle_kinds[static_cast<size_t>(fd)] = kind;
}

static handle_kind kind_of(uint16_t handle)
{
    return handle < handle_kinds.size() ? static_cast<handle_kind>(handle_kinds[handle]) : handle_unknown;
}

// Where a DOS file name leads: the host directory that holds it and, when it
// is there, the entry; otherwise the last component as given.
struct file_target {
    std::string host_dir;
    const host_entry* entry;  // null when no entry has the name
    std::shared_ptr<const host_listing> holder;
    std::string given;  // the last component as given, neither cut nor upper-cased
};

static bool is_path_separator(char c) { return c == '\\' || c == '/'; }

static uint8_t find_target(text_view name, file_target& t)
{
    parsed_path path;
    uint8_t error = parse_dos_path(name, path);
    if (error != dos_ok) return error;
    if (path.parts.empty() || path.ends_in_separator || !path.ends_in_name) return dos_error_path_not_found;
    error = resolve_directory(path, path.parts.size() - 1, t.host_dir);
    if (error != dos_ok) return error;
    t.given = path.parts.back();
    t.entry = look_up_component(t.host_dir, t.given, t.holder);
    if (!t.entry) {
        // The directory itself may be what is missing.
        struct stat st;
        if (stat(t.host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos_error_path_not_found;
    }
    return dos_ok;
}

// The device a DOS file name names, as DOS finds it: the last component's
// base is a device name, in a directory that is there ("C:\DIR\NUL" only when
// DIR is).
enum dos_device : uint8_t { no_device, device_null, device_console, device_other };

static uint8_t device_named(text_view name, dos_device& device)
{
    device = no_device;
    uint16_t cut = name.length;
    while (cut > 0 && !is_path_separator(name.chars[cut - 1]) && !(cut == 2 && name.chars[1] == ':')) --cut;
    const std::string_view last(name.chars + cut, name.length - cut);
    if (!is_dos_device_name(last)) return dos_ok;
    parsed_path path;
    uint8_t error = parse_dos_path(name, path);
    if (error != dos_ok) return error;
    if (path.parts.empty() || !path.ends_in_name) return dos_error_path_not_found;
    std::string host_dir;
    error = resolve_directory(path, path.parts.size() - 1, host_dir);
    if (error != dos_ok) return error;
    char base[4] = {};
    for (size_t i = 0; i < 3 && i < last.size(); ++i)
        base[i] = (last[i] >= 'a' && last[i] <= 'z') ? static_cast<char>(last[i] - 32) : last[i];
    const bool whole = last.size() == 3 || last[3] == '.';
    device = !whole                             ? device_other
             : __builtin_memcmp(base, "NUL", 3) == 0 ? device_null
             : __builtin_memcmp(base, "CON", 3) == 0 ? device_console
                                                     : device_other;
    return dos_ok;
}

// Opens an entry of a kept listing of host_dir: relative to its directory
// when that is held open (directory_fd not -1), else by its whole host path.
static int open_entry(const std::string& host_dir, int directory_fd, const host_entry& entry, int flags)
{
    if (directory_fd >= 0) return openat(directory_fd, entry.host_name.c_str(), flags);
    return open(host_join(host_dir, entry.host_name).c_str(), flags);
}

static int last_file_errno;  // of the last failed dos_open_read or dos_read, 0 for none

void dos_describe_file_failure(text_view name, uint8_t error, text_ref out)
{
    std::string path;
    if (host_path_of(name, path) != dos_ok) path.assign(name.chars, name.length);
    std::string line = path + ": ";
    if (last_file_errno != 0)
        line += std::strerror(last_file_errno);
    else
        line += "DOS error " + std::to_string(error);
    out.assign(text_view(line.data(), static_cast<uint16_t>(line.size() < 255 ? line.size() : 255)));
}

// The DOS error of a failed call, its errno kept for dos_describe_file_failure.
static uint8_t file_failure(int host_errno)
{
    last_file_errno = host_errno;
    return error_code_of_errno(host_errno);
}

uint8_t dos_open_read(text_view name, uint16_t& handle)
{
    last_file_errno = 0;
    handle = 0;
    if (uint8_t fault; fault_fires(fault_open, fault)) return fault;
    // The entry just delivered (the walk opens each file it scans) costs one
    // comparison and no path; any other name is resolved from its drive.
    delivered_place place;
    const host_entry* entry = nullptr;
    const std::string* host_dir = nullptr;
    int directory_fd = -1;
    file_target t;
    const bool delivered = delivered_entry(name, place);
    dos_device device = no_device;
    if (!delivered) {
        const uint8_t error = device_named(name, device);
        if (error != dos_ok) return error;
    }
    if (device != no_device) {
        // A device holds no file's contents: it reads as empty, as the null
        // device does (the console's keys are no file either).
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return error_code_of_errno(errno);
        set_handle_kind(fd, handle_device);
        handle = static_cast<uint16_t>(fd);
        return dos_ok;
    }
    if (delivered) {
        entry = place.entry;
        host_dir = &place.listing->host_dir;
        directory_fd = place.directory_fd;
    } else {
        const uint8_t error = find_target(name, t);
        if (error != dos_ok) return error;
        if (!t.entry) return dos_error_file_not_found;
        entry = t.entry;
        host_dir = &t.host_dir;
        directory_fd = t.holder ? enumeration_directory_fd(*t.holder) : -1;
    }
    // Opened without waiting, so that a FIFO without a writer does not hold
    // the run; a regular file reads the same either way.
    const int fd = open_entry(*host_dir, directory_fd, *entry, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return file_failure(errno);
    if (entry->kind == kind_regular) {
        // The directory said what it is: a contents scan over a tree of files
        // costs no status call per file.
        set_handle_kind(fd, handle_file);
        handle = static_cast<uint16_t>(fd);
        return dos_ok;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        return error_code_of_errno(e);
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        last_file_errno = EISDIR;
        return dos_error_access_denied;
    }
    set_handle_kind(fd, S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? handle_device : handle_file);
    handle = static_cast<uint16_t>(fd);
    return dos_ok;
}

// The handles whose holes are passed over (dos_pass_holes), and whether the
// last read of each gave zero bytes only, as a hole does.
enum hole_state : uint8_t { holes_read, holes_passed, holes_passed_after_zeros };
static std::vector<uint8_t> hole_states;
// Zero bytes kept on either side of what a pass leaves out: more than the
// longest text a scan seeks (127), and a whole read, so reads stay aligned.
constexpr off_t hole_margin = 4096;

static void set_hole_state(uint16_t handle, hole_state state)
{
    if (handle >= hole_states.size()) {
        if (state == holes_read) return;
        hole_states.resize(static_cast<size_t>(handle) + 1, holes_read);
    }
    hole_states[handle] = state;
}

static hole_state hole_state_of(uint16_t handle)
{
    return handle < hole_states.size() ? static_cast<hole_state>(hole_states[handle]) : holes_read;
}

void dos_pass_holes(uint16_t handle)
{
    if (kind_of(handle) == handle_file) set_hole_state(handle, holes_passed);
}

static bool all_zero(const void* bytes, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    return n > 0 && p[0] == 0 && __builtin_memcmp(p, p + 1, n - 1) == 0;
}

// After a read of zero bytes only, the next one may stand in a hole: from
// there to the next data (SEEK_DATA), all but hole_margin bytes are left
// out, and a hole that ends the file ends it here (false: at its end). The
// read before left hole_margin zero bytes in front of the place.
static bool pass_hole(uint16_t handle)
{
    const off_t at = lseek(handle, 0, SEEK_CUR);
    if (at < 0) return true;
    const off_t data = lseek(handle, at, SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return false;
        lseek(handle, at, SEEK_SET);
        return true;
    }
    lseek(handle, data - hole_margin > at ? data - hole_margin : at, SEEK_SET);
    return true;
}

uint8_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got)
{
    got = 0;
    last_file_errno = 0;
    if (uint8_t fault; fault_fires(fault_read, fault)) return fault;
    if (kind_of(handle) == handle_device) return dos_ok;
    const hole_state holes = hole_state_of(handle);
    if (holes == holes_passed_after_zeros && count >= hole_margin && !pass_hole(handle)) return dos_ok;
    for (;;) {
        const ssize_t n = read(handle, buffer, count);
        if (n >= 0) {
            got = static_cast<uint16_t>(n);
            if (holes != holes_read)
                set_hole_state(handle, n >= hole_margin && all_zero(buffer, static_cast<size_t>(n))
                                           ? holes_passed_after_zeros
                                           : holes_passed);
            return dos_ok;
        }
        if (errno == EINTR) continue;
        // Nothing there yet (a FIFO, a terminal): the end of the file.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return dos_ok;
        return file_failure(errno);
    }
}

// True for a character DOS accepts in a file name it creates.
static bool is_dos_name_char(unsigned char c)
{
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

// A new host entry is made under the name as given, which need not be 8.3
// (a later run finds it by that host name): DOS's characters and dots, not
// beginning with a dot.
static bool is_creatable_name(const std::string& name)
{
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
        if (c != '.' && !is_dos_name_char(static_cast<unsigned char>(c))) return false;
    return true;
}

// The screen, for a file created as CON: standard error, where the console
// writes.
static int open_screen() { return fcntl(handle_standard_error, F_DUPFD_CLOEXEC, 3); }

uint8_t dos_create(text_view name, uint16_t& handle)
{
    handle = 0;
    if (uint8_t fault; fault_fires(fault_log_create, fault)) return fault;
    dos_device device;
    uint8_t error = device_named(name, device);
    if (error != dos_ok) return error;
    if (device != no_device) {
        // NUL and CON are what DOS makes of them; no other device is there to
        // write to, and no host file is made under a device name.
        if (device == device_other) return dos_error_access_denied;
        const int fd = device == device_null ? open("/dev/null", O_WRONLY | O_CLOEXEC) : open_screen();
        if (fd < 0) return error_code_of_errno(errno);
        set_handle_kind(fd, handle_unknown);
        handle = static_cast<uint16_t>(fd);
        return dos_ok;
    }
    file_target t;
    error = find_target(name, t);
    if (error != dos_ok) return error;
    // Opened without waiting, so that a FIFO without a reader is refused
    // rather than holding the run.
    constexpr int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd;
    if (t.entry) {
        // Opened first and emptied only once its own status says it is not
        // read-only: root may open any file for writing.
        fd = open(host_join(t.host_dir, t.entry->host_name).c_str(), flags, 0666);
        if (fd < 0) return error_code_of_errno(errno);
        struct stat st;
        if (fstat(fd, &st) != 0)
            error = error_code_of_errno(errno);
        else if (host_read_only(st.st_mode))
            error = dos_error_access_denied;
        else if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
            error = error_code_of_errno(errno);
        if (error != dos_ok) {
            close(fd);
            return error;
        }
    } else {
        // A new host entry takes the name as given; it must not replace a
        // host entry that merely lacks a DOS name of that spelling.
        if (!is_creatable_name(t.given)) return dos_error_path_not_found;
        fd = open(host_join(t.host_dir, t.given).c_str(), flags | O_EXCL, 0666);
        // Made or not, the directory is not as kept: it has a new entry, or
        // one the kept listing did not know took the name.
        directories_changed(t.host_dir);
    }
    if (fd < 0) return error_code_of_errno(errno);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    set_handle_kind(fd, handle_unknown);
    handle = static_cast<uint16_t>(fd);
    return dos_ok;
}

bool host_read_only(uint32_t mode) { return !(mode & S_IWUSR); }

void host_undo_failed_write(uint16_t handle, uint32_t written)
{
    struct stat st;
    if (written == 0 || fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const off_t at = lseek(handle, 0, SEEK_CUR);
    if (at < static_cast<off_t>(written)) return;
    if (ftruncate(handle, at - static_cast<off_t>(written)) == 0) lseek(handle, at - static_cast<off_t>(written), SEEK_SET);
}

uint8_t dos_write(uint16_t handle, const void* bytes, uint16_t count)
{
    if (uint8_t fault; fault_fires(write_fault_service(handle), fault))
        return fault_failed_write(handle, bytes, count, fault);
    const char* p = static_cast<const char*>(bytes);
    uint16_t left = count;
    while (left > 0) {
        const ssize_t n = write(handle, p, left);
        if (n > 0) {
            p += n;
            left = static_cast<uint16_t>(left - n);
            continue;
        }
        if (n == 0) {
            host_undo_failed_write(handle, static_cast<uint32_t>(count - left));
            return dos_error_disk_full;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A standard stream left non-blocking by another program.
            pollfd w{handle, POLLOUT, 0};
            poll(&w, 1, -1);
            continue;
        }
        // The reader of standard output has gone (koz ... | head -1): the
        // core ends the run.
        if (errno == EPIPE && handle == handle_standard_output) return dos_error_broken_pipe;
        const uint8_t e = error_code_of_errno(errno);
        host_undo_failed_write(handle, static_cast<uint32_t>(count - left));
        return e == dos_error_read_fault ? dos_error_write_fault : e;
    }
    return dos_ok;
}

uint8_t dos_close(uint16_t handle)
{
    set_handle_kind(handle, handle_unknown);
    set_hole_state(handle, holes_read);
    // Linux releases the descriptor even when close is interrupted.
    if (close(handle) != 0 && errno != EINTR) return error_code_of_errno(errno);
    return dos_ok;
}

uint8_t dos_open_program_file(uint16_t& handle)
{
    handle = 0;
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error_code_of_errno(errno);
    set_handle_kind(fd, handle_file);
    handle = static_cast<uint16_t>(fd);
    return dos_ok;
}

uint16_t dos_device_info(uint16_t handle)
{
    // A file or device opened for reading: its open said which.
    const handle_kind kind = kind_of(handle);
    if (kind == handle_file) return 0;
    if (kind == handle_device) return device_info_is_device;
    struct stat st;
    if (fstat(handle, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
    if (handle == handle_standard_output && isatty(handle)) return 0x80 | 0x02;
    if (handle == handle_standard_input && isatty(handle)) return 0x80 | 0x01;
    return 0x80;
}

uint8_t host_path_of(text_view name, std::string& host_path)
{
    host_path.clear();
    parsed_path path;
    uint8_t error = parse_dos_path(name, path);
    if (error != dos_ok) return error;
    if (path.parts.empty() || path.ends_in_separator || !path.ends_in_name)
        return resolve_directory(path, path.parts.size(), host_path);
    file_target t;
    error = find_target(name, t);
    if (error != dos_ok) return error;
    // A name that is not there is the one a file created under it would get.
    host_path = host_join(t.host_dir, t.entry ? t.entry->host_name : t.given);
    return dos_ok;
}
