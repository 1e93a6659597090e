// The program driver: start-up, the settings record, the run and its dispatch,
// the parameter report, the usage screen and the help.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "driver/entry.h"
#include "search/search.h"
#include "support/limits.h"
#include "support/text.h"
#include "support/types.h"


bool is_console_handle(uint16_t handle);
void reopen_standard_streams();
struct channel;
// The banner: the version, what the program does, a rule and an empty line.
void print_banner(channel& c, text_view version);
// Ends the run for a character that can never be a switch, which a switch
// parser has stopped at ("Error: switch ~ is not valid", exit code 1); does
// nothing for 0.
void reject_switch_char(char c);
// The log's rule between its blocks: this many dashes and a line end.
constexpr uint8_t log_rule_width = 74;
void write_log_rule();
// The banner's rule under its line: this many equals signs.
constexpr uint8_t banner_rule_width = 54;
enum totals_kind : uint8_t { totals_tree, totals_disk, totals_grand };
void write_totals_block(totals_kind kind, const counter_pair& pair);

// The start of the run, up to the search: console, channels, settings,
// filespecs; it ends the run itself when the switches say so.
void start_run();
// Settings, the parameter report, the usage screen and the help.
void build_settings();
// The path expansion: drive upper-cased or the current drive, the current
// directory of that drive in front of a relative path, upper case, "." and
// ".." resolved, never above the root; a bare drive gets its backslash.
void expand_path(text_view path, path_text& full);
// A typed text that names files, read into DOS's characters whole
// (dos_read_typed_name) in storage, where names are typed in UTF-8
// (dos_names_typed_in_utf8); elsewhere the text as typed.
inline text_view typed_name(text_view typed, path_text& storage)
{
    if (!dos_names_typed_in_utf8) return typed;
    storage.assign(typed);
    dos_read_typed_name(storage);
    return storage;
}
// The same assigned to out, cut there only after it was read.
inline void assign_typed_name(text_ref out, text_view typed)
{
    path_text storage;
    out.assign(typed_name(typed, storage));
}
void write_parameter_log();
[[noreturn]] void show_usage();
[[noreturn]] void show_detailed_help();

// The page stop of the usage screen (help_form false) and of the help: with
// standard output on the screen, a prompt and a wait for a key; the prompt
// line is wiped in any case. True when the help's wait ended with ESC.
bool page_stop(bool help_form);

// The texts packed at build time (help.txt, usage_first.txt, usage_second.txt),
// each read a line at a time from its start.
enum class packed_text : uint8_t { help, usage_first_screen, usage_second_screen };
struct help_reader {
    uint16_t offset;  // into the packed stream, at the next line
    uint16_t end;     // where the text ends in the stream
};
help_reader open_packed_text(packed_text which);
// The next line of the text, without its line end; false after the last.
bool next_help_line(help_reader& reader, text_ref line);

// The self-test of the program file (the * switch): ends the run.
[[noreturn]] void run_self_test();
