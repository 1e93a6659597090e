// Text channels: the screen, standard output and the log file.
//
// A channel is attached to the console facility or to a DOS handle. A handle
// channel may have a buffer, written out when it is full (then up to its last
// line end, so that every write ends a line), on flush and on close. Write
// errors are kept in the channel (the first one), never reported by the
// channel itself, and cleared by channel_discard_error.
//
// A handle channel whose write fails takes nothing more until it is assigned
// again: what reached the handle stays whole lines, a prefix of what was
// written, never followed by text after a gap.
#pragma once

#include <cstdint>

#include "support/text.h"

// channel_failed: a handle channel after a failed write; closing it still closes the handle.
enum channel_kind : uint8_t { channel_closed, channel_console, channel_handle, channel_failed };

struct channel {
    uint8_t kind;
    uint16_t handle;
    char* buffer;        // null: unbuffered
    uint16_t capacity;
    uint16_t used;
    text_view line_end;  // written by channel_line_end
    uint8_t error;       // first DOS error since the last discard
};

extern channel screen_output;    // always the console facility
extern channel standard_output;  // the console, or handle 1 when redirected
extern channel log_file;         // the log file, open only when action_code > 0
// Standard output is not the console (handle 1 redirected), as the driver
// found it at start.
extern bool output_redirected;

// Binds a channel to the console facility (the screen).
void assign_screen_channel(channel& c);
// Binds a channel to a DOS handle, with an optional buffer.
void assign_handle_channel(channel& c, uint16_t handle, char* buffer, uint16_t capacity, text_view line_end);

void channel_write(channel& c, text_view t);
void channel_write_char(channel& c, char ch);
void channel_write_long(channel& c, int32_t value);
void channel_line_end(channel& c);
void channel_write_line(channel& c, text_view t);
// Writes out a handle channel's buffer.
void channel_flush(channel& c);
// Flushes, closes the handle of a handle channel, and marks the channel closed.
void channel_close(channel& c);
void channel_discard_error(channel& c);
