// The directory walk: one call per directory, entries in the order find next
// delivers them (a root's volume label last when the find of every entry
// leaves it out), a subdirectory walked completely before its own entry is
// counted and tested, statistics and trace lines by the action code.
//
// All levels share one path buffer: a directory's path is a prefix of every
// path below it, so each call keeps only its length, and a view of the buffer
// with that length stays valid while deeper calls append to it. Work that
// needs a 256-byte text lives in separate procedures, keeping the frame of
// the recursion small enough for the deepest DOS tree.
#include "diag/diag.h"
#include "report/report.h"
#include "search/search.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "support/strings.h"

search_option_values search_settings{};  // {}: zeroed data, no start-up code
hit_counter_set hit_counters;           // entries seen and hits, at action code 30 or more
bool skip_requested;                    // the space bar (with /R) abandons the current walk

uint8_t walk_depth;  // 1 for the directory the driver passes, one more per level

static char walk_path[255];  // the path of the directory being walked, and of its parents

[[gnu::noinline]] static void write_trace(text_view what, text_view directory)
{
    channel_write_char(log_file, '(');
    channel_write_long(log_file, walk_depth);
    channel_write(log_file, what);
    channel_write_line(log_file, directory);
}

[[gnu::noinline]] static void write_directory_statistics(text_view directory, const counter_pair& counts)
{
    channel_line_end(log_file);
    channel_write(log_file, "      Totals for "_v);
    channel_write(log_file, directory);
    channel_write_line(log_file, ":"_v);
    channel_line_end(log_file);
    write_count_lines("      Directory total files: "_v, "      Directory total hits: "_v,
                      "      Directory total skipped: "_v, counts);
    channel_line_end(log_file);
}

static void add_pair(counter_pair& sum, const counter_pair& counts)
{
    sum.files += counts.files;
    sum.hits += counts.hits;
    sum.skipped += counts.skipped;
}

[[gnu::noinline]] void write_recursion_text(text_view directory)
{
    if (!output_redirected) {
        clear_screen_line();
    }
    line_text line;
    line.assign(search_options.recursion_text);
    substitute_pattern("~"_v, directory, line);
    channel_write_line(standard_output, line);
}

// A subdirectory whose path would pass the walk's 255 characters is not
// entered, where the platform finds such paths (dos_leaves_out_cut_hits):
// the hits below it are left out, and the screen and the log say so.
static void write_not_searched(channel& to, text_view directory, text_view name)
{
    channel_write(to, "Warning: not searched, path too long: "_v);
    channel_write(to, directory);
    channel_write(to, name);
    channel_write_line(to, "\\"_v);
}

[[gnu::noinline]] static void warn_not_searched(text_view directory, text_view name)
{
    part_left_undone = true;
    if (!output_redirected) clear_screen_line();
    write_not_searched(screen_output, directory, name);
    if (log_file.kind == channel_handle) write_not_searched(log_file, directory, name);
}

run_outcome act_on_hit(text_view directory, const dir_entry& entry)
{
    return report_options.second_level_on && report_options.partner == partner_rule::none
               ? process_hit_second_level(directory, entry)
               : process_hit(directory, entry);
}

static void show_directory(text_view directory)
{
    move_cursor(1, cursor_row());
    channel_write(screen_output, directory);
    clear_to_line_end();
}

// With /M, the subdirectories of a directory are entered only while the
// levels below the start stay within the limit; the start directory is level 0.
static bool below_depth_limit()
{
    return !search_options.depth_limit_on || walk_depth <= search_options.depth_limit;
}

// What the walk asks of each entry: the details when a filter or the hit
// line reads them, and then only for the entries a filespec names, since no
// other entry is tested or reported. On DOS every entry carries them anyway
// (and no request takes room in the frame of each level).
static const find_request& walk_request()
{
    if (!dos_details_on_request) return find_full_details;
    if (!filters_read_details() && !report_reads_details()) return find_names_only;
    static find_request request;
    request.details = find_details::full;
    // A long filespec names entries by their long name, which the request
    // cannot carry: then every entry carries its details.
    if (dos_long_names && long_filespecs.present != 0) return find_full_details;
    request.patterns = search_options.filespecs;
    request.pattern_count =
        search_options.filespec_count < filespec_capacity ? search_options.filespec_count : filespec_capacity;
    return request;
}

