// The usage screen (the ? switch): a summary of the syntax and the main
// switches in two screens, with a page stop between them; and the page stop
// that the detailed help shares.
#include "diag/diag.h"
#include "driver/driver.h"
#include "dos/channel.h"
#include "dos/console.h"

namespace {

// Each screen as one literal, a line end after every line.
constexpr char usage_first_screen[] =
    "Syntax: \n"
    "\n"
    "koz <spec> [<spec2> ... ] <options>\n"
    "\n"
    "Searches <dir> and tree for occurances of <spec>\n"
    "\n"
    "   /P:<path> - startup path \n"
    "   /On - output format  [n:0 full name,1 name only,2 dir only,3 drive only,\n"
    "         4 date/time,5 date, 6 size,7 all (like \"dir\")], more...(see /h help)\n"
    "   /E:<varname> - place filename of first match in environment\n"
    "   /R=str  - recursion display,  (<str> to stdout)\n"
    "\n"
    "   /Sn - stop on [n: 0 first, 1 next (must use same env var), 2 last] match\n"
    "   /Tn - tree search (0 no tree, 1 specified path, 2 entire drive, 3 all drives)\n"
    "   /@n - debug level (n: 0 display all vars, 1 trace, 2 continue on nonfatal)\n"
    "\n"
    "   /H  - detailed help (best to print it out)\n"
    "   /Zn - size greater than n (less than |n| if n < 0)\n"
    "\n";

constexpr char usage_second_screen[] =
    "   /Dn:<date val> - filter on date [n: 0 On, 1 on or before, 2 on or after,\n"
    "                    -1 before, -2 after]\n"
    "       date format is MM-DD-(YY)YY\n"
    "\n"
    "   /A:<attrib filters> - filters are RHSVDAM.  To exclude a file with A, use\n"
    "      \"a\".  To include use \"A\".  Filter not present is a don't care.\n"
    "\n"
    "   /[C|c]=<string>  file Contents filter (C-no case, c-use case)\n"
    "\n"
    "   /Xn={str} run command {str} in DOS shell.  Use ~ for file substitutesky.\n"
    "       if n = 1, koz displays command line.\n"
    "\n"
    "   /F=<D|\"-D\"|Z|\"-Z\"> - one hit: the newest, oldest, largest or smallest\n"
    "   /Wn - with /U: hits whose partner is missing (n: 0) or missing or older (1)\n"
    "\n";

// Writes n characters of lines ended by LF, each LF as the channel's line end.
void write_lines(const char* chars, uint16_t n)
{
    uint16_t start = 0;
    for (uint16_t i = 0; i < n; ++i) {
        if (chars[i] != '\n') continue;
        channel_write_line(standard_output, text_view(chars + start, static_cast<uint16_t>(i - start)));
        start = static_cast<uint16_t>(i + 1);
    }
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
    write_lines(usage_first_screen, sizeof usage_first_screen - 1);
    page_stop(false);
    write_lines(usage_second_screen, sizeof usage_second_screen - 1);
    halt_with_code(0);
}
