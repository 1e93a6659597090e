// The host layer's drives: the drive map read from the environment, the
// process's place on it, and DOS paths taken apart against it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/text.h"

constexpr uint8_t host_drive_count = 26;

// The drive map and the process's place in it, read from the environment and
// the working directory by host_load_configuration.
struct host_configuration {
    bool loaded;
    std::string drive_root[host_drive_count];  // host directory of each drive, empty: no such drive
    uint8_t current_drive;                     // 0 for A
    std::vector<std::string> current_parts;    // DOS names below the current drive's root
    // False when the working directory has no DOS path (it lies on no mapped
    // drive, or cannot be named so): then current_drive is the first mapped
    // one from C on, its current directory is its root, and a path without
    // a drive names nothing.
    bool working_directory_on_drive;
    std::string working_directory_problem;     // why it has none, for a message
    // The mount points of the kernel's pseudo file systems (proc, sysfs and
    // the like) when C: is "/" by default, as parent directory and name:
    // they hold no file a user searches, and never end (/proc/*/pagemap).
    std::vector<std::pair<std::string, std::string>> hidden_mounts;
};
extern host_configuration host_config;

// Reads the drive map (KOZ_DRIVE_A to KOZ_DRIVE_Z, C: as "/" when none is
// set) and places the working directory on it. Every cache of the layer is
// dropped. A working directory that lies on no mapped drive or cannot be
// named in DOS terms leaves working_directory_on_drive false: paths with a
// drive still name what they name. False, with a message in problem, when
// the working directory cannot be read.
bool host_load_configuration(std::string& problem);
// The drive variables that name no directory, as "KOZ_DRIVE_D=/gone" each.
std::vector<std::string> missing_drive_roots();
// Loads the configuration on first use; a failure leaves no drive mapped.
void host_ensure_configuration();
// True when a hidden mount point lies in host_dir; then host_hidden_mount
// tells whether an entry of it is one, which is not delivered.
bool host_hides_mounts_in(const std::string& host_dir);
bool host_hidden_mount(const std::string& host_dir, const char* name);
// The mount points of the pseudo file systems listed in a mountinfo text
// (the format of /proc/self/mountinfo), as host_config.hidden_mounts holds them.
std::vector<std::pair<std::string, std::string>> pseudo_mounts_of(const std::string& mountinfo);

// A DOS path taken apart: the drive and the components below its root, each
// as given (neither cut nor upper-cased: see find_component), "." and ".."
// resolved.
struct parsed_path {
    uint8_t drive;                   // 0 for A
    std::vector<std::string> parts;  // the last one may be a pattern or a new name
    bool ends_in_separator;          // the text ended in a backslash (or slash)
    bool ends_in_name;               // the last part was named last, not reached by "." or ".."
};

// Splits a DOS path (backslash or slash separators; relative to the drive's
// current directory unless it begins with one). Error 3 for an unmapped drive
// or a text longer than 255 characters.
uint8_t parse_dos_path(text_view path, parsed_path& out);
// The length of the DOS text "D:\PART\...\PART\" of the first count parts.
uint16_t directory_text_length(const parsed_path& path, size_t count);
// The host directory of the first count parts of path: resolve_directory
// (dircache.h).

// host_dir joined with a host name.
std::string host_join(const std::string& host_dir, const std::string& host_name);
