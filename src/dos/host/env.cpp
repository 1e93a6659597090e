// The command tail, the program's own environment, and the caller's
// environment block, which on the host is the file KOZ_ENV_BLOCK names, in the
// DOS format: NAME=value NUL ... NUL NUL, free space up to the file's size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos/host/dircache.h"
#include "dos/host/faults.h"
#include "dos/host/host.h"
#ifdef KOZ_TEST_HOOKS
#include "dos/host/host_test_hooks.h"
#endif

// --- The command tail ----------------------------------------------------------

static command_tail_text host_command_tail;

bool host_build_command_tail(int argc, const char* const* argv, command_tail_text& tail)
{
    tail.clear();
    size_t length = 0;
    for (int i = 1; i < argc; ++i) {
        for (const char* p = argv[i]; *p; ++p) ++length;
        ++length;  // the blank in front
    }
    if (length > 127) return false;
    for (int i = 1; i < argc; ++i) {
        tail.append_char(' ');
        for (const char* p = argv[i]; *p; ++p) tail.append_char(*p);
    }
    return true;
}

void host_set_command_tail(const command_tail_text& tail) { host_command_tail = tail; }

void dos_command_tail(command_tail_text& tail) { tail = host_command_tail; }

void dos_read_typed_name(text_ref t)
{
    const std::string_view typed(t.chars, *t.length);
    bool high = false;
    for (const char c : typed) high |= static_cast<unsigned char>(c) >= 0x80;
    std::string form;
    if (!high || !code_page_characters(typed, form)) return;
    t.assign(text_view(form.data(), static_cast<uint16_t>(form.size())));
}

// --- The program's own environment ------------------------------------------------

bool dos_own_variable(text_view name, text<255>& value)
{
    value.clear();
    const std::string n(name.chars, name.length);
    if (n.empty() || n.find('=') != std::string::npos || n.find('\0') != std::string::npos) return false;
    const char* v = getenv(n.c_str());
    if (!v) return false;
    size_t length = 0;
    while (v[length] && length < 255) ++length;
    value.assign(text_view(v, static_cast<uint16_t>(length)));
    return true;
}

// --- The caller's block ---------------------------------------------------------------

