// The walk over a host tree: what it returns when a step ends the run, and
// that it stops at once at every level then (no further hit, no totals, no
// exit trace of the directories it leaves), with its depth back at 0; and a
// root's volume label on a DOS whose find of every entry delivers it and on
// one whose find leaves it out.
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

// A root's label on both kinds of DOS: the walk's find of every entry (FFh)
// delivers it first in the root, or leaves it out and only a find for the
// label alone (08h) gives it. Either way it is an entry of the root like
// any other (filters, counts, hit); on the second kind it is the root's last
// entry and costs one find first more, made in a root only, and only when
// the root's entries ran out.
struct label_case {
    const char* name;
    const char* start;
    const char* filespec;
    const char* attributes;  // /A
    const char* exclusion;   // /V, "" for none
    stop_rule stop;
    const char* output;              // standard output on both kinds of DOS
    const char* output_label_alone;  // where the label's place changes it: on the second kind
    counter_pair tree;               // the tree's totals (action code 30)
    std::vector<const char*> finds;  // the find first calls on both kinds
    bool label_find;                 // the second kind makes "C:\*.* 08" last
};

const label_case label_cases[] = {
    {"/A=V finds the label, counted among the root's entries", "C:\\", "*.*", "V", "", stop_rule::last,
     "C:\\C_DRIVE\r\n", nullptr, {4, 1, 0}, {"C:\\*.* FF", "C:\\SUB\\*.* FF"}, true},
    {"every entry: the label first where the find of every entry delivers it, else last", "C:\\", "*.*", "",
     "", stop_rule::last, "C:\\C_DRIVE\r\nC:\\SUB\\B.TXT\r\nC:\\SUB\r\nC:\\A.TXT\r\n",
     "C:\\SUB\\B.TXT\r\nC:\\SUB\r\nC:\\A.TXT\r\nC:\\C_DRIVE\r\n", {4, 4, 0},
     {"C:\\*.* FF", "C:\\SUB\\*.* FF"}, true},
    {"/V leaves the label out as any other name", "C:\\", "*.*", "V", "C_DRIVE", stop_rule::last, "", nullptr,
     {3, 0, 1}, {"C:\\*.* FF", "C:\\SUB\\*.* FF"}, true},
    {"a directory below the root has no label to look for", "C:\\SUB\\", "*.*", "V", "", stop_rule::last, "",
     nullptr, {1, 0, 0}, {"C:\\SUB\\*.* FF"}, false},
    {"a stop mode that ends the root's walk ends it before the label is looked for", "C:\\", "A.TXT", "hsvd", "",
     stop_rule::first, "C:\\A.TXT\r\n", nullptr, {1, 0, 0}, {"C:\\*.* FF", "C:\\SUB\\*.* FF"}, false},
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
        search_settings = search_option_values{};
        report_settings = report_option_values{};
        log_settings = log_option_values{};
        hit_counters = hit_counter_set{};
        hit_count = 0;
        next_reached = false;
        skip_requested = false;
        host_find_label_alone(false);
        host_record_finds(false);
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
        prepare_run(c.stop, c.action_code, c.attributes);
        search_settings.contents_on = c.contents;
        search_settings.contents_text.assign("needle"_v);
        if (c.output_gone) {
            standard_output.kind = channel_failed;
            standard_output.error = dos_error_broken_pipe;
        }
    }
    void prepare_run(stop_rule stop, int32_t action_code, const char* attributes)
    {
        search_settings = search_option_values{};
        search_settings.filespec_count = 1;
        search_settings.filespecs[0].assign("*.*"_v);
        search_settings.tree_mode = tree_scope::subtree;
        search_settings.date_mode = date_rule::none;
        text<79> refused;
        ASSERT_TRUE(parse_attribute_filter(view_of(attributes), search_settings.attributes, refused));
        report_settings = report_option_values{};
        report_settings.stop_mode = stop;
        report_hit_form = hit_line_form{hit_style::full_path, &report_settings.custom_template,
                                        &report_settings.start_dir};
        log_settings = log_option_values{};
        log_settings.action_code = action_code;
        hit_counters = hit_counter_set{};
        output_redirected = true;
        assign_handle_channel(screen_output, 97, screen_buffer, sizeof screen_buffer, "\r\n"_v);
        assign_handle_channel(standard_output, 98, output_buffer, sizeof output_buffer, "\r\n"_v);
        assign_handle_channel(log_file, 99, log_buffer, sizeof log_buffer, "\r\n"_v);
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

TEST_F(SearchWalk, ARootsLabelIsAnEntryOnBothKindsOfDos)
{
    for (const bool label_alone : {false, true}) {
        host_find_label_alone(label_alone);
        for (const label_case& c : label_cases) {
            SCOPED_TRACE(std::string(c.name) + (label_alone ? ", the label to a find for it alone" : ""));
            prepare_run(c.stop, 30, c.attributes);
            search_settings.filespecs[0].assign(view_of(c.filespec));
            text<79> refused;
            if (*c.exclusion) {
                ASSERT_TRUE(parse_exclusions(view_of(c.exclusion), search_settings.exclusions, refused));
            }
            host_record_finds(true);
            recurs_dir_search(view_of(c.start));
            EXPECT_EQ(walk_depth, 0);
            EXPECT_EQ(std::string(output_buffer, standard_output.used),
                      label_alone && c.output_label_alone ? c.output_label_alone : c.output);
            EXPECT_EQ(hit_counters.tree.files, c.tree.files);
            EXPECT_EQ(hit_counters.tree.hits, c.tree.hits);
            EXPECT_EQ(hit_counters.tree.skipped, c.tree.skipped);
            std::vector<std::string> finds(c.finds.begin(), c.finds.end());
            if (label_alone && c.label_find) finds.push_back("C:\\*.* 08");
            const std::vector<std::string>& calls = host_find_calls();
            std::vector<std::string> firsts;
            for (const std::string& call : calls)
                if (call != "next") firsts.push_back(call);
            EXPECT_EQ(firsts, finds);
            // The walk's last call is a find next, or the label's find: nothing
            // is asked after it.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back(), label_alone && c.label_find ? finds.back() : "next");
        }
    }
}

}  // namespace
