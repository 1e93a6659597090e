// The program driver: start-up, the settings record, the run and its dispatch,
// the parameter report, the usage screen and the help.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "driver/entry.h"
#include "support/limits.h"
#include "support/text.h"
#include "support/types.h"

// The one record of all option values, built once by build_settings and
// read-only afterwards (start_path and env_on excepted). The log options are
// diag's own record (log_options).
struct search_option_values {
    uint8_t attr_mask;            // /A: attribute bits examined
    uint8_t attr_values;          // /A: required value of each examined bit
    bool contents_on;             // /C or /c
    bool contents_case_sensitive; // /c
    text<127> contents_text;      // /C
    bool date_filter_on;          // /D given
    uint8_t date_mode;            // 0 none, 1 later, 2 earlier, 3 same day
    bool date_or_equal;           // the /D date itself passes
    date_time filter_date;        // /D
    bool filter_time_given;       // the /D text carried a time of day
    bool control_char_syntax;     // /K
    text<255> start_path;         // /P: full, upper case, ending in a backslash
    bool show_recursion;          // /R
    text<127> recursion_text;     // /R
    bool recursion_text_on;       // recursion_text is not empty
    uint8_t tree_mode;            // 1 dir, 2 subtree, 3 drive, 4 all drives, 0 unrecognised (acts as 2)
    bool size_filter_on;          // /Z
    int32_t size_limit;           // /Z
    bool age_filter_on;           // /N given
    int32_t age_days;             // /N: n, from -36500 to 36500
    date_time age_bound;          // /N: 00:00:00 of the day |n| days before today
    uint8_t exclusion_count;      // /V: name patterns of entries that are no hit and not entered
    text<12> exclusions[exclusion_capacity];
    bool depth_limit_on;          // /M given
    int32_t depth_limit;          // /M: levels of subdirectories entered below the start
    uint8_t filespec_count;       // filespecs, at least one once the driver filled them
    text<12> filespecs[filespec_capacity];
};
extern search_option_values search_options;

// Entries seen and hits, and the entries left out by an exclusion (/V): the
// directory counts (one walk call), the tree, disk and grand sums. Counted only
// at action code 30 or more.
struct counter_pair {
    int32_t files;
    int32_t hits;
    int32_t skipped;
};
struct hit_counter_set {
    counter_pair directory;
    counter_pair tree;
    counter_pair disk;
    counter_pair grand;
};
extern hit_counter_set hit_counters;

extern bool skip_requested;     // space with /R: abandon the current walk

bool is_console_handle(uint16_t handle);
void reopen_standard_streams();
struct channel;
// The banner: the version, what the program does, a rule and an empty line.
void print_banner(channel& c, text_view version);
// The rule of 74 dashes and a line end, in the log file.
void write_log_rule();
// "     0" for no hit or no file, else hits * 100 / files with two decimals,
// right-aligned in six characters.
void hit_percentage(int32_t hits, int32_t files, text_ref out);
// Three lines to the log: files label and count, hits label and count, and
// the percentage line ("    ", the percentage, "% hits."); with exclusions in
// force a fourth, the skipped label and count.
void write_count_lines(text_view files_label, text_view hits_label, text_view skipped_label,
                       const counter_pair& pair);
enum totals_kind : uint8_t { totals_tree, totals_disk, totals_grand };
void write_totals_block(totals_kind kind, const counter_pair& pair);

// Settings, the parameter report, the usage screen and the help.
void build_settings();
// The path expansion: drive upper-cased or the current drive, the current
// directory of that drive in front of a relative path, upper case, "." and
// ".." resolved, never above the root; a bare drive gets its backslash.
void expand_path(text_view path, text<255>& full);
void write_parameter_log();
[[noreturn]] void show_usage();
[[noreturn]] void show_detailed_help();

// The page stop of the usage screen (help_form false) and of the help: with
// standard output on the screen, a prompt and a wait for a key; the prompt
// line is wiped in any case. True when the help's wait ended with ESC.
bool page_stop(bool help_form);

// The help document, packed at build time, read a line at a time from its start.
struct help_reader {
    uint16_t offset;  // into the packed stream; 0 at the first line
};
// The next line of the document, without its line end; false after the last.
bool next_help_line(help_reader& reader, text_ref line);

// The self-test of the program file (the * switch): ends the run.
[[noreturn]] void run_self_test();
