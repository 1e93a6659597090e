// The console facility: straight to the text screen and from the keyboard.
//
// Screen output through it does not pass through DOS and is never redirected.
// The platform folders implement it: video memory and the BIOS on DOS;
// standard error and the keys of the controlling terminal on the host.
// Rows and columns count from 1 within the window, which is the whole screen.
#pragma once

#include <cstdint>

// Starts the facility; the window is the whole screen afterwards. Called first.
void console_start();
// Writes text at the cursor, which advances; CR, LF and BS move the cursor and
// the window scrolls at its bottom.
void console_write(const char* chars, uint16_t count);
// True when a keystroke is waiting; the key stays waiting.
bool key_waiting();
// Waits for a keystroke (yielding idle time while waiting), removes it and
// returns its character code without echo; a key without one gives 0 and its
// scan code on the next call. Ctrl-C and Ctrl-Break give ESC (27).
uint8_t read_key();
uint8_t cursor_row();
// Places the cursor; a position outside the window is ignored.
void move_cursor(uint8_t column, uint8_t row);
// Blanks the current line from the cursor to the right edge; the cursor stays.
void clear_to_line_end();
// Blanks the whole current line; the cursor goes to its first column.
inline void clear_screen_line()
{
    move_cursor(1, cursor_row());
    clear_to_line_end();
}
// The attribute byte with which the screen is written (bit 7: blinking).
uint8_t text_attribute();
void set_text_attribute(uint8_t attribute);

constexpr uint8_t key_escape = 27;
constexpr uint8_t key_space = 32;
