// The detailed help (the H switch): the document, packed at build time from
// help.txt (tools/pack_help.py), expanded a line at a time and written to
// standard output, with a page stop after the 21st line and after every 23
// lines more, none after the last.
#include "diag/diag.h"
#include "driver/driver.h"
#include "dos/channel.h"

#include "help_data.inc"

namespace {

// The text is printable ASCII; every other code but the line end stands for
// a pair of codes, at entry (code - 127) mod 256 of help_pairs.
constexpr uint8_t first_literal = 32;
constexpr uint8_t last_literal = 126;
constexpr uint8_t packed_line_end = 10;
constexpr uint16_t help_stream_length = sizeof help_stream;
constexpr uint16_t lines_on_first_page = 21;
constexpr uint16_t lines_per_page = 23;

}  // namespace

bool next_help_line(help_reader& reader, text_ref line)
{
    line.clear();
    if (reader.offset >= help_stream_length) return false;
    while (reader.offset < help_stream_length) {
        const uint8_t code = help_stream[reader.offset++];
        if (code == packed_line_end) break;
        // Depth first, the first code of a pair on top: the characters come
        // out in order, and the stack never holds more than the deepest pair.
        uint8_t stack[help_expansion_depth];
        uint8_t top = 0;
        stack[top++] = code;
        while (top > 0) {
            const uint8_t c = stack[--top];
            if (c >= first_literal && c <= last_literal) {
                line.append_char(static_cast<char>(c));
            } else {
                const uint8_t entry = static_cast<uint8_t>(c - 127);
                stack[top++] = help_pairs[entry][1];
                stack[top++] = help_pairs[entry][0];
            }
        }
    }
    return true;
}

void show_detailed_help()
{
    help_reader reader{0};
    line_text line;
    uint16_t written = 0;
    uint16_t next_stop = lines_on_first_page;
    bool have_line = next_help_line(reader, line);
    while (have_line) {
        channel_write_line(standard_output, line);
        ++written;
        have_line = next_help_line(reader, line);
        if (have_line && written == next_stop) {
            next_stop = static_cast<uint16_t>(next_stop + lines_per_page);
            if (page_stop(true)) break;
        }
    }
    halt_with_code(0);
}
