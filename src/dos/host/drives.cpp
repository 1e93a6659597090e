// Drives over host directories: the map read from KOZ_DRIVE_A to KOZ_DRIVE_Z,
// the current drive and directory taken from the working directory, and DOS
// paths taken apart (dircache.cpp resolves them to host directories).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "dos/host/dircache.h"
#include "dos/host/host.h"
#ifdef KOZ_TEST_HOOKS
#include "dos/host/host_test_hooks.h"
#endif

// Turns the environment and the working directory into one drive map, host_config, and takes DOS
// paths apart against it. host_load_configuration fills the map and places the process on it, and
// host_ensure_configuration does so on first use for the queries and for parse_dos_path. Parsing
// touches no host directory: it checks the drive and yields component names, which
// resolve_directory later looks up in listings. Host directories are compared as plain text
// throughout, so roots and joined paths must keep one spelling, with no trailing slash except for
// "/" itself.
host_configuration host_config;

// Adds a slash only when host_dir does not end in one: "/" and "usr" give "/usr", not "//usr". The
// caches and the hidden mounts compare such texts exactly, so a second spelling of one directory
// would not match.
std::string host_join(const std::string& host_dir, const std::string& host_name)
{
    if (!host_dir.empty() && host_dir.back() == '/') return host_dir + host_name;
    return host_dir + "/" + host_name;
}

