// The start of the run: the console, the channels, the switches, the
// settings and the filespecs. On DOS this file, like the settings, the switch
// parser, the usage screen, the help, the parameter log and the self-test,
// lies in the program's start-up part, which DOS gets back before the first
// command the program starts: nothing here may be called, or pointed to, once
// the search has begun.
#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "search/search.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "support/strings.h"
#include "switches/switches.h"

void print_banner(channel& c, text_view version)
{
    channel_write(c, version);
    channel_write_line(c, program_purpose);
    for (uint8_t i = 0; i < banner_rule_width; ++i) channel_write_char(c, '=');
    channel_line_end(c);
    channel_line_end(c);
}

void reject_switch_char(char c)
{
    // Not the halt path: nothing has been set up that needs it.
    if (c == 0) return;
    channel_write(standard_output, "Error: switch "_v);
    channel_write_char(standard_output, c);
    channel_write(standard_output, " is not valid"_v);
    channel_line_end(standard_output);
    channel_flush(standard_output);
    dos_terminate(1);
}

// Where names are long, a filespec that holds a directory or a drive says
// on the screen that it never matches: a filespec is a name pattern only.
[[gnu::noinline]] static void warn_filespec_names_a_place(text_view filespec)
{
    channel_write(screen_output, "Warning: filespec "_v);
    channel_write(screen_output, filespec);
    channel_write_line(screen_output, " names a directory or drive, never matches (use /P)"_v);
}

// The non-switch parameters, quotes stripped, read as typed names and cut to
// 12 characters; "*.*" when there is none. Parameters beyond the fifteenth
// are not searched for. Where names are long, a filespec that is no 8.3
// pattern is kept whole as well (long_filespecs).
static void fill_filespecs()
{
    search_settings.filespec_count = 1;
    search_settings.filespecs[0].assign("*.*"_v);
    uint8_t n = parameter_count();
    if (n == 0) return;
    if (n > filespec_capacity) n = filespec_capacity;
    for (uint8_t i = 1; i <= n; ++i) {
        if (dos_long_names) {
            text<long_pattern_length> whole;
            assign_typed_name(whole, parameter_text(i, true));
            search_settings.filespecs[i - 1].assign(whole);
            keep_long_pattern(long_filespecs, static_cast<uint8_t>(i - 1), whole);
            if (pattern_names_a_place(whole)) warn_filespec_names_a_place(whole);
        } else {
            assign_typed_name(search_settings.filespecs[i - 1], parameter_text(i, true));
        }
    }
    search_settings.filespec_count = n;
}

void start_run()
{
    // The console, the channels, the first parse of the command tail.
    console_start();
    assign_screen_channel(screen_output);
    assign_screen_channel(standard_output);
    output_redirected = !is_console_handle(handle_standard_output);
    reject_switch_char(switch_parser_start());

    // The settings; from here on a halt closes the log.
    install_close_log_on_exit();
    walk_depth = 0;
    build_settings();
    log_settings.debug_on = switch_given('@', false);
    if (log_options.debug_on) {
        channel_write_line(screen_output, "Debugging on..."_v);
        channel_write(standard_output, "command line: {"_v);
        channel_write(standard_output, command_tail);
        channel_write_line(standard_output, "}"_v);
        halt_if_output_gone();
    }
    fill_filespecs();
}
