// The detailed help (the H switch): the document, packed at build time from
// help.txt (tools/pack_help.py) into pairs and references to repeated runs,
// expanded a line at a time and written to standard output, with a page stop
// after the 21st line and after every 23 lines more, none after the last.
#include "diag/diag.h"
#include "driver/driver.h"
#include "dos/channel.h"

#include "help_data.inc"

namespace {

// The text is printable ASCII. Codes 16 to 31 open a reference to a run of
// the stream further back, to be read again (tools/pack_help.py): with 24 to
// 31, the run's start in the next two bytes, low first, in 14 bits, and its
// length from the code and the top two bits; with 16 to 23 (near), a run of
// three bytes that ends at most 2048 bytes before the code, the distance
// from the code and the next byte. Every other code but the line end stands
// for a pair of codes, at entry (code - 127) mod 256 of help_pairs.
constexpr uint8_t first_literal = 32;
constexpr uint8_t last_literal = 126;
constexpr uint8_t packed_line_end = 10;
constexpr uint8_t first_near_reference = 16;
constexpr uint8_t near_run = 3;
constexpr uint8_t first_reference = 24;
constexpr uint8_t last_reference = 31;
constexpr uint8_t shortest_run = 4;
constexpr uint16_t lines_on_first_page = 21;
constexpr uint16_t lines_per_page = 23;

// Codes being read: the rest of the stream, a pair, or a run read again.
struct span {
    const uint8_t* at;
    const uint8_t* end;
};

}  // namespace

help_reader open_packed_text(packed_text which)
{
    const uint8_t n = static_cast<uint8_t>(which);
    return help_reader{document_starts[n], document_starts[n + 1]};
}

bool next_help_line(help_reader& reader, text_ref line)
{
    line.clear();
    if (reader.offset >= reader.end) return false;
    // Depth first, the innermost span on top: the characters come out in
    // order. Pairs and runs never hold a line end, so the line ends in the
    // bottom span, the stream's.
    span spans[help_span_depth];
    span* top = spans;
    top->at = help_stream + reader.offset;
    top->end = help_stream + reader.end;
    for (;;) {
        if (top->at == top->end) {
            if (top == spans) break;
            --top;
            continue;
        }
        const uint8_t code = *top->at++;
        if (code >= first_literal && code <= last_literal) {
            line.append_char(static_cast<char>(code));
            continue;
        }
        if (code == packed_line_end) break;
        const uint8_t* from;
        uint8_t length;
        if (code >= first_near_reference && code < first_reference) {
            const uint8_t low = *top->at++;
            from = top->at - 2 - ((code - first_near_reference) << 8 | low) - 1;
            length = near_run;
        } else if (code >= first_reference && code <= last_reference) {
            const uint8_t low = *top->at++;
            const uint8_t high = *top->at++;
            from = help_stream + (low | (high & 0x3F) << 8);
            length = static_cast<uint8_t>(shortest_run + 4 * (code - first_reference) + (high >> 6));
        } else {
            from = help_pairs[static_cast<uint8_t>(code - 127)];
            length = 2;
        }
        ++top;
        top->at = from;
        top->end = from + length;
    }
    reader.offset = static_cast<uint16_t>(spans[0].at - help_stream);
    return true;
}

void show_detailed_help()
{
    help_reader reader = open_packed_text(packed_text::help);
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
