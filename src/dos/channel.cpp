// Text channels over the console facility and DOS handles.
#include "dos/channel.h"

#include "dos/dos.h"
#include "dos/console.h"
#include "support/strings.h"

// Routes text by a channel's kind: console text goes straight to the screen, while handle text is
// gathered in the caller's buffer or, without one, written at once. Writes, numbers and line ends
// all pass through channel_write, and bytes bound for a handle leave through write_out. A failed
// write there changes the kind, so later writes fall through and are dropped. A channel has to be
// assigned before it is written to.
channel screen_output;    // banner, display, messages, halt texts
channel standard_output;  // hit lines, recursion texts, usage, help
channel log_file;         // the log file, owned by diag
bool output_redirected;   // handle 1 is not the console

void assign_screen_channel(channel& c)
{
    c.kind = channel_console;
    c.handle = 0;
    c.buffer = nullptr;
    c.capacity = 0;
    c.used = 0;
    c.line_end = dos_line_end;
    c.error = 0;
}

void assign_handle_channel(channel& c, uint16_t handle, char* buffer, uint16_t capacity, text_view line_end)
{
    c.kind = channel_handle;
    c.handle = handle;
    c.buffer = buffer;
    // Capacity 0 is what channel_write tests for an unbuffered channel, so a null buffer must
    // force it.
    c.capacity = buffer ? capacity : 0;
    c.used = 0;
    c.line_end = line_end;
    c.error = 0;
}

static void write_out(channel& c, const char* chars, uint16_t count)
{
    if (count == 0) return;
    const uint8_t e = dos_write(c.handle, chars, count);
    if (e == dos_ok) return;
    if (c.error == 0) c.error = e;
    c.kind = channel_failed;
    c.used = 0;
}

// Writes out a full buffer up to its last line end and moves the line begun
// after it to the front; a buffer without a line end goes out whole.
static void flush_whole_lines(channel& c)
{
    uint16_t end = c.used;
    if (c.line_end.length > 0) {
        const char last = c.line_end.chars[c.line_end.length - 1];
        while (end > 0 && c.buffer[end - 1] != last) --end;
        // With no line end found the whole buffer must go, or no room would be freed and
        // channel_write would loop forever.
        if (end == 0) end = c.used;
    }
    write_out(c, c.buffer, end);
    if (c.kind != channel_handle) return;
    const uint16_t rest = static_cast<uint16_t>(c.used - end);
    // With 10 bytes "ab", CR, LF, "cdefgh", end is 4 and these 6 move to the front; ascending
    // order suits the overlap.
    for (uint16_t k = 0; k < rest; ++k) c.buffer[k] = c.buffer[end + k];
    c.used = rest;
}

void channel_flush(channel& c)
{
    if (c.kind != channel_handle || c.used == 0) return;
    const uint16_t n = c.used;
    c.used = 0;
    write_out(c, c.buffer, n);
}

void channel_write(channel& c, text_view t)
{
    switch (c.kind) {
    case channel_console:
        console_write(t.chars, t.length);
        return;
    case channel_handle:
        if (c.capacity == 0) {
            write_out(c, t.chars, t.length);
            return;
        }
        for (uint16_t i = 0; i < t.length;) {
            // A buffer filled exactly is written out only when more text arrives, or on flush or
            // close.
            if (c.used == c.capacity) flush_whole_lines(c);
            if (c.kind != channel_handle) return;
            uint16_t n = static_cast<uint16_t>(c.capacity - c.used);
            if (n > t.length - i) n = static_cast<uint16_t>(t.length - i);
            __builtin_memcpy(c.buffer + c.used, t.chars + i, n);
            c.used = static_cast<uint16_t>(c.used + n);
            i = static_cast<uint16_t>(i + n);
        }
        return;
    default:
        return;
    }
}

void channel_write_char(channel& c, char ch) { channel_write(c, text_view(&ch, 1)); }

void channel_write_long(channel& c, int32_t value)
{
    text<15> digits;
    long_to_text(value, digits);
    channel_write(c, digits);
}

void channel_line_end(channel& c) { channel_write(c, c.line_end); }

void channel_write_line(channel& c, text_view t)
{
    channel_write(c, t);
    channel_line_end(c);
}

void channel_close(channel& c)
{
    if (c.kind == channel_handle || c.kind == channel_failed) {
        // Does nothing for a failed channel, whose handle is still closed below.
        channel_flush(c);
        const uint8_t e = dos_close(c.handle);
        if (e != dos_ok && c.error == 0) c.error = e;
    }
    c.kind = channel_closed;
}

// The kind stays as it is, so a failed channel still drops text.
void channel_discard_error(channel& c) { c.error = 0; }