// The volume label of a root whose entries ran out without one: a DOS whose
// find with every attribute bit leaves the label out (OpenDOS 7.01) gives it
// to one find for the label alone. "No more files" when it has none, or
// when what the find gives is no label. The record is the root's own, its
// enumeration ended (on DOS its find area, which DOS still holds as the
// current one after the root's last find first or next).
[[gnu::noinline]] static uint8_t find_root_label(search_record& record)
{
    const uint8_t error = dos_find_first(text_view(walk_path, 3), "*.*"_v, attr_volume, walk_request(), record);
    // What this one look gives instead of a label is no fault of the root's
    // entries, which have all come.
    return error == dos_ok && (record.entry.attribute & attr_volume) ? dos_ok : dos_error_no_more_files;
}

run_outcome report_unreadable_directory(text_view directory, uint8_t error, bool may_end)
{
    if (!output_redirected) clear_screen_line();
    channel_write(screen_output, "Warning: cannot read directory "_v);
    channel_write(screen_output, directory);
    channel_write(screen_output, " (DOS error "_v);
    channel_write_long(screen_output, error);
    channel_write_line(screen_output, ")"_v);
    line_text message;
    message.assign("Cannot read directory: "_v);
    message.append(directory);
    log_io_error("recurs_dir_search"_v, message, error);
    return may_end && io_errors_halt() ? outcome_of(run_end::code, error) : run_goes_on;
}

// Where drives are a map (the host's KOZ_DRIVE_A to KOZ_DRIVE_Z), a start
// path on a letter the map leaves out says so.
[[gnu::noinline]] static void warn_drive_not_mapped(char letter)
{
    channel_write(screen_output, "Warning: drive "_v);
    channel_write_char(screen_output, letter);
    channel_write(screen_output, ": is not mapped (no KOZ_DRIVE_"_v);
    channel_write_char(screen_output, letter);
    channel_write_line(screen_output, ")"_v);
}

// How the entries of a directory ended, when they ran out rather than the
// walk leaving them. A fault is reported; the start directory of a single
// walk that cannot be read at all ends the run with the error, since nothing
// was searched. A start directory that is not there says so on the screen
// (a mistyped start path must not look like "nothing found"); below the
// start a directory gone meanwhile, like the normal end, passes silently.
static bool start_unread;  // the find first of the walk's start directory failed

[[gnu::noinline]] static run_outcome end_of_entries(text_view directory, uint8_t error)
{
    const bool start = walk_depth == 1 && search_options.tree_mode != tree_scope::all_drives;
    const bool none_read = start && start_unread;
    if (directory_error_is_fault(error)) {
        const run_outcome reported = report_unreadable_directory(directory, error, true);
        if (run_ends(reported) || !none_read) return reported;
        return outcome_of(run_end::code, error);
    }
    if (start && (error == dos_error_path_not_found || error == dos_error_bad_drive)) {
        if (!output_redirected) clear_screen_line();
        channel_write(screen_output, "Warning: no such directory "_v);
        channel_write_line(screen_output, directory);
        if (!dos_drive_mapped(directory.chars[0])) warn_drive_not_mapped(directory.chars[0]);
    }
    return run_goes_on;
}

