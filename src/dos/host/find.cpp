// Find first and find next over a host directory, delivered as DOS delivers a
// mounted directory: the volume label in a drive's root, "." and "..", the
// subdirectories, then the other entries, each run in DOS-name order.
//
// An enumeration lives in one of a pool of slots: the listing read by find
// first and the position reached. The search record's state bytes name the
// slot, its generation and the position, so a record whose slot has since
// been given to another enumeration is recognised as stale. Enumerations are
// never closed by the caller; find first takes a free slot or the one used
// least recently.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "dos/host/dircache.h"
#include "dos/host/faults.h"
#include "dos/host/host.h"
#include "support/wildcard.h"
#ifdef KOZ_TEST_HOOKS
#include "dos/host/host_test_hooks.h"
#endif

void fcb_form(const std::string& name, char out[11])
{
    for (uint8_t i = 0; i < 11; ++i) out[i] = ' ';
    const size_t n = name.size();
    if ((n == 1 || n == 2) && name[0] == '.' && name[n - 1] == '.') {
        for (size_t i = 0; i < name.size(); ++i) out[i] = '.';
        return;
    }
    // A name of a listing (no '*', at most one dot): its fields copied.
    const char* const chars = name.data();
    if (n <= 12 && !__builtin_memchr(chars, '*', n)) {
        const char* dot = static_cast<const char*>(__builtin_memchr(chars, '.', n));
        const size_t base = dot ? static_cast<size_t>(dot - chars) : n;
        if (base <= 8 && (!dot || (n - base - 1 <= 3 && !__builtin_memchr(dot + 1, '.', n - base - 1)))) {
            __builtin_memcpy(out, chars, base);
            if (dot) __builtin_memcpy(out + 8, dot + 1, n - base - 1);
            return;
        }
    }
    // Each field takes characters up to its end, a dot, or a '*', which fills
    // the rest of the field with '?'.
    size_t at = 0;
    const auto fill = [&](uint8_t first, uint8_t width) {
        uint8_t k = 0;
        while (at < name.size() && name[at] != '.') {
            if (name[at] == '*') {
                while (k < width) out[first + k++] = '?';
            } else if (k < width) {
                out[first + k++] = name[at];
            }
            ++at;
        }
    };
    fill(0, 8);
    if (at < name.size() && name[at] == '.') {
        ++at;
        fill(8, 3);
    }
}

