// Halting, exit codes, the I/O error report and the log file.
//
// Every end of a run goes through halt_with_code; the log file is closed by the
// exit procedure close_log_on_exit, which the driver installs first of all.
#pragma once

#include <cstdint>

#include "dos/channel.h"
#include "dos/dos.h"
#include "support/run_end.h"
#include "support/text.h"

// The log options, the diagnostics' own record. The driver builds it as the
// run starts (log_settings, its only writer); everything else reads it
// through log_options.
struct log_option_values {
    bool debug_on;       // @: halt lines show their code, the command line is echoed
    int32_t action_code; // /L: log level and I/O error handling
    path_text log_name;  // /L, "KOZ.LOG" by default; at most dos_path_limit characters
    // The log as the walk meets it, once it is made: its directory in full
    // (ending in a backslash) and its name as its directory delivers it.
    path_text log_directory;
    text<12> log_entry_name;
};
extern log_option_values log_settings;
static constexpr const log_option_values& log_options = log_settings;

// Binds log_file to log_name with its 4096-byte buffer and creates it; the
// DOS error when it cannot be created (the settings step then halts with
// "Logfile specified, cannot open." and that error as exit code).
[[nodiscard]] uint8_t open_log_file();
// True for the log file itself, which is never a hit and never scanned: it
// changes while the walk reads it.
bool is_log_file(text_view directory, text_view name);
// The exit procedure: re-installs the one before it, closes log_file.
void close_log_on_exit();
// Installs close_log_on_exit, keeping the procedure installed before it.
void install_close_log_on_exit();

// Exit codes of the program's own (the others are 0, 1 and DOS error codes).
constexpr uint8_t exit_next_passed_last = 18;  // stop mode next: no hit after the variable's value
constexpr uint8_t exit_next_not_placed = 98;   // stop mode next: a hit could not be placed
// The search ran to its end, but a hit's command was not run or a hit could
// not be reported. Below 18, so that IF ERRORLEVEL 18 (the end of a next
// loop) stays false; DOS gives no error this number (14 is reserved there).
constexpr uint8_t exit_part_undone = 14;

// Writes out standard output and the log, clears the screen line, shows a
// warning for each of the two whose writes failed, shows the halt text,
// closes the screen, ends the process with the code; the exit procedures run.
// When standard output could not be written, the warning goes to the log as
// well, and an end that would report success (0 or 18) carries that DOS
// error instead.
[[noreturn]] void halt_with_code(uint8_t code);
// The exit code of a run whose standard output pipe was closed early: 128 and
// SIGPIPE (13), what a shell reports for a program such a pipe ended.
constexpr uint8_t exit_output_gone = 141;
// Ends the run when a write to standard output found its reader gone (a pipe
// closed early, dos_error_broken_pipe): what follows could only be lost, so
// nothing more is written to it, no warning is shown for it, and the run ends
// with exit_output_gone through halt_with_code, so the log is closed in order.
// Asked after every write to standard output that the run goes on from
// (standard_output_gone below the driver, which passes the end up); no code
// at all where pipes cannot break.
[[noreturn]] void halt_output_gone();
inline bool standard_output_gone()
{
    return dos_pipes_break && standard_output.error == dos_error_broken_pipe;
}
inline void halt_if_output_gone()
{
    if (standard_output_gone()) halt_output_gone();
}
// How the run goes on after a write to standard output: a reader gone ends
// it as above; any other failed write (a full disk, a write fault) ends it at
// once with that DOS error as exit code, since every hit after it would be
// lost and a batch file must not take an empty list for "nothing found".
inline run_outcome standard_output_outcome()
{
    if (standard_output.error == dos_ok) return run_goes_on;
    if (standard_output_gone()) return outcome_of(run_end::output_gone, exit_output_gone);
    return outcome_of(run_end::code, standard_output.error);
}
// The message and a line end on the screen, then halt_with_code(code).
[[noreturn]] void halt_with_message(uint8_t code, text_view message);
// halt_with_message(1, message).
[[noreturn]] void fail_with_message(text_view message);
// Reports an I/O error by action_code mod 10: 1 logs it, 2 shows it on the
// screen and returns true, for the caller to end the run with the code (the
// text halt_with_message would show), any other mode ignores it.
[[nodiscard]] bool report_io_error(text_view procedure, text_view message, uint8_t code);
// The log's line of an I/O error ("Error - Procedure: ..."), whenever the log
// is open, whatever the mode: for the errors that must never pass unseen.
void log_io_error(text_view procedure, text_view message, uint8_t code);
// True when I/O errors end the run (action code mod 10 = 2).
bool io_errors_halt();

// Log-level tests of action_code (never negative once the settings are built).
bool log_actions();     // 10 or more: trace lines, drives, commands
bool log_parameters();  // 20 or more: the parameter report
bool log_statistics();  // 30 or more: statistics and totals
