// What the host layer keeps about directories between calls, in one place:
// the listings read last, the directory read last held open, the places a
// walk's directories and the paths resolved last lead to, and the entry an
// enumeration delivered last.
//
// Everything kept is names and kinds (what a directory read tells), never a
// size, date or attribute bit, which are asked of the entry each time: a
// write, a truncation or a change of mode leaves it all true. What changes
// the entries of a directory (a file made, removed or renamed, a directory
// made or removed, a command run) makes it wrong, and whoever does it calls
// directories_changed, the one way to drop what is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/host/host.h"

// --- The one invalidation ----------------------------------------------------

// Names every directory: a change anywhere in the tree (a command run, the
// drive map read again).
constexpr std::string_view any_directory{};

// The entries of host_dir changed (one made, removed or renamed there), or,
// for any_directory, anything may have: the kept listing of host_dir goes,
// with its descriptor when it is the one held open, and so do the places
// found through it (its subdirectories and what lies below them) and the
// entry delivered last. Reading a kept directory again tells the same of it.
// For any_directory every listing and place goes and the held directory is
// closed. Enumerations in progress are not touched: each goes on over the
// listing its find first read.
void directories_changed(std::string_view host_dir);

// At the end of the process: closes the directory held open, so that the
// count of open descriptors leaves it out; nothing else is freed.
void release_held_directory();

// --- Listings --------------------------------------------------------------------

// The listing of a host directory as last read, reading it when it is not kept
// or when fresh is asked for. A few hundred directories are kept, least
// recently used dropped first. When at_directory is not -1 the directory is
// opened as at_name in the directory open as at_directory (its parent).
uint8_t cached_listing(const std::string& host_dir, bool fresh, std::shared_ptr<const host_listing>& out,
                       int at_directory = -1, const char* at_name = nullptr);
// Looks a path component up in a host directory (find_component), reading
// the directory again once when the kept listing does not hold it (the tree
// may have changed).
const host_entry* look_up_component(const std::string& host_dir, std::string_view given,
                                    std::shared_ptr<const host_listing>& holder);
// A descriptor of host_dir for the caller to keep and close: the one of the
// directory read last when that is host_dir (it is held open until then, or
// until another directory is read or host_dir changes), else a new one; -1
// when it cannot be opened.
int take_directory_fd(const std::string& host_dir);

// --- Places --------------------------------------------------------------------

// The host directory of the first count parts of path. Error 3 when one of
// them is not there. The directories resolved last are kept, one for each
// level, so that a path that shares its first parts with the one before
// costs a look-up only for the rest.
uint8_t resolve_directory(const parsed_path& path, size_t count, std::string& host_dir);

// A directory find first enumerates: the host directory, and the drive,
// length of the DOS directory text (8.3 form, trailing backslash included)
// and depth; the parent held open by its enumeration (-1 for none) and the
// host name in it, from which a walk opens each subdirectory.
struct walk_place {
    std::string host_dir;
    uint8_t drive;
    uint16_t dos_length;
    size_t depth;
    int parent_fd;
    std::string host_name;
};

// True for a name with no separator that is no "." or "..": a last component
// as it stands.
bool is_single_dos_name(text_view name);

// The directories find first was given last, one for each level below the
// one resolved from its drive: a walk gives each subdirectory as its parent's
// text and one name more, which then costs one look-up in the parent's
// listing instead of a path resolved from the root.
//
// The place of directory (a text ending in a separator) when it is a kept
// one's text and one more name, found in that one's listing; it is then kept
// as the walk's newest, the levels below its parent dropped. False when it is
// not that (the caller resolves it from the drive).
bool known_walk_place(text_view directory, walk_place& out);
// Starts the directories of a walk afresh: none, or (keep) the place of
// directory, resolved from its drive.
void begin_walk_places(text_view directory, const walk_place& place, bool keep);

// The entry find first or find next delivered last, for the open that
// usually follows: the enumeration's slot and generation (0: none), which
// find.cpp checks, and the entry in the slot's listing.
struct delivery_note {
    uint8_t slot;
    uint32_t generation;
    const host_entry* entry;
};
extern delivery_note last_delivery;
