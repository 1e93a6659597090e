// The one way out of a run: halt_with_code and the messages in front of it,
// and the report of I/O errors by the action code.
#include "diag/diag.h"

#include "dos/dos.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "support/strings.h"

bool log_actions() { return log_options.action_code >= 10; }
bool log_parameters() { return log_options.action_code >= 20; }
bool log_statistics() { return log_options.action_code >= 30; }

// One warning line for a channel whose writes failed during the run, such as
// a log or a redirected standard output on a full disk; the run has gone on
// without them, so the exit code stays what the run made it.
[[gnu::noinline]] static void warn_write_failed(channel& to, const channel& c, text_view what)
{
    if (c.error == dos_ok) return;
    channel_write(to, "Warning: cannot write "_v);
    channel_write(to, what);
    channel_write(to, " (DOS error "_v);
    channel_write_long(to, c.error);
    channel_write_line(to, ")"_v);
}

void halt_with_code(uint8_t code)
{
    // Nothing that was written before the halt may stay in a buffer; the log
    // is written out here too, so that a failure of it can still be shown.
    channel_flush(standard_output);
    halt_if_output_gone();
    if (standard_output.error != dos_ok) {
        // Hits were lost: the run did not do what it was asked.
        if (code == 0 || code == exit_next_passed_last) code = standard_output.error;
        if (log_file.kind == channel_handle) warn_write_failed(log_file, standard_output, "standard output"_v);
    }
    channel_flush(log_file);

    clear_screen_line();
    warn_write_failed(screen_output, standard_output, "standard output"_v);
    warn_write_failed(screen_output, log_file, "the log file"_v);
    // Earlier write failures must not suppress what follows.
    channel_discard_error(screen_output);
    channel_discard_error(standard_output);
    channel_discard_error(log_file);
    if (code == 1) {
        // The cursor stands at column 1 of a blank line, so CR LF leaves an
        // empty line above the text.
        channel_write(screen_output, "\r\n"_v);
        channel_write_line(screen_output, "Halted by user"_v);
    } else if (log_options.debug_on) {
        channel_write(screen_output, "Halted with code "_v);
        channel_write_long(screen_output, code);
        channel_line_end(screen_output);
    }
    channel_close(screen_output);
    dos_terminate(code);
}

void halt_output_gone()
{
    standard_output.kind = channel_closed;
    standard_output.used = 0;
    standard_output.error = dos_ok;
    halt_with_code(exit_output_gone);
}

void halt_with_message(uint8_t code, text_view message)
{
    channel_write_line(screen_output, message);
    halt_with_code(code);
}

void fail_with_message(text_view message) { halt_with_message(1, message); }

// "Procedure: name  Code: n "text"" (the log's form has "Error - " in front).
static void build_io_error_text(text_view procedure, text_view message, uint8_t code, line_text& out)
{
    out.assign("Procedure: "_v);
    out.append(procedure);
    out.append("  Code: "_v);
    text<15> number;
    long_to_text(code, number);
    out.append(number);
    out.append(" \""_v);
    out.append(message);
    out.append_char('"');
}

bool io_errors_halt() { return log_options.action_code % 10 == 2; }

void log_io_error(text_view procedure, text_view message, uint8_t code)
{
    if (log_options.action_code <= 0) return;
    line_text report;
    build_io_error_text(procedure, message, code, report);
    channel_write(log_file, "Error - "_v);
    channel_write_line(log_file, report);
}

bool report_io_error(text_view procedure, text_view message, uint8_t code)
{
    const int32_t mode = log_options.action_code % 10;
    if (mode != 1 && mode != 2) return false;
    line_text report;
    build_io_error_text(procedure, message, code, report);
    if (mode == 1) {
        channel_write(log_file, "Error - "_v);
        channel_write_line(log_file, report);
        return false;
    }
    channel_write_line(screen_output, report);
    return true;
}
