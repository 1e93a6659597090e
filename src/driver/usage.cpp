// The usage screen (the ? switch): a summary of the syntax and the main
// switches in two screens, with a page stop between them; and the page stop
// that the detailed help shares.
#include "diag/diag.h"
#include "driver/driver.h"
#include "dos/channel.h"
#include "dos/console.h"

namespace {

// Writes one of the screens, packed with the help (usage_first.txt and
// usage_second.txt), each line with the channel's line end.
void write_screen(packed_text which)
{
    help_reader reader = open_packed_text(which);
    line_text line;
    while (next_help_line(reader, line)) channel_write_line(standard_output, line);
}

}  // namespace

bool page_stop(bool help_form)
{
    uint8_t last_key = 0;
    if (!output_redirected) {
        if (help_form) set_text_attribute(static_cast<uint8_t>(text_attribute() | 0x80));
        channel_write(standard_output, help_form ? "Press any key to continue <ESC aborts>"_v
                                                 : "Press any key to continue "_v);
        channel_flush(standard_output);
        // read_key waits for the first key; the keys typed ahead of the
        // last one are read too, so that only the last one decides.
        last_key = read_key();
        while (key_waiting()) last_key = read_key();
        if (help_form) set_text_attribute(static_cast<uint8_t>(text_attribute() & 0x7F));
    }
    clear_screen_line();
    return help_form && last_key == key_escape;
}

void show_usage()
{
    write_screen(packed_text::usage_first_screen);
    page_stop(false);
    write_screen(packed_text::usage_second_screen);
    halt_with_code(0);
}
