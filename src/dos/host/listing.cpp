// Host directories read once into listings of DOS names, and the few hundred
// listings kept for resolving DOS paths without reading every directory on
// the way again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "dos/host/host.h"

// The kind readdir reports; an entry of unknown kind is asked for its status.
static host_kind kind_of(DIR* d, const dirent* e)
{
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return kind_other;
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

uint8_t read_listing(const std::string& host_dir, std::shared_ptr<const host_listing>& out)
{
    DIR* d = opendir(host_dir.c_str());
    if (!d) {
        const uint8_t e = dos_error_of(errno);
        return e == dos_error_file_not_found ? dos_error_path_not_found : e;
    }
    std::vector<std::string> names;
    std::vector<host_kind> kinds;
    while (const dirent* e = readdir(d)) {
        const std::string name(e->d_name);
        if (name == "." || name == "..") continue;
        names.push_back(name);
        kinds.push_back(kind_of(d, e));
    }
    closedir(d);

    const std::vector<std::string> dos = dos_names_for(names);
    auto listing = std::make_shared<host_listing>();
    listing->host_dir = host_dir;
    listing->entries.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (!dos[i].empty()) listing->entries.push_back(host_entry{std::move(names[i]), dos[i], kinds[i]});
    auto& entries = listing->entries;
    const auto by_dos_name = [](const host_entry& a, const host_entry& b) { return a.dos_name < b.dos_name; };
    const auto split = std::stable_partition(entries.begin(), entries.end(),
                                             [](const host_entry& e) { return e.kind == kind_directory; });
    std::sort(entries.begin(), split, by_dos_name);
    std::sort(split, entries.end(), by_dos_name);
    listing->directory_count = static_cast<size_t>(split - entries.begin());
    out = std::move(listing);
    return dos_ok;
}

const host_entry* find_dos_name(const host_listing& listing, const std::string& dos_name)
{
    const auto below = [](const host_entry& e, const std::string& name) { return e.dos_name < name; };
    const auto begin = listing.entries.begin();
    const auto split = begin + static_cast<std::ptrdiff_t>(listing.directory_count);
    for (const auto& [from, to] : {std::pair(begin, split), std::pair(split, listing.entries.end())}) {
        const auto it = std::lower_bound(from, to, dos_name, below);
        if (it != to && it->dos_name == dos_name) return &*it;
    }
    return nullptr;
}

// --- The kept listings ---------------------------------------------------------

namespace {
constexpr size_t kept_listing_capacity = 256;

struct kept_listing {
    std::shared_ptr<const host_listing> listing;
    uint64_t last_use;
};

std::unordered_map<std::string, kept_listing> kept;
uint64_t use_clock;
uint32_t epoch = 1;  // raised whenever a kept listing is replaced or dropped
}  // namespace

uint32_t listing_epoch() { return epoch; }

uint8_t cached_listing(const std::string& host_dir, bool fresh, std::shared_ptr<const host_listing>& out)
{
    const auto it = kept.find(host_dir);
    if (it != kept.end() && !fresh) {
        it->second.last_use = ++use_clock;
        out = it->second.listing;
        return dos_ok;
    }
    if (it != kept.end()) ++epoch;
    const uint8_t error = read_listing(host_dir, out);
    if (error != dos_ok) {
        if (it != kept.end()) kept.erase(it);
        return error;
    }
    if (it == kept.end() && kept.size() >= kept_listing_capacity) {
        auto oldest = kept.begin();
        for (auto k = kept.begin(); k != kept.end(); ++k)
            if (k->second.last_use < oldest->second.last_use) oldest = k;
        kept.erase(oldest);
    }
    kept[host_dir] = kept_listing{out, ++use_clock};
    return dos_ok;
}

const host_entry* look_up_name(const std::string& host_dir, const std::string& dos_name,
                               std::shared_ptr<const host_listing>& holder)
{
    const bool was_kept = kept.count(host_dir) != 0;
    if (cached_listing(host_dir, false, holder) != dos_ok) return nullptr;
    if (const host_entry* e = find_dos_name(*holder, dos_name)) return e;
    if (!was_kept || cached_listing(host_dir, true, holder) != dos_ok) return nullptr;
    return find_dos_name(*holder, dos_name);
}

void forget_listing(const std::string& host_dir)
{
    kept.erase(host_dir);
    ++epoch;
}

void forget_all_listings()
{
    kept.clear();
    ++epoch;
}
