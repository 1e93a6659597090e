// The host layer's listings: a host directory read once into its entries
// and their DOS names, and the enumerations of find first and find next over
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

// --- Listings (listing.cpp) ---------------------------------------------------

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
    bool names_clash;        // two host names have the same short_name_form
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
// name it is byte for byte; else, when it is an 8.3 name (short_name_form), the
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
uint32_t packed_date_time_of(int64_t seconds_since_epoch);