run_outcome recurs_dir_search(text_view directory)
{
    uint16_t length = directory.length < sizeof walk_path ? directory.length : sizeof walk_path;
    if (directory.chars != walk_path)
        for (uint16_t i = 0; i < length; ++i) walk_path[i] = directory.chars[i];
    const text_view here(walk_path, length);

    ++walk_depth;
    // The warning for hits left out is shown once for this directory; the
    // outer directory's state comes back when this one returns.
    const bool outer_left_out_warned = dos_leaves_out_cut_hits && left_out_warned;
    if (dos_leaves_out_cut_hits) left_out_warned = false;
    // ESC ends the run before the directory is read, and the space bar (with
    // /R) leaves it unread. A step that ends the run, or the space bar, leaves
    // the loop with error still dos_ok: the directory's totals and its exit
    // trace are written only when its entries ran out.
    run_outcome outcome = check_keyboard();
    if (!run_ends(outcome) && !skip_requested) {
        if (log_actions()) write_trace(") Entered recurs_dir_search "_v, here);
        counter_pair counts{0, 0, 0};
        bool first_hit_pending = true;
        if (search_options.show_recursion) show_directory(here);

        // A root's label comes with its other entries or else, once they have
        // run out without one, from find_root_label as the root's last entry:
        // after that entry nothing more is asked of DOS. A loop left early (an
        // end of the run, the space bar) looks for no label. The walk's paths
        // are full, so a root's is the only one of 3 characters ("C:\").
        bool label_wanted = length == 3;
        bool label_last = false;
        search_record record;
        uint8_t error = dos_find_first(here, "*.*"_v, 0xFF, walk_request(), record);
        if (walk_depth == 1) start_unread = error != dos_ok;
        for (;; error = label_last ? dos_error_no_more_files : dos_find_next(record)) {
            if (error != dos_ok) {
                if ((error != dos_error_no_more_files && error != dos_error_file_not_found) || !label_wanted) break;
                label_wanted = false;
                label_last = true;
                error = find_root_label(record);
                if (error != dos_ok) break;
            }
            dir_entry& entry = record.entry;
            if (entry.attribute & attr_volume) label_wanted = false;
            if (entry.name.length == 0 || entry.name.chars[0] == '.') continue;
            // An excluded entry is no hit, and an excluded directory is not entered.
            if (search_options.exclusions.count != 0 &&
                (name_is_excluded(entry.name) || (dos_long_names && long_name_is_excluded(entry)))) {
                if (log_statistics()) ++counts.skipped;
                continue;
            }
            if (entry.attribute & attr_directory) {
                // A subdirectory whose path would not fit is not entered, and
                // is named in a warning where the platform delivers such
                // paths; DOS never does, its paths are far shorter.
                if (search_options.tree_mode != tree_scope::directory && below_depth_limit()) {
                    if (length + entry.name.length + 1u <= sizeof walk_path) {
                        for (uint8_t i = 0; i < entry.name.length; ++i) walk_path[length + i] = entry.name.chars[i];
                        walk_path[length + entry.name.length] = '\\';
                        outcome = recurs_dir_search(
                            text_view(walk_path, static_cast<uint16_t>(length + entry.name.length + 1)));
                        if (run_ends(outcome)) break;
                    } else if (dos_leaves_out_cut_hits) {
                        warn_not_searched(here, entry.name);
                    }
                }
                if (skip_requested) break;
            }
            if (log_statistics()) ++counts.files;
            outcome = entry_is_hit(entry, here);
            // A hit that cannot be reported whole is no hit: the platform
            // says whether such hits are left out or cut.
            if (outcome == entry_hit && dos_leaves_out_cut_hits) {
                const text_view why = hit_left_out(here, entry);
                if (!why.empty()) {
                    warn_hits_left_out(here, why);
                    outcome = entry_missed;
                }
            }
            // With /W a hit of the filters is one only when its partner lets it through.
            if (outcome == entry_hit && !partner_lets_through(here, entry)) outcome = entry_missed;
            if (outcome == entry_hit) {
                if (log_statistics()) ++counts.hits;
                if (report_options.order != hit_order::walk) {
                    keep_if_first(here, entry);
                } else {
                    if (first_hit_pending && search_options.recursion_text_on) {
                        write_recursion_text(here);
                        outcome = standard_output_outcome();
                        if (run_ends(outcome)) break;
                    }
                    outcome = act_on_hit(here, entry);
                }
                first_hit_pending = false;
            }
            if (run_ends(outcome)) break;
        }

        if (error != dos_ok) outcome = end_of_entries(here, error);
        if (error != dos_ok && log_statistics()) {
            write_directory_statistics(here, counts);
            hit_counters.directory = counts;
            add_pair(hit_counters.tree, counts);
            add_pair(hit_counters.disk, counts);
            add_pair(hit_counters.grand, counts);
        }
        if (error != dos_ok && log_actions())
            write_trace(first_hit_pending ? ") Exiting recurs_dir_search (no hits): "_v
                                          : ") Exiting recurs_dir_search (hits)   : "_v,
                        here);
    }
    if (dos_leaves_out_cut_hits) left_out_warned = outer_left_out_warned;
    --walk_depth;
    return outcome;
}
