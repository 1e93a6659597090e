// The file search: the directory walk and the chain of tests that decides
// whether an entry is a hit. Matching knows nothing of walking; the walk hands
// every entry to entry_is_hit and every hit to the hit actions.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "support/limits.h"
#include "support/run_end.h"
#include "support/text.h"
#include "support/types.h"
#include "support/wildcard.h"

// The /D number: which dates pass, by the number given. A date of none
// means no /D switch.
enum class date_rule : int8_t {
    after = -2,        // /D-2: later than the date
    before = -1,       // /D-1: earlier than the date
    same_day = 0,      // /D0: on the date
    on_or_before = 1,  // /D1
    on_or_after = 2,   // /D2
    none = 127,        // no date filter
};

// The /T number: how far the walk goes. A number it does not know walks the
// subtree; the parameter report has no line for it.
enum class tree_scope : uint8_t {
    directory = 0,   // /T0: the start directory only
    subtree = 1,     // /T1
    drive = 2,       // /T2: the start drive from its root
    all_drives = 3,  // /T3
    unrecognised = 255,
};

// The attribute filter (/A): the bits examined and the value each must have.
struct attribute_filter {
    uint8_t mask;
    uint8_t values;
};

// The exclusions (/V): name patterns of entries that are no hit and not entered.
struct exclusion_list {
    uint8_t count;
    text<12> items[exclusion_capacity];
};

// The search options, the search's own record: the filters, the walk and
// its display. The driver's settings step builds it (search_settings, its
// only writer); everything else reads it through search_options. The
// report's and the log's options are records of their own (report_options,
// log_options).
struct search_option_values {
    attribute_filter attributes;  // /A
    bool contents_on;             // /C or /c
    bool contents_case_sensitive; // /c
    switch_value_text contents_text;      // /C
    date_rule date_mode;          // /D, none without it
    date_time filter_date;        // /D
    bool filter_time_given;       // the /D text carried a time of day
    bool control_char_syntax;     // /K
    path_text start_path;         // /P: full, upper case, ending in a backslash
    bool show_recursion;          // /R
    switch_value_text recursion_text;     // /R
    bool recursion_text_on;       // recursion_text is not empty
    tree_scope tree_mode;         // /T
    bool size_filter_on;          // /Z
    bool size_at_least;           // /Z n: at least n bytes; /Z-n and /Z0: at most n
    file_size size_bound;         // /Z: n
    bool age_filter_on;           // /N given
    int32_t age_days;             // /N: n, from -36500 to 36500
    date_time age_bound;          // /N: 00:00:00 of the day |n| days before today
    exclusion_list exclusions;    // /V
    bool depth_limit_on;          // /M given
    int32_t depth_limit;          // /M: levels of subdirectories entered below the start
    uint8_t filespec_count;       // filespecs, at least one once the driver filled them
    text<12> filespecs[filespec_capacity];
};
extern search_option_values search_settings;
static constexpr const search_option_values& search_options = search_settings;

// The filespecs and exclusions that are no 8.3 pattern (is_long_name_pattern),
// kept whole where entries have long names (dos_long_names); each such one
// names entries by their long name alone. Only the host build refers to
// these, so the DOS build leaves them out.
constexpr uint8_t long_pattern_length = 127;  // the longest switch text or parameter kept
struct long_pattern_set {
    uint16_t present;  // bit k: pattern k is a long one, held in patterns[k]
    text<long_pattern_length> patterns[filespec_capacity];
};
static_assert(exclusion_capacity <= filespec_capacity, "one set's room serves both lists");
extern long_pattern_set long_filespecs;   // by filespec number
extern long_pattern_set long_exclusions;  // by exclusion number
// Keeps pattern k of a set: whole, when it is a long one, and marks it so.
void keep_long_pattern(long_pattern_set& set, uint8_t k, text_view pattern);
// True when pattern k of the set is a long one.
inline bool is_long_pattern(const long_pattern_set& set, uint8_t k) { return (set.present >> k) & 1u; }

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

extern bool skip_requested;  // space with /R: abandon the current walk

// "     0" for no hit or no file, else hits * 100 / files with two decimals,
// right-aligned in six characters.
void hit_percentage(int32_t hits, int32_t files, text_ref out);
// Three lines to the log: files label and count, hits label and count, and
// the percentage line ("    ", the percentage, "% hits."); with exclusions in
// force a fourth, the skipped label and count.
void write_count_lines(text_view files_label, text_view hits_label, text_view skipped_label,
                       const counter_pair& pair);

extern uint8_t walk_depth;  // nesting level of the current walk call, 0 outside a walk

