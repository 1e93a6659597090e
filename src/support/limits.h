// Build-time sizes of the program's tables and buffers, each with the reason for
// its value. Nothing in the core allocates a table at run time.
#pragma once

#include <cstdint>

// One switch entry for each character from '*' (42) to 'z' (122).
constexpr uint8_t switch_first_char = 42;
constexpr uint8_t switch_last_char = 122;
constexpr uint8_t switch_entry_count = switch_last_char - switch_first_char + 1;  // 81

// Non-switch parameters kept by the parser; a line of 255 characters cannot hold
// many more words that matter, and the filespec list keeps only 15 of them.
constexpr uint8_t parameter_capacity = 31;

// Filespecs searched for, and their length (a DOS name pattern, NAME.EXT).
constexpr uint8_t filespec_capacity = 15;
constexpr uint8_t filespec_length = 12;

// Exclusions (/V): a handful of name patterns is what a batch file leaves out
// of a backup or a listing; each is one DOS name pattern.
constexpr uint8_t exclusion_capacity = 8;

// The tokenizer collects at most 128 characters into one token, and at most 35
// characters of a number text are converted.
constexpr uint8_t token_capacity = 128;
constexpr uint8_t number_text_capacity = 35;

// The contents scan reads through one static buffer, and the log file writes
// through another: 4096 bytes is a disk cluster on most DOS volumes.
constexpr uint16_t contents_buffer_size = 4096;
// The reads of a contents scan between two looks at the keyboard (256 KiB).
constexpr uint8_t contents_reads_per_key_check = 64;
constexpr uint16_t log_buffer_size = 4096;

// Standard output is buffered so that a redirected run does not make one DOS
// call per line; it is flushed before a command runs and before every halt.
constexpr uint16_t standard_output_buffer_size = 512;

// DOS paths hold at most 64 characters, so a walk is at most 32 directories
// deep below its start (each level adds at least a name and a backslash); one
// level more for the start directory itself.
constexpr uint8_t deepest_dos_walk = 33;

// The command tail at offset 80h of the program segment prefix.
constexpr uint8_t command_tail_capacity = 127;
// A command run for a hit: the tail of the command interpreter, 126
// characters before its carriage return, holds "/c " and the command.
constexpr uint8_t command_line_capacity = 123;
