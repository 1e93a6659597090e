// The host platform layer's private interface: the DOS services of dos/dos.h
// over a POSIX directory tree, with drives mapped to host directories.
//
// Its parts by concept: drives.h (the drive map, DOS paths), names.h (8.3
// names and aliases), listings.h (directories read, find first and next),
// terminal.h (the terminal's mode, keys, signals); the files, errors and
// the command tail are here. Only the files of src/dos/host include them.
// They may use the hosted C++ library: the layer is never part of the DOS
// build.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "dos/host/drives.h"
#include "dos/host/listings.h"
#include "dos/host/names.h"
#include "dos/host/terminal.h"

// --- Files (files.cpp) ---------------------------------------------------------

// A host entry its owner may not write (by the mode of its status) is
// read-only, as a DOS file with the R attribute: find delivers it so, and no
// service creates over it, truncates it or replaces it, whoever runs the
// program (root too, whom the host would let write it).
bool host_read_only(uint32_t mode);

// Takes the last written bytes of a failed write out of a regular file again,
// so that a failed write leaves the file as it was before the call (a log
// never ends in a part of a line). Other handles keep what they took.
void host_undo_failed_write(uint16_t handle, uint32_t written);

// The host path a DOS path names, through the same names the file services
// use: an entry that is there by its host name, a name that is not there as
// a file created under it would be named; a directory (a root, a text that
// ends in a separator) as itself. Error 3 when a directory on the way is
// not there.
uint8_t host_path_of(text_view name, std::string& host_path);

// --- Errors (errors.cpp) --------------------------------------------------------

constexpr uint8_t host_error_general_failure = 31;
// The DOS error DOS gives for the failure a host errno describes.
uint8_t error_code_of_errno(int host_errno);

// --- Environment and command tail (env.cpp) -------------------------------------

// Builds the tail as COMMAND.COM does: one blank, then the arguments joined by
// single blanks; empty without arguments. False when it is over 127 characters.
bool host_build_command_tail(int argc, const char* const* argv, command_tail_text& tail);
void host_set_command_tail(const command_tail_text& tail);
