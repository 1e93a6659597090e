// What is done with a hit: its line is written, placed in the caller's
// variable and checked against the stop mode, or substituted into a command
// that the command interpreter runs. The second-level variant acts on the
// entries that a filespec derived from the hit finds, instead of on the hit.
#include "diag/diag.h"
#include "report/report.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "support/strings.h"
#include "support/limits.h"

bool next_reached;            // stop mode next: the hit equal to the start value has been reported
bool last_placement_failed;  // the variable could not be set to the latest hit line
int32_t hit_count;            // hits met by the walk, for /I
bool part_left_undone;
bool left_out_warned;  // the warning for hits left out has been shown for the directory walked

// Each failure that the run otherwise passes over gets a warning line on the
// screen, so that a batch file's user learns why nothing happened; standard
// output and the exit code stay as they are, except in stop mode next, where
// a run whose variable does not end holding the hit it stopped on (or the
// last hit) ends with exit_next_not_placed.

// Attribute mask of the second-level find: normal, hidden, system, read-only,
// archive and shareable files; no directories, no volume label.
static constexpr uint8_t second_level_mask = 0xE7;

[[gnu::noinline]] static void warn_environment_not_set(text_view name, const env_set_outcome& outcome)
{
    channel_write(screen_output, "Warning: cannot set variable "_v);
    channel_write(screen_output, name);
    switch (outcome.result) {
    case env_set_no_room: channel_write_line(screen_output, ", no room in the caller's environment"_v); break;
    case env_set_not_written:
        channel_write(screen_output, ", the caller's environment cannot be written (DOS error "_v);
        channel_write_long(screen_output, outcome.error);
        channel_write_line(screen_output, ")"_v);
        break;
    case env_set_bad_name: channel_write_line(screen_output, ", the name cannot be set"_v); break;
    default: channel_write_line(screen_output, ", the caller's environment was not found"_v); break;
    }
}

[[gnu::noinline]] static void warn_command_not_started(uint8_t error)
{
    part_left_undone = true;
    channel_write(screen_output, "Warning: cannot start the command interpreter (DOS error "_v);
    channel_write_long(screen_output, error);
    channel_write_line(screen_output, ")"_v);
}

// Writes the line, places it and applies the stop mode, which may end the run.
static run_outcome report_line(text_view line)
{
    channel_write_line(standard_output, line);
    if (const run_outcome written = standard_output_outcome(); run_ends(written)) return written;
    // env_current_value holds the whole start value (as many characters as a
    // hit line), so the full line is compared exactly and a next loop over
    // lines longer than 79 characters still advances. A hit whose line is the
    // start value never ends a next run: one after the start value's hit
    // with the same line is passed as that hit is, so the run places a value
    // other than the one it started from, or ends with 18.
    const bool start_value =
        report_options.stop_mode == stop_rule::next && same_text(line, report_options.env_current_value);
    if (report_options.env_on) {
        const env_set_outcome placed = place_parent_variable(report_options.parent, report_options.env_name, line);
        last_placement_failed = placed.result != env_set_done;
        if (last_placement_failed) {
            warn_environment_not_set(report_options.env_name, placed);
            // A next loop whose variable keeps its old value would run the
            // same step again for ever: when the hit that ends the run
            // cannot be placed, the run ends with a code of its own.
            if (report_options.stop_mode == stop_rule::next && next_reached && !start_value)
                return outcome_of(run_end::code, exit_next_not_placed);
        }
    }
    if (start_value) {
        next_reached = true;
        return run_goes_on;
    }
    if (report_options.stop_mode == stop_rule::first || next_reached) return outcome_of(run_end::search_done, 0);
    return run_goes_on;
}

[[gnu::noinline]] static void warn_command_too_long(text_view command)
{
    part_left_undone = true;
    channel_write(screen_output, "Warning: command too long, not run: "_v);
    channel_write_line(screen_output, command);
    if (log_actions()) {
        channel_write(log_file, "Not executed, too long: "_v);
        channel_write_line(log_file, command);
    }
}

// The command for a hit, substituted within 255 characters, so that a doubled
// "~~" stays one literal "~" wherever the hit line pushes it. False, after the
// warning, when it is longer than a command tail can carry after "/c ": a
// command is not run rather than run cut. An empty command is left to the
// caller, which ends the run.
[[gnu::noinline]] static bool build_command(text_view line, text<command_line_capacity>& exec_line)
{
    text<255> substituted;
    substituted.assign(report_options.exec_command);
    substitute_pattern("~"_v, line, substituted);
    if (substituted.length > command_line_capacity) {
        warn_command_too_long(substituted.view().first(127));
        return false;
    }
    exec_line.assign(substituted);
    return true;
}

