// Hit reporting: the line of a hit, what is done with it, and the editor of
// the calling process's environment block.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "support/run_end.h"
#include "support/text.h"

// The /O number: the predefined style of a hit line by the number given, or
// the custom template (/O="...").
enum class hit_style : uint8_t {
    full_path = 0,
    name_only = 1,
    directory_only = 2,
    drive_only = 3,
    date_time = 4,
    date_only = 5,
    size_only = 6,
    listing_line = 7,
    name_without_extension = 8,
    extension_only = 9,
    path_without_extension = 10,
    path_without_drive = 11,
    relative_path = 12,
    custom = 13,
};

// The /S number: which hit ends the run. A number it does not know acts as
// last; the parameter report has no line for it.
enum class stop_rule : uint8_t {
    first = 0,  // /S0
    next = 1,   // /S1: the hit after the one the /E variable holds
    last = 2,   // /S2
    unrecognised = 255,
};

// The /F order: with one, the walk runs to its end keeping only the hit that
// comes first in it, and that one hit is acted on afterwards. Dates compare
// in the two-second units DOS keeps, sizes as file_size.
enum class hit_order : uint8_t {
    walk = 0,  // no /F: every hit in walk order
    newest,    // /F=D
    oldest,    // /F="-D"
    largest,   // /F=Z
    smallest,  // /F="-Z"
};

// The /W number: with /U, which first-level hits the partner that the /U
// template names lets through.
enum class partner_rule : uint8_t {
    none = 0,          // no /W: /U is a second-level search
    missing,           // /W0: no entry found for the partner
    missing_or_older,  // /W1: none, or the newest found is older than the hit
};

// The report and action options, the report's own record. The driver's
// settings step builds it (report_settings, its only writer); everything
// else reads it through report_options.
struct report_option_values {
    bool env_on;                  // /E
    text<15> env_name;            // /E, "_KOZ_" by default
    // The variable's value at start (stop mode next). It keeps as many
    // characters as a hit line has, so that a next loop over lines longer than
    // 79 characters still finds its place.
    text<dos_hit_line_limit> env_current_value;
    hit_style report_style;       // /O
    switch_value_text custom_template;    // /O="..."
    path_text start_dir;          // current directory at start, no trailing backslash
    stop_rule stop_mode;          // /S
    bool second_level_on;         // /U
    switch_value_text second_level_spec;  // /U
    bool exec_on;                 // /X
    switch_value_text exec_command;       // /X
    bool exec_echo;               // /X1
    bool count_on;                // /I given
    text<15> count_name;          // /I: the variable that receives the number of hits
    parent_environment parent;    // the calling process's environment block
    hit_order order;              // /F
    partner_rule partner;         // /W
};
extern report_option_values report_settings;
static constexpr const report_option_values& report_options = report_settings;

// The pieces of an entry that templates use.
struct entry_parts {
    text<12> base_name;  // the name before its dot, at most 8 characters
    text<12> extension;  // up to 3 characters after the dot
    text<20> size_text;  // the size, blank-padded on the left to 12 (a longer one kept whole)
};

uint8_t dot_position(text_view name);  // from 1: the first dot of name + "."
void fill_entry_parts(const dir_entry& entry, entry_parts& parts);
void date_text(uint32_t packed, text_ref out);         // MM/DD/YY
void time_text(uint32_t packed, text_ref out);         // HH:MM:SS, hour blank-padded
void attribute_text(uint8_t attribute, text_ref out);  // "rhsvdam", set bits in capitals
void dir_name_columns(text_view name, text_ref out);   // 12 characters
void dir_date_time_text(const date_time& d, text_ref out);  // 16 characters
void dir_listing_line(const dir_entry& entry, text_ref out);  // 39 characters
// What a hit line is made of: the report style, the template of the custom
// style and the directory relative paths start from.
struct hit_line_form {
    hit_style style;
    const switch_value_text* custom_template;
    const path_text* start_dir;
};
// The line of a hit: dos_hit_line_limit characters (127 on DOS, 255 on the
// host), the text that holds it.
using hit_line = text<dos_hit_line_limit>;
// The line of a hit in a form, at most dos_hit_line_limit characters. False
// when the line lost characters to that limit, to out's maximum or to a
// template's expansion; true when it is whole. Worked out only where such a
// hit is left out (dos_leaves_out_cut_hits); elsewhere always true.
// second_level: the entry was found by a second-level search.
bool format_hit_line(const dir_entry& entry, text_view directory, const hit_line_form& form, text_ref out,
                     bool second_level = false);