bool fcb_matches(const char pattern[11], const char name[11])
{
    for (uint8_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

uint32_t dos_date_time_of(int64_t seconds_since_epoch)
{
    constexpr uint32_t earliest = pack_date_time(1980, 1, 1, 0, 0, 0);
    constexpr uint32_t latest = pack_date_time(2107, 12, 31, 23, 59, 58);
    const time_t t = static_cast<time_t>(seconds_since_epoch);
    struct tm local;
    if (!localtime_r(&t, &local)) return seconds_since_epoch < 0 ? earliest : latest;
    const long year = local.tm_year + 1900L;
    if (year < 1980) return earliest;
    if (year > 2107) return latest;
    const uint16_t second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    return pack_date_time(static_cast<uint16_t>(year), static_cast<uint16_t>(local.tm_mon + 1),
                          static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                          static_cast<uint16_t>(local.tm_min), second);
}

void entry_details(int directory_fd, const char* name, bool hidden, host_kind kind, host_details& out)
{
    out.present = true;
    out.attribute = 0;
    out.date_time = dos_date_time_of(0);
    out.size = 0;
    const uint8_t hidden_bit = hidden ? attr_hidden : 0;
    struct stat st;
    if (fstatat(directory_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the directory was read, or its details can no longer
        // be read (the directory replaced, its search permission taken
        // away): not delivered, as no size or date would be true.
        out.present = false;
        out.attribute = static_cast<uint8_t>(hidden_bit | (kind == kind_directory  ? attr_directory
                                                           : kind == kind_regular ? attr_archive
                                                                                  : attr_system));
        return;
    }
    // A symbolic link shows what it points to, but a link to a directory is a
    // system entry and never a directory, so the walk cannot follow a link
    // into a loop. A link that points nowhere is a system entry of its own.
    bool is_link_to_directory = false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (fstatat(directory_fd, name, &target, 0) == 0) {
            st = target;
            is_link_to_directory = S_ISDIR(target.st_mode);
        }
    }
    uint8_t attribute = hidden_bit;
    if (S_ISDIR(st.st_mode) && !is_link_to_directory && kind == kind_directory)
        attribute |= attr_directory;
    else if (S_ISREG(st.st_mode))
        attribute |= attr_archive;
    else
        attribute |= attr_system;
    if (host_read_only(st.st_mode)) attribute |= attr_read_only;
    out.attribute = attribute;
    out.date_time = dos_date_time_of(st.st_mtim.tv_sec);
    out.size = S_ISREG(st.st_mode) ? static_cast<file_size>(st.st_size) : 0;
}

// --- The pool of enumerations -----------------------------------------------------

namespace {
// A walk as deep as a 255-character path allows (126 levels of one-letter
// names) with a second-level search at its bottom, and room to spare.
constexpr uint8_t search_slot_count = 160;

struct search_slot {
    std::shared_ptr<const host_listing> listing;  // null: the slot is free
    uint32_t generation;
    uint64_t last_use;
    uint8_t mask;
    char pattern[11];
    bool pattern_takes_all;  // every position '?': every name passes (the walk's "*.*")
    find_request request;  // as find first was given it
    uint16_t directory_length;  // of the DOS directory text, trailing backslash included
    bool is_root;
    uint8_t drive;
    int directory_fd;  // of the listing's directory, 0 when none is kept open
    std::string directory_text;  // as find first was given it
};

search_slot slots[search_slot_count];

uint32_t last_generation;
uint64_t use_clock;

// The continuation kept in a search record: slot, generation, position.
void save_state(search_record& r, uint8_t slot, uint32_t generation, uint32_t position)
{
    for (uint8_t& b : r.state) b = 0;
    r.state[0] = slot;
    for (uint8_t i = 0; i < 4; ++i) {
        r.state[1 + i] = static_cast<uint8_t>(generation >> (8 * i));
        r.state[5 + i] = static_cast<uint8_t>(position >> (8 * i));
    }
}

uint32_t state_word(const search_record& r, uint8_t at)
{
    uint32_t v = 0;
    for (uint8_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(r.state[at + i]) << (8 * i);
    return v;
}

void free_slot(search_slot& s)
{
    s.listing.reset();
    s.generation = 0;
    if (s.directory_fd > 0) close(s.directory_fd);
    s.directory_fd = 0;
}

#ifdef KOZ_TEST_HOOKS
bool label_alone_only;  // the label only to a find for it alone (host_find_label_alone)
bool recording_finds;
std::vector<std::string> find_calls;
#endif

// The volume label of a drive: KOZ_LABEL_C and so on, else "C_DRIVE"; at most
// 11 characters, a dot after the eighth as in an 8.3 name.
std::string volume_label(uint8_t drive)
{
    const std::string variable = std::string("KOZ_LABEL_") + static_cast<char>('A' + drive);
    const char* value = getenv(variable.c_str());
    std::string raw = (value && *value) ? std::string(value) : std::string(1, static_cast<char>('A' + drive)) + "_DRIVE";
    if (raw.size() > 11) raw.resize(11);
    for (char& c : raw)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (raw.size() > 8) raw.insert(8, ".");
    return raw;
}

void set_name(dir_entry& e, const std::string& name)
{
    e.name.assign(text_view(name.data(), static_cast<uint16_t>(name.size())));
}

// Where an entry of a slot's listing is asked for its status: by name in
// the directory the slot holds open, else by its whole host path (valid
// until the next call; the buffer keeps its capacity, so that a walk
// allocates nothing here).
struct entry_place {
    int directory_fd;
    const char* name;
};
entry_place place_of(const search_slot& s, const host_entry& e)
{
    if (s.directory_fd > 0) return {s.directory_fd, e.host_name.c_str()};
    static std::string path;
    path.assign(s.listing->host_dir);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(e.host_name);
    return {AT_FDCWD, path.c_str()};
}

// Whether the request asks for the details of the entry of this DOS name.
bool details_asked(const find_request& request, const std::string& dos_name)
{
    if (request.details != find_details::full) return false;
    if (!request.patterns) return true;
    const text_view name(dos_name.data(), static_cast<uint16_t>(dos_name.size()));
    for (uint8_t k = 0; k < request.pattern_count; ++k)
        if (name_matches_pattern(name, request.patterns[k])) return true;
    return false;
}

// Fills r.entry from the entry at position and returns true when the slot's
// mask and pattern let it through. An entry whose full DOS path passes 255
// characters is delivered too, so that the walk knows of it (it leaves such a
// hit out with a warning and does not enter such a directory); no service
// takes that path, but the entry just delivered is opened without one.
// Nothing is asked of the host for an entry that is not delivered, and only
// a delivered one whose details the request asks for costs its status: the
// directory itself tells its kind, so every attribute bit but read-only is
// known without it. A symbolic link is the exception: only its target tells
// what it is. An entry whose status can no longer be read is not delivered.
bool deliver(const search_slot& s, uint8_t index, uint32_t position, search_record& r)
{
    const uint32_t label_count = s.is_root ? 1 : 0;
    char fcb[11];
    if (position < label_count) {
        if (!(s.mask & attr_volume)) return false;
#ifdef KOZ_TEST_HOOKS
        if (label_alone_only && s.mask != attr_volume) return false;
#endif
        const std::string label = volume_label(s.drive);
        fcb_form(label, fcb);
        if (!fcb_matches(s.pattern, fcb)) return false;
        r.entry = dir_entry{attr_volume, 0, 0, {}};
        set_name(r.entry, label);
        return true;
    }
    position -= label_count;
    if (position < 2) {
        if (!(s.mask & attr_directory)) return false;
        const std::string dots(position + 1, '.');
        fcb_form(dots, fcb);
        if (!fcb_matches(s.pattern, fcb)) return false;
        if (s.directory_length + dots.size() + 1 > 255) return false;
        r.entry = dir_entry{attr_directory, 0, 0, {}};
        if (details_asked(s.request, dots)) {
            // The date of the directory enumerated.
            struct stat st;
            if (stat(s.listing->host_dir.c_str(), &st) != 0) return false;
            r.entry.date_time = dos_date_time_of(st.st_mtim.tv_sec);
        }
        set_name(r.entry, dots);
        return true;
    }
    const host_entry& e = s.listing->entries[position - 2];
    last_delivery.generation = 0;
    if (!s.pattern_takes_all) {
        fcb_form(e.dos_name, fcb);
        if (!fcb_matches(s.pattern, fcb)) return false;
    }
    const uint8_t excluded = static_cast<uint8_t>((attr_hidden | attr_system | attr_directory) & ~s.mask);
    const bool hidden = e.host_name[0] == '.';
    if (e.kind == kind_link) {
        host_details d;
        const entry_place at = place_of(s, e);
        entry_details(at.directory_fd, at.name, hidden, e.kind, d);
        if (!d.present || (d.attribute & excluded)) return false;
        r.entry = dir_entry{d.attribute, d.date_time, d.size, {}};
    } else {
        const uint8_t attribute = static_cast<uint8_t>((hidden ? attr_hidden : 0) |
                                                       (e.kind == kind_directory ? attr_directory
                                                        : e.kind == kind_other   ? attr_system
                                                                                 : attr_archive));
        if (attribute & excluded) return false;
        r.entry = dir_entry{attribute, 0, 0, {}};
        if (details_asked(s.request, e.dos_name)) {
            // The kind stays the listing's; the status adds the rest.
            host_details d;
            const entry_place at = place_of(s, e);
            entry_details(at.directory_fd, at.name, hidden, e.kind, d);
            if (!d.present) return false;
            r.entry = dir_entry{static_cast<uint8_t>(attribute | (d.attribute & attr_read_only)), d.date_time,
                                d.size, {}};
        }
    }
    set_name(r.entry, e.dos_name);
    last_delivery = delivery_note{index, s.generation, &e};
    return true;
}

// Delivers the first deliverable entry from position on into r; frees the
// slot and gives "no more files" when there is none.
uint8_t continue_from(uint8_t index, uint32_t position, search_record& r)
{
    search_slot& s = slots[index];
    s.last_use = ++use_clock;
    uint32_t count = (s.is_root ? 1u : 0u) + 2u + static_cast<uint32_t>(s.listing->entries.size());
#ifdef KOZ_TEST_HOOKS
    // On the DOS that host_find_label_alone stands for, a find for the label
    // alone delivers nothing else.
    if (label_alone_only && s.mask == attr_volume) count = s.is_root ? 1u : 0u;
#endif
    for (; position < count; ++position) {
        if (deliver(s, index, position, r)) {
            save_state(r, index, s.generation, position + 1);
            return dos_ok;
        }
    }
    free_slot(s);
    save_state(r, 0, 0, 0);
    return dos_error_no_more_files;
}
}  // namespace

void forget_all_searches()
{
    for (search_slot& s : slots) free_slot(s);
}

bool delivered_entry(text_view name, delivered_place& out)
{
    const delivery_note& d = last_delivery;
    if (d.generation == 0 || slots[d.slot].generation != d.generation || !slots[d.slot].listing) return false;
    const search_slot& s = slots[d.slot];
    const std::string& directory = s.directory_text;
    const std::string& entry_name = d.entry->dos_name;
    if (name.length != directory.size() + entry_name.size() ||
        directory.compare(0, directory.size(), name.chars, directory.size()) != 0 ||
        entry_name.compare(0, entry_name.size(), name.chars + directory.size(), entry_name.size()) != 0)
        return false;
    out = delivered_place{s.listing.get(), d.entry, s.directory_fd > 0 ? s.directory_fd : -1};
    return true;
}

int enumeration_directory_fd(const host_listing& listing)
{
    for (const search_slot& s : slots)
        if (s.listing.get() == &listing) return s.directory_fd > 0 ? s.directory_fd : -1;
    return -1;
}

uint8_t dos_find_first(text_view directory, text_view name, uint8_t mask, const find_request& request,
                       search_record& r)
{
    save_state(r, 0, 0, 0);
#ifdef KOZ_TEST_HOOKS
    if (recording_finds) {
        static const char hex[] = "0123456789ABCDEF";
        std::string call(directory.chars, directory.length);
        call.append(name.chars, name.length);
        call += ' ';
        call += hex[mask >> 4];
        call += hex[mask & 15];
        find_calls.push_back(call);
    }
#endif
    if (uint8_t fault; fault_fires(fault_find_first, fault)) return fault;
    // A directory of the walk may take all 255 characters and still be read
    // with its "*.*": the two are joined only when the path is resolved anew.
    if (directory.length > 255 || name.length > 255) return dos_error_path_not_found;
    // Kept from one call to the next, so that a walk allocates nothing here.
    static walk_place where;
    static char pattern[11];
    // The last component: a pattern, or a name, which is looked up as paths
    // are (find_component) and never cut to another entry's name.
    const bool single_name = is_single_dos_name(name);
    std::string_view last;
    if (single_name && known_walk_place(directory, where)) {
        last = std::string_view(name.chars, name.length);
    } else {
        static std::string joined;
        static dos_path path;
        joined.assign(directory.chars, directory.length);
        joined.append(name.chars, name.length);
        uint8_t error = parse_dos_path(text_view(joined.data(), static_cast<uint16_t>(joined.size())), path);
        if (error != dos_ok) return error;
        if (path.parts.empty() || path.ends_in_separator || !path.ends_in_name) return dos_error_path_not_found;
        const size_t directory_parts = path.parts.size() - 1;
        error = resolve_directory(path, directory_parts, where.host_dir);
        if (error != dos_ok) return error;
        where.drive = path.drive;
        where.dos_length = dos_directory_length(path, directory_parts);
        where.depth = directory_parts;
        where.parent_fd = -1;
        last = path.parts.back();
        // What the walk gives next builds on this directory.
        const bool ends_in_separator = directory.length > 0 && (directory.chars[directory.length - 1] == '\\' ||
                                                                directory.chars[directory.length - 1] == '/');
        begin_walk_places(directory, where, single_name && ends_in_separator);
    }
    const std::string& host_dir = where.host_dir;
    uint8_t error;
    std::shared_ptr<const host_listing> listing;
    error = cached_listing(host_dir, true, listing, where.parent_fd, where.host_name.c_str());
    if (error != dos_ok) return error;
    if (last.find_first_of("*?") == std::string_view::npos) {
        char form[12];
        if (const host_entry* e = find_component(*listing, last))
            fcb_form(e->dos_name, pattern);
        else if (dos_name_form(last, form) != 0)
            fcb_form(std::string(form, dos_component_form(last, true, form)), pattern);  // the label, "." or ".."
        else
            return dos_error_no_more_files;
    } else {
        char form[12];
        fcb_form(std::string(form, dos_component_form(last, true, form)), pattern);
    }

    uint8_t index = 0;
    for (uint8_t i = 0; i < search_slot_count; ++i) {
        if (!slots[i].listing) {
            index = i;
            break;
        }
        if (slots[i].last_use < slots[index].last_use) index = i;
    }
    search_slot& s = slots[index];
    free_slot(s);
    s.listing = std::move(listing);
    // Kept open while the enumeration lasts: the status of its entries and
    // the files opened in it are found from here, not by their whole path.
    const int directory_fd = take_directory_fd(host_dir);
    s.directory_fd = directory_fd > 0 ? directory_fd : 0;
    if (++last_generation == 0) last_generation = 1;
    s.generation = last_generation;
    s.mask = mask;
    s.request = request;
    __builtin_memcpy(s.pattern, pattern, sizeof s.pattern);
    s.pattern_takes_all = true;
    for (const char c : pattern) s.pattern_takes_all = s.pattern_takes_all && c == '?';
    s.directory_length = where.dos_length;
    s.is_root = where.depth == 0;
    s.drive = where.drive;
    s.directory_text.assign(directory.chars, directory.length);
    return continue_from(index, 0, r);
}

uint8_t dos_find_next(search_record& r)
{
#ifdef KOZ_TEST_HOOKS
    if (recording_finds) find_calls.push_back("next");
#endif
    if (uint8_t fault; fault_fires(fault_find_next, fault)) return fault;
    const uint8_t index = r.state[0];
    const uint32_t generation = state_word(r, 1);
    if (index >= search_slot_count || generation == 0 || !slots[index].listing ||
        slots[index].generation != generation)
        return dos_error_no_more_files;
    return continue_from(index, state_word(r, 5), r);
}

#ifdef KOZ_TEST_HOOKS
void host_find_label_alone(bool label_alone) { label_alone_only = label_alone; }

void host_record_finds(bool on)
{
    recording_finds = on;
    find_calls.clear();
}

const std::vector<std::string>& host_find_calls() { return find_calls; }
#endif
