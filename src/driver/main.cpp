// The program entry and the run: the start (start.cpp), the search of the start
// path or of every drive from C to Z, the totals, the end.
#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "search/search.h"
#include "dos/channel.h"
#include "dos/console.h"
#include "support/strings.h"

static char standard_output_buffer[standard_output_buffer_size];  // redirected standard output

bool is_console_handle(uint16_t handle)
{
    const uint16_t info = dos_device_info(handle);
    return (info & 0x80) && (info & 0x03);
}

void reopen_standard_streams()
{
    // Standard input is never read through a channel: keys come from the
    // console facility, so only standard output needs re-attaching.
    if (output_redirected)
        assign_handle_channel(standard_output, handle_standard_output, standard_output_buffer,
                              standard_output_buffer_size, dos_line_end);
}

void write_log_rule()
{
    for (uint8_t i = 0; i < log_rule_width; ++i) channel_write_char(log_file, '-');
    channel_line_end(log_file);
}

void write_totals_block(totals_kind kind, const counter_pair& pair)
{
    static constexpr text_view file_labels[3] = {"      Tree total files: "_v, "      Disk total files: "_v,
                                                 "      Grand total files: "_v};
    static constexpr text_view hit_labels[3] = {"      Tree total hits: "_v, "      Disk total hits: "_v,
                                                "      Grand total hits: "_v};
    static constexpr text_view skipped_labels[3] = {"      Tree total skipped: "_v, "      Disk total skipped: "_v,
                                                    "      Grand total skipped: "_v};
    write_log_rule();
    write_count_lines(file_labels[kind], hit_labels[kind], skipped_labels[kind], pair);
    channel_line_end(log_file);
    write_log_rule();
}

// Carries out an end of the run. The normal end of a search, all searched or
// a stop mode's own end (codes 0 and 18), first places the hit count (/I);
// ESC's end carries code 1, whose halt shows "Halted by user".
[[noreturn]] static void end_run(run_outcome outcome)
{
    const run_end end = end_of(outcome);
    if (dos_pipes_break && end == run_end::output_gone) halt_output_gone();  // no code where pipes cannot break
    uint8_t code = code_of(outcome);
    if (end == run_end::search_done) {
        place_hit_count();
        if (code == 0 && part_left_undone) code = exit_part_undone;
    }
    halt_with_code(code);
}

// The end that the search passed up, if it is one.
static void end_run_if_asked(run_outcome outcome)
{
    if (run_ends(outcome)) end_run(outcome);
}

// The totals blocks follow a walk at action code 30 or more, unless stop
// mode next has passed its hit: the run then ends at the next hit (code 0)
// or, when none follows, with 18, before any totals, as a walk that ends the
// run writes none.
static bool totals_wanted()
{
    return log_statistics() && !(next_reached && report_options.stop_mode == stop_rule::next);
}

// Every drive from C to Z that answers a find first on its root.
static void search_all_drives()
{
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        skip_requested = false;
        text<3> root;
        root.append_char(letter);
        root.append(":\\"_v);
        search_record probe;
        const uint8_t error = dos_find_first(root, "*.*"_v, 0xFF, find_names_only, probe);
        // A drive that cannot be read (an empty CD-ROM drive) is passed by
        // with a warning: it must not end a search of every drive.
        if (directory_error_is_fault(error)) (void)report_unreadable_directory(root, error, false);
        if (error != dos_ok && error != dos_error_no_more_files && error != dos_error_file_not_found) continue;
        if (log_actions()) {
            channel_write(log_file, "Multi drive search: drive "_v);
            channel_write_char(log_file, letter);
            channel_line_end(log_file);
        }
        end_run_if_asked(recurs_dir_search(root));
        if (skip_requested && search_options.show_recursion) {
            clear_screen_line();
            channel_write(screen_output, "Drive "_v);
            channel_write_char(screen_output, letter);
            channel_write_line(screen_output, " skipped."_v);
        }
        if (totals_wanted()) {
            write_totals_block(totals_disk, hit_counters.disk);
            hit_counters.disk = counter_pair{0, 0, 0};
        }
    }
    if (totals_wanted()) write_totals_block(totals_grand, hit_counters.grand);
}

void koz_main()
{
    start_run();
    if (search_options.tree_mode == tree_scope::all_drives) {
        search_all_drives();
    } else {
        end_run_if_asked(recurs_dir_search(search_options.start_path));
        if (totals_wanted()) {
            if (search_options.tree_mode == tree_scope::subtree) write_totals_block(totals_tree, hit_counters.tree);
            if (search_options.tree_mode == tree_scope::drive) write_totals_block(totals_disk, hit_counters.disk);
        }
    }
    // Stop mode next has passed its last hit only when the whole search (every
    // filespec, every drive) found no hit after it: a hit after it, wherever
    // it was, has already ended the run with code 0.
    run_outcome searched = outcome_of(run_end::search_done, 0);
    if (next_reached && report_options.stop_mode == stop_rule::next) {
        (void)set_parent_variable(report_options.parent, report_options.env_name, text_view());
        searched = outcome_of(run_end::search_done, exit_next_passed_last);
    } else if (report_options.stop_mode == stop_rule::next && last_placement_failed) {
        // No hit equalled the start value: the variable must hold the last
        // hit, or the next run would start from the same place again.
        searched = outcome_of(run_end::code, exit_next_not_placed);
    }
    end_run(searched);
}