// The form of the hits of this run, set by the settings step.
extern hit_line_form report_hit_form;
// True when a comes strictly before b in the order (never for walk): a tie
// is false, so the hit met first keeps its place.
bool comes_first(hit_order order, const dir_entry& a, const dir_entry& b);
// With an order, the one hit kept while the walk runs: the hit that comes
// first of those met so far, with its directory (a path of the walk).
struct kept_hit_record {
    bool found;
    dir_entry entry;
    text<dos_walk_path_capacity> directory;
};
extern kept_hit_record kept_hit;
// What a walk of an order looks for: the first hit (every stop mode but
// next), or, in stop mode next, the anchor (the last hit in the order whose
// line is the variable's value) and then the first hit after it.
enum class order_walk : uint8_t { first_hit = 0, find_anchor, after_anchor };
extern order_walk order_pass;
// Starts a walk of the search for pass, before its first hit: the hits are
// counted from the first, and none is kept.
void start_order_walk(order_walk pass);
// With an order, takes a hit of the walk: keeps it when it comes before the
// one kept (the first kept when none is), or, in the walk that looks for
// the anchor, notes it when it is the anchor so far.
void keep_if_first(text_view directory, const dir_entry& entry);
// True after the second walk of stop mode next when the anchor was found
// and no hit follows it: the loop has passed its last hit.
bool order_passed_last();
// Whether the hit's partner (the /U template expanded for it) lets it
// through the partner test (/W); true without one. A partner is an entry
// the second-level find delivers (files, hidden, system and read-only ones
// too; no directory); with wildcards "missing" means none, and "older"
// compares with the newest of them.
bool partner_lets_through(text_view directory, const dir_entry& entry);
// True when the line of a hit, or the second-level filespec made from it,
// shows its size, date, time or attributes, so that a hit must carry its
// details (find_request) when it is reported.
bool report_reads_details();
// Replaces the eight ~ codes in order; out (255, or a line's length for a
// second-level entry) receives the result. False when a step lost characters
// to out's maximum (worked out as format_hit_line's answer is).
bool expand_template(text_view template_text, const dir_entry& entry, text_view directory,
                     const entry_parts& parts, text_ref out);

extern bool next_reached;            // stop mode next: the start value's hit was reported
extern bool last_placement_failed;   // the variable could not be set to the latest hit line
extern int32_t hit_count;            // the hits of this run, each counted once, second level or not
// A hit was left without what it asked for: its command was not run (too long
// for a command tail, no interpreter to start), or it was left out of the
// report (below). The search goes on, and its normal end carries
// exit_part_undone instead of 0.
extern bool part_left_undone;

// Hits left out, where the platform leaves out what it cannot report whole
// (dos_leaves_out_cut_hits): a hit whose DOS path passes dos_path_limit, or
// whose line would be cut, gets no line, no variable and no command and is
// not counted; a warning names its directory instead.
// Why the hit in directory cannot be reported: "path too long", "line too
// long", "filespec too long" (its second-level filespec would be cut), or
// empty when it can. With /U the lines are those of the entries found, each
// left out on its own, with the same warning; the hit itself still counts.
text_view hit_left_out(text_view directory, const dir_entry& entry);
// The warning for hits left out of directory, on the screen and in the log,
// at most once per directory: the walk clears left_out_warned on entering a
// directory and gives it back the outer directory's value when it returns.
// Sets part_left_undone.
void warn_hits_left_out(text_view directory, text_view why);
extern bool left_out_warned;

// With /I, the hit count to its variable (a warning when it cannot be set):
// the normal end of a search, all searched or a stop mode's own end (codes 0
// and 18), does this before the run halts.
void place_hit_count();

// What is done with a hit; a stop mode reached, standard output gone or an
// empty command ends the run (returned, for the driver to carry out).
run_outcome process_hit(text_view directory, const dir_entry& entry);
run_outcome process_hit_second_level(text_view directory, const dir_entry& entry);
run_outcome run_command(text_view line);

// The calling process's environment block.
void get_parent_variable(const parent_environment& env, text_view name, text_ref out);
bool set_parent_variable(const parent_environment& env, text_view name, text_view value);
// The same, telling why a variable was not set: the block was not located (or
// has no terminator), the name cannot be an entry's, there is no room, or the
// platform could not make the change lasting (error: its DOS error code).
enum env_set_result : uint8_t { env_set_done, env_set_not_located, env_set_bad_name, env_set_no_room,
                                env_set_not_written };
struct env_set_outcome {
    env_set_result result;
    uint8_t error;
};
env_set_outcome place_parent_variable(const parent_environment& env, text_view name, text_view value);
// The entry of a variable, the name prepared as a set prepares it; -1 when
// there is none. The other operations on the block are dos.h's.
int32_t find_env_entry(const parent_environment& env, text_view name);