namespace {
constexpr uint16_t block_file_segment = 1;
constexpr size_t largest_block = 32768;

// The block file's image, read when the block is located.
struct block_file {
    std::string path;  // symbolic links resolved, so that the rename replaces the file itself
    mode_t mode;       // the permission bits and the owner, which the new file keeps
    uid_t owner;
    gid_t group;
    std::vector<uint8_t> image;      // what the pokes change
    std::vector<uint8_t> committed;  // what the file holds: as read, then as last written back
};
block_file file_block;

#ifdef KOZ_TEST_HOOKS
// Images that tests register; segment 2 selects the first.
struct attached_image {
    uint8_t* bytes;
    uint16_t size;
};
std::vector<attached_image> attached;
#endif

// The bytes a segment selects, or null.
uint8_t* image_of(const parent_environment& env, uint16_t& size)
{
    size = 0;
    if (env.env_segment == block_file_segment) {
        if (file_block.image.empty()) return nullptr;
        size = static_cast<uint16_t>(file_block.image.size());
        return file_block.image.data();
    }
#ifdef KOZ_TEST_HOOKS
    const size_t k = static_cast<size_t>(env.env_segment) - 2;
    if (env.env_segment < 2 || k >= attached.size()) return nullptr;
    size = attached[k].size;
    return attached[k].bytes;
#else
    return nullptr;
#endif
}

bool read_whole(int fd, std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

bool write_whole(int fd, const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

#ifdef KOZ_TEST_HOOKS
parent_environment host_env_attach_image(uint8_t* bytes, uint16_t size)
{
    attached.push_back(attached_image{bytes, size});
    return parent_environment{static_cast<uint16_t>(attached.size() + 1), size};
}
#endif

void dos_locate_parent_environment(parent_environment& env)
{
    env = parent_environment{0, 0};
    file_block = block_file{};
    const char* name = getenv("KOZ_ENV_BLOCK");
    if (!name || !*name) return;
    char* real = realpath(name, nullptr);
    if (!real) return;
    std::string path(real);
    free(real);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    std::vector<uint8_t> image;
    bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                  static_cast<size_t>(st.st_size) <= largest_block;
    if (usable) {
        image.resize(static_cast<size_t>(st.st_size));
        usable = read_whole(fd, image);
    }
    close(fd);
    if (!usable) return;
    file_block.path = path;
    file_block.mode = st.st_mode & 07777;
    file_block.owner = st.st_uid;
    file_block.group = st.st_gid;
    file_block.image = std::move(image);
    file_block.committed = file_block.image;
    env = parent_environment{block_file_segment, static_cast<uint16_t>(file_block.image.size())};
}

uint8_t dos_env_peek(const parent_environment& env, uint16_t offset)
{
    uint16_t size;
    const uint8_t* bytes = image_of(env, size);
    return (bytes && offset < size && offset < env.env_size) ? bytes[offset] : 0;
}

void dos_env_poke(const parent_environment& env, uint16_t offset, uint8_t value)
{
    uint16_t size;
    uint8_t* bytes = image_of(env, size);
    if (bytes && offset < size && offset < env.env_size) bytes[offset] = value;
}

namespace {
// Replaces the block file by the image; a DOS error when it stays as it was.
uint8_t write_back_block()
{
    // A block that is read-only, as it was located or as it is now, is not
    // replaced, whoever runs the program; nor is one this user may not
    // write, which the rename alone would not refuse.
    struct stat now;
    if (stat(file_block.path.c_str(), &now) != 0 || host_read_only(file_block.mode) || host_read_only(now.st_mode) ||
        faccessat(AT_FDCWD, file_block.path.c_str(), W_OK, AT_EACCESS) != 0)
        return dos_error_access_denied;
    // A new file beside the old one, complete and on disk before it takes the
    // old one's name: the caller sees the old block or the new one, never a
    // part of either.
    std::string temporary = file_block.path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return error_code_of_errno(errno);
    uint8_t code = dos_ok;
    // The owner first: a change of owner clears the set-user-ID bits that
    // the mode may then give back. A block whose owner cannot be kept (it is
    // another user's) is not replaced.
    struct stat made;
    bool written = !fault_fires(fault_env_commit, code) && write_whole(fd, file_block.image) && fstat(fd, &made) == 0;
    if (written && (made.st_uid != file_block.owner || made.st_gid != file_block.group) &&
        fchown(fd, file_block.owner, file_block.group) != 0) {
        written = false;
        errno = EACCES;
    }
    written = written && fchmod(fd, file_block.mode) == 0 && fsync(fd) == 0;
    int e = errno;
    if (close(fd) != 0 && written) {
        written = false;
        e = errno;
    }
    if (written && rename(temporary.c_str(), file_block.path.c_str()) != 0) {
        written = false;
        e = errno;
    }
    // The block's directory held the new file for a while, and the block is
    // now that file (or, should the new one be removed below, as it was).
    const size_t slash = file_block.path.rfind('/');
    const std::string block_dir = slash == 0 ? std::string("/") : file_block.path.substr(0, slash);
    if (!written) {
        unlink(temporary.c_str());
        directories_changed(block_dir);
        if (code != dos_ok) return code;
        code = error_code_of_errno(e);
        return code == dos_error_read_fault ? dos_error_write_fault : code;
    }
    directories_changed(block_dir);
    return dos_ok;
}
}  // namespace

uint8_t dos_env_commit(const parent_environment& env)
{
    if (env.env_segment != block_file_segment || file_block.image.empty()) return dos_ok;
    // A change the file did not take is taken back in the image too, so that
    // the next change written back does not carry it after all.
    const uint8_t code = write_back_block();
    if (code == dos_ok)
        file_block.committed = file_block.image;
    else
        file_block.image = file_block.committed;
    return code;
}
