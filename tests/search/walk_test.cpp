// The walk over a host tree: what it returns when a step ends the run, and
// that it stops at once at every level then (no further hit, no totals, no
// exit trace of the directories it leaves), with its depth back at 0.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "dos/channel.h"
#include "mapped_tree.h"
#include "report/report.h"
#include "search/search.h"
#include "text_helpers.h"

namespace {

struct walk_case {
    const char* name;
    stop_rule stop;
    int32_t action_code;  // 10 and up: trace lines; mod 10 of 2: an I/O error ends the run
    const char* attributes;  // /A: "hsvd" for files only, "hsv" for directories too
    bool contents;           // /C needle
    bool output_gone;     // standard output's reader gone before the walk
    run_end end;
    uint8_t code;
    const char* output;                  // standard output, whole
    std::vector<const char*> logged;     // lines the log holds
    std::vector<const char*> not_logged;
    const char* screen;                  // the screen holds this; "" for nothing at all
};

// C:\SUB\B.TXT and C:\A.TXT hold the needle. The host delivers a
// directory's subdirectories first, so SUB is walked before its own entry
// and A.TXT are tested; a directory's contents cannot be read.
const walk_case walk_cases[] = {
    {"all searched", stop_rule::last, 10, "hsvd", false, false, run_end::go_on, 0,
     "C:\\SUB\\B.TXT\r\nC:\\A.TXT\r\n",
     {"(2) Exiting recurs_dir_search (hits)   : C:\\SUB\\", "(1) Exiting recurs_dir_search (hits)   : C:\\"},
     {},
     ""},
    {"stop mode first ends at the hit one level down", stop_rule::first, 10, "hsvd", false, false,
     run_end::search_done, 0, "C:\\SUB\\B.TXT\r\n", {"(2) Entered recurs_dir_search C:\\SUB\\"}, {"Exiting"}, ""},
    {"standard output gone ends at the first hit", stop_rule::last, 10, "hsvd", false, true, run_end::output_gone,
     exit_output_gone, "", {"(2) Entered recurs_dir_search C:\\SUB\\"}, {"Exiting"}, ""},
    {"a contents error that halts ends at the entry", stop_rule::last, 12, "hsv", true, false, run_end::code, 5,
     "C:\\SUB\\B.TXT\r\n", {"(2) Exiting recurs_dir_search (hits)   : C:\\SUB\\"}, {"(1) Exiting"},
     "Procedure: filescan_contents  Code: 5 \"Cannot open: C:\\SUB for contents. \"\r\n"},
    {"a contents error that is logged lets the walk go on", stop_rule::last, 11, "hsv", true, false, run_end::go_on,
     0, "C:\\SUB\\B.TXT\r\nC:\\A.TXT\r\n",
     {"Error - Procedure: filescan_contents  Code: 5 \"Cannot open: C:\\SUB for contents. \""},
     {},
     ""},
};

class SearchWalk : public MappedTree {
protected:
    void SetUp() override
    {
        make_root("koz-walk");
        make_dir("SUB");
        put_file("SUB/B.TXT", "a needle\n");
        put_file("A.TXT", "the needle\n");
        map_drive('C', "");
        enter("");
        saved_screen = screen_output;
        saved_output = standard_output;
        saved_log = log_file;
        saved_redirected = output_redirected;
    }
    void TearDown() override
    {
        screen_output = saved_screen;
        standard_output = saved_output;
        log_file = saved_log;
        output_redirected = saved_redirected;
        search_options = search_option_values{};
        report_options = report_option_values{};
        log_options = log_option_values{};
        hit_counters = hit_counter_set{};
        hit_count = 0;
        next_reached = false;
        skip_requested = false;
        MappedTree::TearDown();
    }
    void put_file(const std::string& relative, const std::string& contents) const
    {
        std::ofstream(at(relative), std::ios::binary) << contents;
    }

    // The options of a run "koz /T1 /O0 /S<stop> /L<action code>" from C:\,
    // every channel caught in a buffer that is never written out.
    void prepare(const walk_case& c)
    {
        search_options = search_option_values{};
        search_options.filespec_count = 1;
        search_options.filespecs[0].assign("*.*"_v);
        search_options.tree_mode = tree_scope::subtree;
        search_options.date_mode = date_rule::none;
        text<79> refused;
        ASSERT_TRUE(parse_attribute_filter(view_of(c.attributes), refused));
        search_options.contents_on = c.contents;
        search_options.contents_text.assign("needle"_v);
        report_options = report_option_values{};
        report_options.stop_mode = c.stop;
        report_hit_form = hit_line_form{hit_style::full_path, &report_options.custom_template,
                                        &report_options.start_dir};
        log_options = log_option_values{};
        log_options.action_code = c.action_code;
        output_redirected = true;
        assign_handle_channel(screen_output, 97, screen_buffer, sizeof screen_buffer, "\r\n"_v);
        assign_handle_channel(standard_output, 98, output_buffer, sizeof output_buffer, "\r\n"_v);
        assign_handle_channel(log_file, 99, log_buffer, sizeof log_buffer, "\r\n"_v);
        if (c.output_gone) {
            standard_output.kind = channel_failed;
            standard_output.error = dos_error_broken_pipe;
        }
    }

    char screen_buffer[1024];
    char output_buffer[1024];
    char log_buffer[4096];
    channel saved_screen{}, saved_output{}, saved_log{};
    bool saved_redirected = false;
};

TEST_F(SearchWalk, AStepThatEndsTheRunEndsTheWalkAtOnce)
{
    for (const walk_case& c : walk_cases) {
        SCOPED_TRACE(c.name);
        prepare(c);
        const run_outcome outcome = recurs_dir_search("C:\\"_v);
        EXPECT_EQ(end_of(outcome), c.end);
        EXPECT_EQ(code_of(outcome), c.code);
        EXPECT_EQ(walk_depth, 0);
        EXPECT_EQ(std::string(output_buffer, standard_output.used), c.output);
        const std::string log(log_buffer, log_file.used);
        for (const char* line : c.logged) EXPECT_NE(log.find(std::string(line) + "\r\n"), std::string::npos) << log;
        for (const char* text : c.not_logged) EXPECT_EQ(log.find(text), std::string::npos) << log;
        EXPECT_EQ(std::string(screen_buffer, screen_output.used), c.screen);
    }
}

}  // namespace