run_outcome run_command(text_view line)
{
    text<command_line_capacity> exec_line;
    if (!build_command(line, exec_line)) return run_goes_on;
    if (exec_line.empty()) {
        channel_write_line(screen_output, "Exec program string too long or not present"_v);
        return outcome_of(run_end::code, 1);
    }
    if (report_options.exec_echo) {
        channel_write(screen_output, "Executing "_v);
        channel_write_line(screen_output, exec_line);
    }
    if (log_actions()) {
        channel_write(log_file, "Executing "_v);
        channel_write_line(log_file, exec_line);
    }

    uint8_t error = dos_error_file_not_found;  // no command interpreter
    uint16_t return_word = 0;
    {
        path_text program;
        if (dos_command_interpreter(program)) {
            text<126> tail;
            tail.assign("/c "_v);
            tail.append(exec_line);
            // What the hits wrote so far comes before what the command writes,
            // and the log buffer is empty while the command runs (on DOS the
            // command may use its memory).
            channel_flush(standard_output);
            if (const run_outcome written = standard_output_outcome(); run_ends(written)) return written;
            channel_flush(log_file);
            error = dos_execute(program, tail, return_word);
            if (error != dos_ok) return_word = 0;
        }
    }
    if (log_actions()) {
        channel_write(log_file, "Execution result = "_v);
        channel_write_long(log_file, static_cast<int32_t>(error | return_word));
        channel_line_end(log_file);
    }
    if (error != dos_ok) warn_command_not_started(error);
    return run_goes_on;
}

void place_hit_count()
{
    if (!report_options.count_on) return;
    text<15> count;
    long_to_text(hit_count, count);
    const env_set_outcome placed = place_parent_variable(report_options.parent, report_options.count_name, count);
    if (placed.result != env_set_done) warn_environment_not_set(report_options.count_name, placed);
}

report_option_values report_settings{};  // {}: zeroed data, no start-up code
hit_line_form report_hit_form;

run_outcome process_hit(text_view directory, const dir_entry& entry)
{
    ++hit_count;
    if (!output_redirected) clear_screen_line();
    hit_line line;
    (void)format_hit_line(entry, directory, report_hit_form, line);  // whole, or left out by the walk
    if (report_options.exec_on) return run_command(line);
    return report_line(line);
}

// The filespec derived from the hit: the template's codes refer to the hit,
// and the first dos_path_limit characters count (79 on DOS; a host path is
// kept whole). False when it lost characters to its 255.
[[gnu::noinline]] static bool derive_second_level_filespec(text_view directory, const dir_entry& entry,
                                                           path_text& filespec)
{
    entry_parts parts;
    fill_entry_parts(entry, parts);
    const bool whole = expand_template(report_options.second_level_spec, entry, directory, parts, filespec);
    filespec.cut(dos_path_limit);
    return whole;
}

text_view hit_left_out(text_view directory, const dir_entry& entry)
{
    if (directory.length + entry.name.length > dos_path_limit) return "path too long"_v;
    if (report_options.second_level_on) {
        // A cut filespec could find the partner of another file.
        path_text filespec;
        return derive_second_level_filespec(directory, entry, filespec) ? text_view() : "filespec too long"_v;
    }
    hit_line line;
    return format_hit_line(entry, directory, report_hit_form, line) ? text_view() : "line too long"_v;
}

static void write_left_out_warning(channel& to, text_view directory, text_view why)
{
    channel_write(to, "Warning: hits left out in "_v);
    channel_write(to, directory);
    channel_write(to, ": "_v);
    channel_write_line(to, why);
}

void warn_hits_left_out(text_view directory, text_view why)
{
    part_left_undone = true;
    if (left_out_warned) return;
    left_out_warned = true;
    if (!output_redirected) clear_screen_line();
    write_left_out_warning(screen_output, directory, why);
    if (log_file.kind == channel_handle) write_left_out_warning(log_file, directory, why);
}

bool partner_lets_through(text_view directory, const dir_entry& entry)
{
    if (report_options.partner == partner_rule::none) return true;
    path_text filespec;
    (void)derive_second_level_filespec(directory, entry, filespec);  // whole, or left out by the walk
    search_record record;
    // Any error of the find (none found, no such path) is a partner missing.
    uint8_t error = dos_find_first(text_view(), filespec, second_level_mask, find_full_details, record);
    if (error != dos_ok) return true;
    if (report_options.partner == partner_rule::missing) return false;
    uint32_t newest = 0;
    for (; error == dos_ok; error = dos_find_next(record))
        if (record.entry.date_time > newest) newest = record.entry.date_time;
    return newest < entry.date_time;
}

run_outcome process_hit_second_level(text_view directory, const dir_entry& entry)
{
    ++hit_count;
    path_text filespec;
    (void)derive_second_level_filespec(directory, entry, filespec);  // whole, or left out by the walk
    // A filespec without drive and directory names the current directory of
    // the process, which the walk never changes. Any error of the find (none
    // found, no such path, a malformed filespec) ends this hit silently.
    search_record record;
    // Every entry found is reported, its details read by the line or the template.
    uint8_t error = dos_find_first(text_view(), filespec, second_level_mask, find_full_details, record);
    while (error == dos_ok) {
        if (!output_redirected) clear_screen_line();
        // The found entry's own parts, the first-level hit's directory.
        hit_line line;
        if (!format_hit_line(record.entry, directory, report_hit_form, line, true) && dos_leaves_out_cut_hits) {
            warn_hits_left_out(directory, "line too long"_v);
        } else {
            // A command runs once per hit, for its first found entry that is reported.
            if (report_options.exec_on) return run_command(line);
            const run_outcome reported = report_line(line);
            if (run_ends(reported)) return reported;
        }
        error = dos_find_next(record);
    }
    return run_goes_on;
}
