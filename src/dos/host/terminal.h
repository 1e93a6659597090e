// The host layer's terminal: its mode kept and restored around the run and
// around a child, the keys its escape sequences stand for, and the signals
// that end the run.
#pragma once

#include <cstdint>

// Puts the terminal back into the mode it had before console_start; safe to
// call at any time and more than once.
void console_restore_terminal();
// Applies the console's raw key mode again after console_restore_terminal.
void console_resume_terminal();
// Decodes bytes read from the terminal into read_key's codes: an escape
// sequence (ESC [ or ESC O and what follows) becomes 0 and a PC scan code (0
// for a sequence without one); any other ESC stays 27 and the bytes after it
// are keys of their own; Enter gives 13 and the delete key of a terminal 8.
// Returns the number of codes put into keys.
uint8_t decode_terminal_keys(const uint8_t* bytes, uint8_t count, uint8_t* keys, uint8_t capacity);
// Hands the terminal to a child that runs in the foreground (true) and takes
// it back when it has ended (false): the terminal's own mode while it runs,
// which no stop and continue changes, and SIGINT and SIGQUIT ignored; then
// the console's mode again.
void console_hold_for_child(bool hold);
// Asks for the halt as SIGINT or SIGTERM does, on behalf of the signal that
// ended a child; the process ends by that signal.
void console_interrupt_by(int signal_number);
// When a signal asked for the halt, ends the process by it (the terminal
// restored); returns only when none did.
void console_end_by_interrupt();
