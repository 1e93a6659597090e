// Entry points of the host layer that only tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

// Registers a caller-owned byte array as an environment block: the segment
// of the result selects it, dos_env_peek and dos_env_poke act on the array,
// and dos_env_commit does nothing for it. The array must outlive its use.
parent_environment host_env_attach_image(uint8_t* bytes, uint16_t size);

// Reads the drive map and the working directory again (after setenv or
// chdir), dropping every listing and enumeration kept. False, with the
// reason, when the working directory lies on no mapped drive.
bool host_reload_configuration(std::string& problem);

// Sends the console's screen text to fd as it goes to a standard error that
// is no terminal, with the virtual column starting at 0, and reads no keys.
void host_console_attach_stream(int fd);

// How find first treats a drive root's volume label: as DOSBox, MS-DOS and
// FreeDOS do, delivered to any mask with the volume bit, the walk's FFh
// among them (false, the default); or, with label_alone, as OpenDOS 7.01
// does, only to a find for the label alone (mask 08h), which then delivers
// nothing else.
void host_find_label_alone(bool label_alone);

// Starts a record of the find first and find next calls, empty, or ends and
// empties it. Each call is one text: for find first the directory and name
// as given, a blank and the mask in two hex digits ("C:\*.* FF"), for find
// next "next".
void host_record_finds(bool on);
const std::vector<std::string>& host_find_calls();
