// Host directories read once into listings of DOS names (dircache.cpp keeps
// them), and entries looked up in a listing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/host/host.h"

// The kind the directory reports; an entry of unknown kind is asked for its status.
static host_kind kind_of(int directory_fd, const char* name, unsigned char type)
{
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(directory_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return kind_other;
        if (S_ISDIR(st.st_mode)) return kind_directory;
        if (S_ISREG(st.st_mode)) return kind_regular;
        if (S_ISLNK(st.st_mode)) return kind_link;
        return kind_other;
    }
    switch (type) {
    case DT_DIR:
        return kind_directory;
    case DT_REG:
        return kind_regular;
    case DT_LNK:
        return kind_link;
    default:
        return kind_other;
    }
}

namespace {
// The record getdents64 fills, one after the other in its buffer.
struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// What a directory read is collected in; kept from one read to the next so
// that a walk does not allocate them again for every directory.
alignas(8) char directory_buffer[32768];
std::vector<std::string> read_names;
std::vector<host_kind> read_kinds;
std::vector<std::string> read_dos_names;
struct keyed {
    name_key key;
    size_t index;
};
std::vector<keyed> order;
}  // namespace

uint8_t read_listing(const std::string& host_dir, std::shared_ptr<const host_listing>& out, int& directory_fd,
                     int at_directory, const char* at_name)
{
    // The directory is read straight through getdents64: no status call and
    // no stream of its own, as a walk reads thousands of them.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int fd = at_directory >= 0 ? openat(at_directory, at_name, flags) : open(host_dir.c_str(), flags);
    if (fd < 0) {
        const uint8_t e = error_code_of_errno(errno);
        return e == dos_error_file_not_found ? dos_error_path_not_found : e;
    }
    read_names.clear();
    read_kinds.clear();
    const bool hides_mounts = host_hides_mounts_in(host_dir);
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, directory_buffer, sizeof directory_buffer);
        if (got <= 0) break;  // an error part way gives what was read, as readdir did
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const linux_dirent64*>(directory_buffer + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (hides_mounts && host_hidden_mount(host_dir, name)) continue;
            read_names.emplace_back(name);
            read_kinds.push_back(kind_of(fd, name, e->d_type));
        }
    }
    directory_fd = fd;

    const bool names_clash = short_names_for(read_names, read_dos_names);
    std::vector<std::string>& dos = read_dos_names;
    // DOS names are unique within a directory, so one sort by kind and name
    // gives the order; it sorts keys, and the entries are moved once.
    order.clear();
    size_t directories = 0;
    for (size_t i = 0; i < read_names.size(); ++i) {
        if (dos[i].empty()) continue;
        const bool is_directory = read_kinds[i] == kind_directory;
        if (is_directory) ++directories;
        order.push_back({key_of_name(dos[i], is_directory ? 0 : 1), i});
    }
    std::sort(order.begin(), order.end(), [](const keyed& a, const keyed& b) { return a.key < b.key; });
    auto listing = std::make_shared<host_listing>();
    listing->host_dir = host_dir;
    listing->entries.reserve(order.size());
    for (const keyed& k : order)
        listing->entries.push_back(host_entry{std::move(read_names[k.index]), std::move(dos[k.index]), read_kinds[k.index]});
    listing->directory_count = directories;
    listing->names_clash = names_clash;
    out = std::move(listing);
    return dos_ok;
}

const host_entry* find_dos_name(const host_listing& listing, std::string_view dos_name)
{
    const auto below = [](const host_entry& e, std::string_view name) { return std::string_view(e.dos_name) < name; };
    const auto begin = listing.entries.begin();
    const auto split = begin + static_cast<std::ptrdiff_t>(listing.directory_count);
    for (const auto& [from, to] : {std::pair(begin, split), std::pair(split, listing.entries.end())}) {
        const auto it = std::lower_bound(from, to, dos_name, below);
        if (it != to && it->dos_name == dos_name) return &*it;
    }
    return nullptr;
}

static bool same_without_case(const std::string& host_name, std::string_view given)
{
    if (host_name.size() != given.size()) return false;
    for (size_t i = 0; i < given.size(); ++i) {
        char a = host_name[i], b = given[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

static bool has_high_byte(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// True when a host name with a character of 128 or more, read in the code
// page (code_page_characters), is the component given without regard to case
// (a to z): a long UTF-8 name typed by the user reaches the layer so
// (dos_read_typed_name).
static bool same_in_code_page(const std::string& host_name, std::string_view given, std::string& form)
{
    return has_high_byte(host_name) && code_page_characters(host_name, form) && same_without_case(form, given);
}

const host_entry* find_component(const host_listing& listing, std::string_view given)
{
    // The DOS name first, which is what a walk gives back: it is the entry
    // unless another entry's host name is the component byte for byte, and
    // such an entry would have the same short_name_form (a clash).
    // A device name names the device, never a host entry (which has an
    // alias); it has no short_name_form. A name with a dot but no extension is
    // the name without it, as on DOS ("MAKEFILE." is MAKEFILE), once no host
    // name is the component itself.
    char form[12];
    size_t form_length = short_name_form(given, form);
    if (form_length == 0 && is_dos_device_name(given)) return nullptr;
    const bool dot_dropped = form_length == 0 && given.size() > 1 && given.back() == '.';
    if (dot_dropped) form_length = short_name_form(given.substr(0, given.size() - 1), form);
    const host_entry* by_dos_name = form_length ? find_dos_name(listing, std::string_view(form, form_length)) : nullptr;
    if (by_dos_name && ((!listing.names_clash && !dot_dropped) || by_dos_name->host_name == given)) return by_dos_name;
    const host_entry* folded = nullptr;
    const bool given_high = !by_dos_name && has_high_byte(given);
    std::string reading;  // a host name read in the code page
    for (const host_entry& e : listing.entries) {
        if (e.host_name == given) return &e;
        if (!by_dos_name &&
            (same_without_case(e.host_name, given) || (given_high && same_in_code_page(e.host_name, given, reading))) &&
            (!folded || e.host_name < folded->host_name))
            folded = &e;
    }
    return by_dos_name ? by_dos_name : folded;
}
