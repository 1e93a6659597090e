// What the host layer keeps about directories between calls (dircache.h):
// the listings, the directory held open, the places of a walk and of the
// path resolved last, the entry delivered last, and the one procedure that
// drops them.
#include "dos/host/dircache.h"

#include <fcntl.h>
#include <unistd.h>

#include <list>
#include <unordered_map>
#include <vector>

delivery_note last_delivery;

namespace {
// --- What is kept ----------------------------------------------------------------

constexpr size_t kept_listing_capacity = 256;

struct kept_listing {
    std::shared_ptr<const host_listing> listing;
    std::list<std::string>::iterator recency_place;
};
std::unordered_map<std::string, kept_listing> kept;
std::list<std::string> recency;  // the kept directories, most recently used first

// The directory read last, held open until an enumeration of it takes it,
// another directory is read or it changes.
struct held_directory {
    std::string host_dir;
    int fd = -1;
};
held_directory held;

// The directories resolved last, one for each level of the path.
struct resolved_chain {
    uint8_t drive;
    std::vector<std::string> parts;
    std::vector<std::string> host_dirs;  // [i]: the host directory of the first i parts; empty: none kept
};
resolved_chain last_resolved;

// The directories of a walk, each below the one before it.
struct known_directory {
    std::string text;  // as find first was given it, ending in a separator
    walk_place place;
};
std::vector<known_directory> known;

void release_held()
{
    if (held.fd >= 0) close(held.fd);
    held.fd = -1;
    held.host_dir.clear();
}

void hold(const std::string& host_dir, int fd)
{
    release_held();
    held.host_dir = host_dir;
    held.fd = fd;
}

void drop_kept(std::unordered_map<std::string, kept_listing>::iterator it)
{
    recency.erase(it->second.recency_place);
    kept.erase(it);
}

void mark_used(kept_listing& k) { recency.splice(recency.begin(), recency, k.recency_place); }

// True when path is a host directory strictly below dir (any_directory: every
// one is). Places are joined from their parents' host names, so a place
// found through dir begins with dir's text.
bool lies_below(const std::string& path, std::string_view dir)
{
    if (dir.empty()) return true;
    if (path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
    return dir.back() == '/' || path[dir.size()] == '/';
}

// Drops what was found through the listing of host_dir: the places below it
// and the entry delivered last.
void forget_places_below(std::string_view host_dir)
{
    for (size_t k = 0; k < known.size(); ++k)
        if (lies_below(known[k].place.host_dir, host_dir)) {
            known.resize(k);
            break;
        }
    resolved_chain& c = last_resolved;
    for (size_t i = 0; i < c.host_dirs.size(); ++i)
        if (lies_below(c.host_dirs[i], host_dir)) {
            c.host_dirs.resize(i);
            c.parts.resize(i > 0 ? i - 1 : 0);
            break;
        }
    last_delivery.generation = 0;
}

bool is_separator_char(char c) { return c == '\\' || c == '/'; }
}  // namespace

// --- The one invalidation ----------------------------------------------------------

void directories_changed(std::string_view host_dir)
{
    forget_places_below(host_dir);
    if (host_dir.empty()) {
        release_held();
        kept.clear();
        recency.clear();
        return;
    }
    if (held.host_dir == host_dir) release_held();
    const auto it = kept.find(std::string(host_dir));
    if (it != kept.end()) drop_kept(it);
}

void release_held_directory() { release_held(); }

// --- Listings ------------------------------------------------------------------------

uint8_t cached_listing(const std::string& host_dir, bool fresh, std::shared_ptr<const host_listing>& out,
                       int at_directory, const char* at_name)
{
    const auto it = kept.find(host_dir);
    if (it != kept.end() && !fresh) {
        mark_used(it->second);
        out = it->second.listing;
        return dos_ok;
    }
    // A kept directory read again may have changed: what was found through
    // its old listing goes (the new one replaces it below).
    if (it != kept.end()) forget_places_below(host_dir);
    int fd = -1;
    const uint8_t error = read_listing(host_dir, out, fd, at_directory, at_name);
    if (error != dos_ok) {
        if (it != kept.end()) drop_kept(it);
        return error;
    }
    hold(host_dir, fd);
    if (it != kept.end()) {
        it->second.listing = out;
        mark_used(it->second);
        return dos_ok;
    }
    if (kept.size() >= kept_listing_capacity) {
        kept.erase(recency.back());
        recency.pop_back();
    }
    recency.push_front(host_dir);
    kept.emplace(host_dir, kept_listing{out, recency.begin()});
    return dos_ok;
}

const host_entry* look_up_component(const std::string& host_dir, std::string_view given,
                                    std::shared_ptr<const host_listing>& holder)
{
    const bool was_kept = kept.count(host_dir) != 0;
    if (cached_listing(host_dir, false, holder) != dos_ok) return nullptr;
    if (const host_entry* e = find_component(*holder, given)) return e;
    if (!was_kept || cached_listing(host_dir, true, holder) != dos_ok) return nullptr;
    return find_component(*holder, given);
}

int take_directory_fd(const std::string& host_dir)
{
    if (held.fd >= 0 && held.host_dir == host_dir) {
        const int fd = held.fd;
        held.fd = -1;
        held.host_dir.clear();
        return fd;
    }
    return open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// --- Places ------------------------------------------------------------------------------

uint8_t resolve_directory(const parsed_path& path, size_t count, std::string& host_dir)
{
    if (count > path.parts.size()) count = path.parts.size();
    resolved_chain& c = last_resolved;
    size_t same = 0;
    if (c.drive == path.drive && !c.host_dirs.empty())
        while (same < count && same < c.parts.size() && c.parts[same] == path.parts[same]) ++same;
    else
        c.host_dirs.assign(1, host_config.drive_root[path.drive]);
    c.drive = path.drive;
    c.parts.resize(same);
    c.host_dirs.resize(same + 1);
    if (c.host_dirs[0].empty()) {
        c.host_dirs.clear();
        c.parts.clear();
        return dos_error_path_not_found;
    }
    // A look-up that reads a directory of the chain again drops only what
    // lies below it, which is not yet in the chain.
    std::shared_ptr<const host_listing> holder;
    for (size_t i = same; i < count; ++i) {
        const host_entry* e = look_up_component(c.host_dirs[i], path.parts[i], holder);
        if (!e) return dos_error_path_not_found;
        c.parts.push_back(path.parts[i]);
        c.host_dirs.push_back(host_join(c.host_dirs[i], e->host_name));
    }
    host_dir = c.host_dirs[count];
    return dos_ok;
}

bool is_single_dos_name(text_view name)
{
    if (name.length == 0) return false;
    for (uint16_t i = 0; i < name.length; ++i)
        if (is_separator_char(name.chars[i])) return false;
    return !(name.chars[0] == '.' && (name.length == 1 || (name.length == 2 && name.chars[1] == '.')));
}

bool known_walk_place(text_view directory, walk_place& out)
{
    if (known.empty() || directory.length == 0 || !is_separator_char(directory.chars[directory.length - 1]))
        return false;
    for (size_t k = known.size(); k-- > 0;) {
        const std::string& text = known[k].text;
        if (directory.length <= text.size() + 1 || text.compare(0, text.size(), directory.chars, text.size()) != 0)
            continue;
        const text_view rest(directory.chars + text.size(), static_cast<uint16_t>(directory.length - text.size() - 1));
        if (!is_single_dos_name(rest)) return false;
        // The look-up may read the parent again, which drops the levels
        // below it, never the parent itself.
        std::shared_ptr<const host_listing> holder;
        const walk_place& parent = known[k].place;
        const host_entry* e = look_up_component(parent.host_dir, std::string_view(rest.chars, rest.length), holder);
        if (!e) return false;
        out.host_dir = host_join(parent.host_dir, e->host_name);
        out.parent_fd = enumeration_directory_fd(*holder);
        out.host_name = e->host_name;
        out.drive = parent.drive;
        out.dos_length = static_cast<uint16_t>(parent.dos_length + rest.length + 1);
        out.depth = parent.depth + 1;
        known.resize(k + 1);
        known.push_back(known_directory{std::string(directory.chars, directory.length), out});
        return true;
    }
    return false;
}

void begin_walk_places(text_view directory, const walk_place& place, bool keep)
{
    known.clear();
    if (keep) known.push_back(known_directory{std::string(directory.chars, directory.length), place});
}