// The host directory a drive variable names, symbolic links resolved where it
// exists, without a trailing slash (the host root excepted).
static std::string canonical_root(const char* value)
{
    std::string root;
    // With a null buffer realpath allocates the result, which must be freed here. It fails for a
    // root that does not exist; the text is then kept as given, so that the drive stays mapped and
    // missing_drive_roots can report it.
    if (char* real = realpath(value, nullptr)) {
        root = real;
        free(real);
    } else {
        root = value;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

static bool working_directory(std::string& out)
{
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means only that the path did not fit, so the buffer doubles and the call is repeated;
    // another error, such as a removed working directory, ends the attempt.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
    return true;
}

// True when dir is root or lies below it.
static bool lies_on(const std::string& dir, const std::string& root)
{
    // The host root ends in its own slash, so the boundary test below would look at the first
    // letter of a name and refuse it.
    if (root == "/") return true;
    // The character after the root must be a slash: "/srv/dosbox" begins with "/srv/dos" but does
    // not lie on it.
    return dir.compare(0, root.size(), root) == 0 && (dir.size() == root.size() || dir[root.size()] == '/');
}

// A working directory without a DOS path: the process stands on no drive, so
// only a path with a drive names anything; the first mapped drive from C on
// (else from A) is the current one, at its root, for the services that must
// name one.
static void place_outside_every_drive(const std::string& why)
{
    host_config.working_directory_on_drive = false;
    host_config.working_directory_problem = why;
    // The caller may have named some leading components before it met one it could not name; a
    // partial path must not remain as the current directory.
    host_config.current_parts.clear();
    host_config.current_drive = 2;
    for (uint8_t k = 0; k < host_drive_count; ++k) {
        // Runs through C to Z, then A and B: k = 0 gives 2 (C), k = 23 gives 25 (Z), k = 24 gives
        // 0 (A). With no drive mapped, C set above stays.
        const uint8_t d = static_cast<uint8_t>((k + 2) % host_drive_count);
        if (host_config.drive_root[d].empty()) continue;
        host_config.current_drive = d;
        break;
    }
}

bool host_load_configuration(std::string& problem)
{
    forget_all_searches();
    host_config.working_directory_on_drive = false;
    // The places resolved last include the old root of their drive, and resolve_directory reuses
    // it while the drive number is the same. Without this a new map would still lead to the old
    // directories.
    directories_changed(any_directory);
    // Set before the rest is done, so host_ensure_configuration returns at once from here on, and
    // a load that fails is not tried again at each query.
    host_config.loaded = true;
    host_config.current_parts.clear();
    bool any_mapped = false;
    for (uint8_t d = 0; d < host_drive_count; ++d) {
        const std::string name = std::string("KOZ_DRIVE_") + static_cast<char>('A' + d);
        const char* value = getenv(name.c_str());
        host_config.drive_root[d] = (value && *value) ? canonical_root(value) : std::string();
        if (!host_config.drive_root[d].empty()) any_mapped = true;
    }
    host_config.hidden_mounts.clear();
    if (!any_mapped) {
        host_config.drive_root[2] = "/";
        std::string mountinfo;
        if (FILE* f = fopen("/proc/self/mountinfo", "re")) {
            char chunk[4096];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) mountinfo.append(chunk, n);
            fclose(f);
        }
        // Filled only for the default map. If mountinfo cannot be opened the text is empty and no
        // mount is hidden.
        host_config.hidden_mounts = pseudo_mounts_of(mountinfo);
    }

    std::string cwd;
    if (!working_directory(cwd)) {
        problem = "the working directory cannot be read";
        return false;
    }
    host_config.working_directory_on_drive = true;
    host_config.working_directory_problem.clear();
    int best = -1;
    for (uint8_t d = 0; d < host_drive_count; ++d) {
        const std::string& root = host_config.drive_root[d];
        if (root.empty() || !lies_on(cwd, root)) continue;
        // The longest root wins, so nested drives give the shortest DOS path: with C: as "/" and
        // D: as "/srv/dos", "/srv/dos/games" becomes D:\GAMES. Of two drives with the same root
        // the lower letter is kept.
        if (best < 0 || root.size() > host_config.drive_root[best].size()) best = d;
    }
    if (best < 0) {
        place_outside_every_drive("the working directory " + cwd + " lies on no drive (KOZ_DRIVE_A to KOZ_DRIVE_Z map drives)");
        return true;
    }
    host_config.current_drive = static_cast<uint8_t>(best);

    // The rest of the working directory, one host name at a time, in DOS names.
    std::string host_dir = host_config.drive_root[best];
    // The first character after the root and its slash: 1 for "/", 5 for "/srv". When the working
    // directory is the root itself, this lies past its end, the loop does not run and
    // current_parts stays empty.
    size_t at = host_dir == "/" ? 1 : host_dir.size() + 1;
    uint16_t dos_length = 3;
    while (at < cwd.size()) {
        size_t end = cwd.find('/', at);
        if (end == std::string::npos) end = cwd.size();
        const std::string host_name = cwd.substr(at, end - at);
        at = end + 1;
        if (host_name.empty()) continue;
        std::shared_ptr<const host_listing> listing;
        const host_entry* found = nullptr;
        // The host name is compared exactly, case included, because it comes from the system; the
        // listing supplies the DOS name that goes with it. A directory that cannot be read leaves
        // found null, as a missing entry does.
        if (cached_listing(host_dir, false, listing) == dos_ok)
            for (const host_entry& e : listing->entries)
                if (e.host_name == host_name) found = &e;
        if (!found) {
            place_outside_every_drive("the working directory " + cwd + " cannot be named as a DOS path");
            return true;
        }
        host_config.current_parts.push_back(found->dos_name);
        dos_length = static_cast<uint16_t>(dos_length + found->dos_name.size() + 1);
        host_dir = host_join(host_dir, host_name);
    }
    if (dos_length > 255)
        place_outside_every_drive("the working directory " + cwd + " is too deep for a DOS path of 255 characters");
    return true;
}

std::vector<std::string> missing_drive_roots()
{
    host_ensure_configuration();
    std::vector<std::string> missing;
    for (uint8_t d = 0; d < host_drive_count; ++d) {
        const std::string& root = host_config.drive_root[d];
        struct stat st;
        // stat follows symbolic links, so a link to a directory counts as one, while a root that
        // names a plain file is reported like one that is missing.
        if (root.empty() || (stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) continue;
        missing.push_back(std::string("KOZ_DRIVE_") + static_cast<char>('A' + d) + "=" + root);
    }
    return missing;
}

// A field of mountinfo with its octal escapes (\040 for a blank) undone.
static std::string unescaped_field(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte: \040 gives 4 * 8 = 32, a
        // blank, and \377 gives 255. A backslash without three such digits after it is copied as
        // it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Each mount point is split into parent and name, the form in which entries are tested: "/proc"
// gives "/" and "proc", "/sys/kernel/debug" gives "/sys/kernel" and "debug". Lines that are too
// short or lack the type are skipped.
std::vector<std::pair<std::string, std::string>> pseudo_mounts_of(const std::string& mountinfo)
{
    static const char* const pseudo_types[] = {
        "proc",    "sysfs",      "devpts",   "devtmpfs", "cgroup",    "cgroup2",  "debugfs",   "tracefs",
        "securityfs", "pstore",  "bpf",      "configfs", "fusectl",   "mqueue",   "binfmt_misc",
        "efivarfs", "selinuxfs", "hugetlbfs", "autofs",  "nsfs",      "rpc_pipefs", "nfsd"};
    std::vector<std::pair<std::string, std::string>> found;
    size_t at = 0;
    while (at < mountinfo.size()) {
        size_t end = mountinfo.find('\n', at);
        if (end == std::string::npos) end = mountinfo.size();
        const std::string line = mountinfo.substr(at, end - at);
        at = end + 1;
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::vector<std::string> fields;
        for (size_t f = 0; f < line.size();) {
            const size_t blank = line.find(' ', f);
            const size_t stop = blank == std::string::npos ? line.size() : blank;
            if (stop > f) fields.push_back(line.substr(f, stop - f));
            f = stop + 1;
        }
        // The number of optional fields varies, so the type is found behind the lone "-". In "22 1
        // 0:20 / /proc rw shared:5 - proc proc rw" the dash is field 7 and the type field 8;
        // without optional fields the dash is field 6.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 5 || dash + 1 >= fields.size()) continue;
        bool pseudo = false;
        for (const char* t : pseudo_types) pseudo = pseudo || fields[dash + 1] == t;
        const std::string point = unescaped_field(fields[4]);
        const size_t slash = point.rfind('/');
        // The root mount has no parent to be hidden in, and a point ending in a slash would leave
        // an empty name.
        if (!pseudo || point.size() < 2 || point[0] != '/' || slash == point.size() - 1) continue;
        found.emplace_back(slash == 0 ? std::string("/") : point.substr(0, slash), point.substr(slash + 1));
    }
    return found;
}

bool host_hides_mounts_in(const std::string& host_dir)
{
    for (const auto& m : host_config.hidden_mounts)
        if (m.first == host_dir) return true;
    return false;
}

bool host_hidden_mount(const std::string& host_dir, const char* name)
{
    for (const auto& m : host_config.hidden_mounts)
        if (m.first == host_dir && m.second == name) return true;
    return false;
}

void host_ensure_configuration()
{
    if (host_config.loaded) return;
    std::string problem;
    // A failed load has already filled the roots. Clearing them makes each drive count as
    // unmapped, so parse_dos_path refuses every path instead of using a half-placed process.
    if (!host_load_configuration(problem))
        for (std::string& root : host_config.drive_root) root.clear();
}

static bool is_separator(unsigned char c) { return c == '\\' || c == '/'; }

// All errors return before a part is stored, so parts is then empty, but out.drive may be
// unwritten (for a text that is too long). Whether the components exist is not checked here.
uint8_t parse_dos_path(text_view path, parsed_path& out)
{
    host_ensure_configuration();
    out.parts.clear();
    out.ends_in_name = false;
    out.ends_in_separator = false;
    if (path.length > 255) return dos_error_path_not_found;
    text_view rest = path;
    out.drive = host_config.current_drive;
    const bool drive_given = path.length >= 2 && path[1] == ':';
    // Without a current directory, a path without a drive names nothing.
    if (!drive_given && !host_config.working_directory_on_drive) return dos_error_path_not_found;
    if (drive_given) {
        unsigned char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<unsigned char>(letter - 32);
        if (letter < 'A' || letter > 'Z') return dos_error_path_not_found;
        out.drive = static_cast<uint8_t>(letter - 'A');
        rest = path.from(2);
    }
    if (host_config.drive_root[out.drive].empty()) return dos_error_path_not_found;
    if (rest.empty() || !is_separator(rest[0])) {
        // One current directory is kept, that of the current drive. With C:\GAMES current,
        // "C:SAVE" gives GAMES, SAVE, "C:\SAVE" gives SAVE, and "D:SAVE" starts at the root of D:.
        if (out.drive == host_config.current_drive) out.parts = host_config.current_parts;
    }
    uint16_t i = 0;
    while (i < rest.length) {
        while (i < rest.length && is_separator(rest[i])) ++i;
        const uint16_t start = i;
        while (i < rest.length && !is_separator(rest[i])) ++i;
        // Only separators were left, so there is no further component; runs of them count as one.
        if (i == start) break;
        const std::string_view given(rest.chars + start, i - start);
        if (given == "." || given == "..") {
            // At the root ".." changes nothing. In a relative path it can also remove parts taken
            // from the current directory: "..\SAVE" in GAMES gives SAVE.
            if (given == ".." && !out.parts.empty()) out.parts.pop_back();
            out.ends_in_name = false;  // the path now ends in a directory named earlier
            continue;
        }
        out.parts.emplace_back(given);
        out.ends_in_name = true;
    }
    // Independent of ends_in_name: "A\B\" sets both, "C:\" only this one, and "C:" neither.
    out.ends_in_separator = !rest.empty() && is_separator(rest[rest.length - 1]);
    return dos_ok;
}

uint16_t directory_text_length(const parsed_path& path, size_t count)
{
    // Summed in a wider type and capped at 0xFFFF, so an overlong path cannot wrap round to a
    // short length. GAMES and SAVE give 3 + 6 + 5 = 14. A count beyond the parts stops at the last
    // one.
    size_t length = 3;
    for (size_t i = 0; i < count && i < path.parts.size(); ++i) length += path.parts[i].size() + 1;
    return static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}

bool dos_current_directory_known()
{
    host_ensure_configuration();
    return host_config.working_directory_on_drive;
}

bool dos_drive_mapped(char letter)
{
    host_ensure_configuration();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    // The range tests come first because the letter becomes an index into drive_root.
    return letter >= 'A' && letter <= 'Z' && !host_config.drive_root[letter - 'A'].empty();
}

uint8_t dos_current_drive()
{
    host_ensure_configuration();
    return host_config.current_drive;
}

// Drive numbers here start at 1 for A, with 0 for the current drive, unlike current_drive, which
// has 0 for A. The text has no drive and no backslash at either end, as in GAMES\SAVE, and is
// empty at a root.
uint8_t dos_current_directory(uint8_t drive, path_text& directory)
{
    host_ensure_configuration();
    directory.clear();
    const uint8_t d = drive == 0 ? host_config.current_drive : static_cast<uint8_t>(drive - 1);
    if (d >= host_drive_count || host_config.drive_root[d].empty()) return dos_error_bad_drive;
    // A mapped drive other than the current one is at its root, so the empty text is its answer
    // and no error.
    if (d != host_config.current_drive) return dos_ok;
    for (size_t i = 0; i < host_config.current_parts.size(); ++i) {
        if (i > 0) directory.append_char('\\');
        const std::string& part = host_config.current_parts[i];
        directory.append(text_view(part.data(), static_cast<uint16_t>(part.size())));
    }
    return dos_ok;
}

#ifdef KOZ_TEST_HOOKS
// Loads again whatever the loaded flag says, so that a test's changes to the environment or the
// working directory take effect.
bool host_reload_configuration(std::string& problem) { return host_load_configuration(problem); }
#endif