// Walks one directory (its full path, ending in a backslash) and, unless the
// search is limited to one directory, every subdirectory below it. A step
// that ends the run (ESC, a stop mode, standard output gone, an I/O error
// that halts) ends the walk at once, at every level, and its end is returned.
run_outcome recurs_dir_search(text_view directory);

// A hit acted on: with /U and no partner test (/W), the entries of its
// second level; otherwise the hit itself.
[[gnu::noinline]] run_outcome act_on_hit(text_view directory, const dir_entry& entry);
// The recursion text (/R) for a directory's first hit, to standard output.
void write_recursion_text(text_view directory);

// Whether a find first or find next error is a fault of the directory's
// reading (drive not ready, sector not found, read fault, general failure, a
// critical error failed) rather than its end ("no more files", and "file not
// found", which some DOS give for an empty root) or a directory that is not
// there ("path not found", a drive DOS does not know).
constexpr bool directory_error_is_fault(uint8_t error)
{
    return error != dos_ok && error != dos_error_no_more_files && error != dos_error_file_not_found &&
           error != dos_error_path_not_found && error != dos_error_bad_drive;
}
// A directory that cannot be read never passes unseen: a warning on the
// screen that names it and the error, the I/O error's line in the log
// whenever the log is open, and, when may_end and I/O errors halt (action
// code mod 10 = 2), the end of the run with the error as exit code.
run_outcome report_unreadable_directory(text_view directory, uint8_t error, bool may_end);

// The keyboard check made on entering a directory, before every name
// comparison and during a long contents scan: space with /R sets
// skip_requested; ESC ends the run (run_halted_by_key), any other key does not.
run_outcome check_keyboard();

// True when a filter of the run reads the size, date and time or read-only
// bit of an entry (/Z, /D, /N, /A with R), which it does only for an entry
// whose name one of the filespecs names.
bool filters_read_details();
// The answers of the test chain: the entry passes (entry_hit), it does not
// (entry_missed), or a test met an end of the run (ESC, an I/O error whose
// report halts), which is returned instead.
constexpr run_outcome entry_missed = run_goes_on;
constexpr run_outcome entry_hit = outcome_of(run_end::go_on, 1);
// Whether the entry passes the test chain for one of the filespecs. The
// entry must carry its details when filters_read_details() is true and its
// name passes a filespec.
run_outcome entry_is_hit(const dir_entry& entry, text_view directory);

// Attribute, size and date filters.
// The filter an attribute text asks for. False, with the message the run
// halts with, for a letter that names no attribute or one named twice;
// filter is then as it was.
bool parse_attribute_filter(text_view t, attribute_filter& filter, refusal_text& message);
// The /D text as the date of the rule (which sets the time of day of a date
// given without one), and whether it gave a time; false for a text that is
// no date, and d and time_given are then as they were.
bool parse_filter_date(text_view t, date_rule rule, date_time& d, bool& time_given);
// The days of a month with every fourth year a leap year, centuries included
// (the Julian rule), by which the /D dates are read; 0 for no month.
uint8_t days_in_month_julian(uint16_t month, uint16_t year);
bool date_time_before(const date_time& a, const date_time& b);
bool date_time_same(const date_time& a, const date_time& b, bool with_time);
bool attributes_pass(const dir_entry& entry);
bool date_passes(const dir_entry& entry);
bool size_passes(const dir_entry& entry);

// Age (/N): the date n days before today (the calendar's days, leap years by the
// Gregorian rule, as the clock keeps them), at 00:00:00; n from 0 on.
date_time days_before(const date_time& today, uint16_t n);
// With /N: n >= 0 passes the entries dated on or after age_bound, n < 0 those
// dated before it.
bool age_passes(const dir_entry& entry);

// Exclusions (/V): the list of name patterns, ";" between them, into list,
// and, where names are long (dos_long_names), each item that is no 8.3
// pattern whole into long_items (null: none kept, and such an item longer
// than 8.3 is too long). False, with the message the run halts with, for a
// drive or directory in an item, an item too long, more than
// exclusion_capacity items or none; list and long_items are then as they
// were.
bool parse_exclusions(text_view t, exclusion_list& list, long_pattern_set* long_items, refusal_text& message);
// True when the name matches one of the exclusions.
bool name_is_excluded(text_view name);
// True when the entry's long name matches one of the long exclusions.
bool long_name_is_excluded(const dir_entry& entry);

// Contents filter: entry_hit when the file holds the search text, else
// entry_missed, or the end of the run that ESC during the scan or an I/O
// error whose report halts asks for (the file closed first). size is the
// size its directory entry gives: where a short read is a fault
// (dos_short_read_is_fault), reads that end before it are a read error.
run_outcome filescan_contents(text_view file_name, file_size size, text_view search_text, bool case_sensitive);
