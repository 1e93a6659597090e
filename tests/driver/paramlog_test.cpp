// The parameter report in the log file: the whole report for the settings of
// a plain run, and the optional groups one at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "dos/channel.h"
#include "switches/switches.h"
#include "text_helpers.h"

namespace {


// Builds the parameter report in memory and compares its text, whole for a plain run and in
// fragments for the optional groups. The settings are globals shared by all the tests, so each
// report starts from the plain settings, then takes the changes of its case. After that the
// command line is parsed, the log channel is pointed at this buffer, the report is written and its
// bytes are read back. The fragments often include the neighbouring lines, which pins a group's
// place as well as its wording.
char log_buffer[8192];

// The settings of a run with nothing but /L20, started in C:\WORK.
void plain_settings()
{
    // Whole structures are replaced, so a switch turned on by an earlier case, such as the
    // environment or the execution group, cannot leak into the next report. A new setting with a
    // plain value other than its default belongs below.
    search_settings = search_option_values{};
    log_settings = log_option_values{};
    report_settings = report_option_values{};
    // These four are examined with their values left clear, which the report shows as Off.
    // Attributes outside the mask show as Don't care.
    search_settings.attributes.mask = attr_hidden | attr_system | attr_volume | attr_directory;
    log_settings.action_code = 20;
    log_settings.log_name.assign("KOZ.LOG"_v);
    report_settings.report_style = hit_style::name_only;
    search_settings.start_path.assign("C:\\WORK\\"_v);
    report_settings.stop_mode = stop_rule::last;
    search_settings.tree_mode = tree_scope::directory;
    search_settings.date_mode = date_rule::none;
}

// The report for the given command line (parsed for its parameters and the
// /D text) and the settings as they stand.
std::string report_for(const std::string& line)
{
    // The report prints this text as it was given, without the blank added below for the parser.
    command_tail.assign(view_of(line));
    // A named string, not a temporary: it lives until the function returns, so the text the parser
    // was shown still exists while the report is written.
    const std::string padded = line + " ";
    parse_switches(view_of(padded), true);
    // Attached anew for each report, so the text starts at the front of the buffer. The result is
    // read from memory, so a report has to fit in the buffer whole.
    assign_handle_channel(log_file, 99, log_buffer, sizeof log_buffer, "\r\n"_v);
    write_parameter_log();
    // The length comes from the channel's count, as nothing here puts a terminating zero after the
    // text.
    return std::string(log_buffer, log_file.used);
}

// The line of dashes that opens and closes the report.
const std::string rule(74, '-');

TEST(ParameterLog, PlainRunReportsEveryLineInOrder)
{
    plain_settings();
    // Adjacent literals are joined before any + is applied, so this is the rule, one long text,
    // the rule again and a line end. The blanks before some line ends are part of the report.
    const std::string expected = rule + "\r\n"
        "Parameter logging on:\r\n"
        "\r\n"
        "Command line:\r\n"
        " /L20\r\n"
        "---\r\n"
        "Filespecs: \r\n"
        "\r\n"
        "---\r\n"
        "  -a, Attributes: \r\n"
        "      Read Only    - Don't care\r\n"
        "      Hidden       - Off\r\n"
        "      System       - Off\r\n"
        "      Volume Label - Off\r\n"
        "      Directory    - Off\r\n"
        "      Archive      - Don't care\r\n"
        "      Share        - Don't care\r\n"
        "\r\n"
        "  -l, Logging with Action code = 20 and log file KOZ.LOG\r\n"
        "\r\n"
        "  -o, Report style: Name only\r\n"
        "\r\n"
        "  -p, Start path (-P): C:\\WORK\\\r\n"
        "\r\n"
        "  -s, Stop on last hit\r\n"
        "\r\n"
        "  -t, No tree search\r\n"
        "\r\n"
        "end parameter logging\r\n" + rule + "\r\n";
    // Equality of the whole text also proves that no optional group appears in a plain run.
    EXPECT_EQ(report_for(" /L20"), expected);
}

// One report to check: the line is parsed and printed, while the settings the report shows are put
// in place by hand through the function.
struct group_case {
    const char* what;
    const char* line;
    // Handed the search settings; the log and report settings are globals that the functions
    // change directly.
    std::function<void(search_option_values&)> set;
    const char* expected;  // a part of the report, line ends included
};

// Each row changes only what its group needs, on top of the plain settings.
const group_case group_cases[] = {
    {"filespecs keep their order, lose their quotes, are not cut", "*.bak \"my file\" LONGERTHAN12.TXT /L20",
     [](search_option_values&) {}, "Filespecs: *.bak my file LONGERTHAN12.TXT \r\n\r\n---\r\n"},
    {"attributes on, off and not examined", "/L20", [](search_option_values& o) {
         // The mask chooses what is examined and the value then decides. Read Only is in the mask
         // but not in the values, so Off; Archive and Share are in both, so On; Hidden is in
         // neither, so Don't care.
         o.attributes.mask = attr_read_only | attr_archive | attr_shareable;
         o.attributes.values = attr_archive | attr_shareable;
     },
     "Read Only    - Off\r\n      Hidden       - Don't care\r\n      System       - Don't care\r\n"
     "      Volume Label - Don't care\r\n      Directory    - Don't care\r\n      Archive      - On\r\n"
     "      Share        - On\r\n"},
    {"contents, case ignored", "/L20", [](search_option_values& o) {
         o.contents_on = true;
         o.contents_text.assign("total due"_v);
     },
     "Share        - Don't care\r\n\r\n  -c, Contents :\r\ntotal due\r\n\r\n  -l,"},
    {"contents, case respected", "/L20", [](search_option_values& o) {
         o.contents_on = true;
         o.contents_case_sensitive = true;
         o.contents_text.assign("Abc"_v);
     },
     "\r\n  -c, Contents (Case sensitive) \r\nAbc\r\n"},
    {"date before", "/D-1=01-01-93 /L20", [](search_option_values& o) {
         // Only the rule is set here. The date itself comes from the /D text on the command line
         // and is printed as typed there, less any quotes.
         o.date_mode = date_rule::before;
     },
     "\r\n\r\n  -d, Date filter before 01-01-93\r\n\r\n  -l,"},
    {"date on or before", "/D1=01-01-93 /L20", [](search_option_values& o) {
         o.date_mode = date_rule::on_or_before;
     },
     "  -d, Date filter before or equal to 01-01-93\r\n"},
    {"date on or after, quotes stripped", "/D2=\"3-7-94\" /L20", [](search_option_values& o) {
         o.date_mode = date_rule::on_or_after;
     },
     "  -d, Date filter later than or equal to 3-7-94\r\n"},
    {"date on the day never says or equal", "/D=01-15-94-13:45:30 /L20", [](search_option_values& o) {
         o.date_mode = date_rule::same_day;
     },
     "  -d, Date filter on 01-15-94-13:45:30\r\n"},
    {"environment", "/E /L20", [](search_option_values&) {
         report_settings.env_on = true;
         report_settings.env_name.assign("_KOZ_"_v);
     },
     "\r\n\r\n  -e, Environment: _KOZ_\r\n\r\n  -l, Logging"},
    {"action code and log name", "/L31=C:\\LOGS\\RUN.LOG", [](search_option_values&) {
         log_settings.action_code = 31;
         log_settings.log_name.assign("C:\\LOGS\\RUN.LOG"_v);
     },
     "  -l, Logging with Action code = 31 and log file C:\\LOGS\\RUN.LOG\r\n"},
    {"first predefined style", "/O0 /L20",
     [](search_option_values&) { report_settings.report_style = hit_style::full_path; },
     "  -o, Report style: Full Path\r\n\r\n"},
    {"last predefined style", "/O12 /L20",
     [](search_option_values&) { report_settings.report_style = hit_style::relative_path; },
     "  -o, Report style: Relative path\r\n\r\n"},
    {"custom template on the next line", "/O=~f.~e /L20", [](search_option_values&) {
         report_settings.report_style = hit_style::custom;
         report_settings.custom_template.assign("~f.~e"_v);
     },
     "  -o, Report style:   Custom, see next line.\r\n~f.~e\r\n\r\n  -p,"},
    {"recursion without a text", "/R /L20", [](search_option_values& o) { o.show_recursion = true; },
     "C:\\WORK\\\r\n\r\n  -r, Show recursion on.\r\n\r\n  -s,"},
    {"recursion with a text", "/R=~ /L20", [](search_option_values& o) {
         // The text printed is the setting, "Dir ~", not the "~" on the command line. It needs its
         // own flag: the row above sets none and gets no second line.
         o.show_recursion = true;
         o.recursion_text.assign("Dir ~"_v);
         o.recursion_text_on = true;
     },
     "  -r, Show recursion on.\r\nOutput recursion as: Dir ~\r\n\r\n"},
    {"stop first, subtree", "/S0 /T1 /L20", [](search_option_values& o) {
         report_settings.stop_mode = stop_rule::first;
         o.tree_mode = tree_scope::subtree;
     },
     "\r\n\r\n  -s, Stop on first hit\r\n\r\n  -t, Subtree search\r\n\r\n"},
    {"stop next, drive", "/S1 /T2 /L20", [](search_option_values& o) {
         report_settings.stop_mode = stop_rule::next;
         o.tree_mode = tree_scope::drive;
     },
     "  -s, Stop on next hit\r\n\r\n  -t, Drive tree search\r\n"},
    {"unrecognised modes keep only their empty lines", "/S5 /T4 /L20", [](search_option_values& o) {
         // After the path's own line end come three empty lines: one closing the path group, one
         // for the stop rule and one for the tree mode.
         report_settings.stop_mode = stop_rule::unrecognised;
         o.tree_mode = tree_scope::unrecognised;
     },
     "C:\\WORK\\\r\n\r\n\r\n\r\nend parameter logging\r\n"},
    {"all drives", "/T3 /L20", [](search_option_values& o) { o.tree_mode = tree_scope::all_drives; },
     "  -t, Global tree search\r\n"},
    {"execution with echo", "/X1 /L20", [](search_option_values&) {
         // Echo adds the display line in front of the command; the next row, without it, goes
         // straight from the heading to the command.
         report_settings.exec_on = true;
         report_settings.exec_echo = true;
         report_settings.exec_command.assign("del ~"_v);
     },
     "\r\n\r\n  -x, Execution: \r\n   * Display command\r\n   * command = del ~\r\n\r\nend"},
    {"execution without echo", "/X /L20", [](search_option_values&) {
         report_settings.exec_on = true;
         report_settings.exec_command.assign("type ~"_v);
     },
     "  -x, Execution: \r\n   * command = type ~\r\n"},
    {"size at least", "/Z100 /L20", [](search_option_values& o) {
         o.size_filter_on = true;
         o.size_at_least = true;
         o.size_bound = 100;
     },
     "\r\n\r\n  -z, Size filter, equal or larger than 100\r\n\r\nend"},
    {"size at most, with its minus sign", "/Z-4097 /L20", [](search_option_values& o) {
         // The bound is kept as a plain 4097 and the direction in a flag, which stays false from
         // the reset and means at most. The minus sign is part of the report's text.
         o.size_filter_on = true;
         o.size_bound = 4097;
     },
     "  -z, Size filter, equal or smaller than -4097\r\n"},
    {"size zero is at most", "/Z0 /L20", [](search_option_values& o) {
         o.size_filter_on = true;
         // At most as well, but zero is printed without a minus sign.
         o.size_bound = 0;
     },
     "  -z, Size filter, equal or smaller than 0\r\n"},
    {"size beyond 32-bit signed numbers", "/Z3000000000 /L20", [](search_option_values& o) {
         o.size_filter_on = true;
         o.size_at_least = true;
         // Above 2147483647: printed as a signed 32-bit number it would read -1294967296.
         o.size_bound = 3000000000u;
     },
     "  -z, Size filter, equal or larger than 3000000000\r\n"},
    {"size at most beyond 32-bit signed numbers", "/Z-4294967295 /L20", [](search_option_values& o) {
         o.size_filter_on = true;
         // The largest unsigned 32-bit value; as a signed one it would read -1.
         o.size_bound = 4294967295u;
     },
     "  -z, Size filter, equal or smaller than -4294967295\r\n"},
};

TEST(ParameterLog, OptionalGroups)
{
    for (const group_case& c : group_cases) {
        // Must come before the case's own changes, which it would otherwise wipe out.
        plain_settings();
        c.set(search_settings);
        const std::string report = report_for(c.line);
        // A mismatch prints the whole report and goes on to the next case.
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.what << "\n" << report;
    }
}

// The switches beyond the classic set: each after the lines of its group.
const group_case added_group_cases[] = {
    {"age, on or after, after the attributes", "/N1 /L20", [](search_option_values& o) {
         o.age_filter_on = true;
         o.age_days = 1;
         // The bound is given outright, so the expected text does not depend on the day the test
         // runs. The fields are year, month, day and the time, printed as 12-24-2026 00:00:00.
         o.age_bound = date_time{2026, 12, 24, 0, 0, 0};
     },
     "Share        - Don't care\r\n\r\n  -n, Age filter, on or after 12-24-2026 00:00:00, n = 1\r\n\r\n  -l,"},
    {"age, before, after the date filter", "/D-1=01-01-93 /N-2 /L20", [](search_option_values& o) {
         o.date_mode = date_rule::before;
         o.age_filter_on = true;
         // A negative count of days goes with "before", a positive one with "on or after".
         o.age_days = -2;
         o.age_bound = date_time{1999, 3, 7, 0, 0, 0};
     },
     "  -d, Date filter before 01-01-93\r\n\r\n  -n, Age filter, before 03-07-1999 00:00:00, n = -2\r\n\r\n  -l,"},
    {"exclusions after the filespecs", "*.* /V=*.BAK;TEMP /L20", [](search_option_values& o) {
         // The count has to match the items filled in below; both then appear in this order, each
         // followed by a blank.
         o.exclusions.count = 2;
         o.exclusions.items[0].assign("*.BAK"_v);
         o.exclusions.items[1].assign("TEMP"_v);
     },
     "Filespecs: *.* \r\nExclusions: *.BAK TEMP \r\n\r\n---\r\n"},
    {"hit count after the environment", "/E=HIT /I=COUNT /L20", [](search_option_values&) {
         report_settings.env_on = true;
         report_settings.env_name.assign("HIT"_v);
         report_settings.count_on = true;
         report_settings.count_name.assign("COUNT"_v);
     },
     "\r\n\r\n  -e, Environment: HIT\r\n\r\n  -i, Hit count in: COUNT\r\n\r\n  -l,"},
    {"hit count without the environment", "/I=COUNT /L20", [](search_option_values&) {
         // The environment group stays off here, which shows that the count line does not depend
         // on it.
         report_settings.count_on = true;
         report_settings.count_name.assign("COUNT"_v);
     },
     "Share        - Don't care\r\n\r\n  -i, Hit count in: COUNT\r\n\r\n  -l,"},
    {"depth after the tree mode", "/T1 /M2 /X=x /L20", [](search_option_values& o) {
         o.tree_mode = tree_scope::subtree;
         o.depth_limit_on = true;
         o.depth_limit = 2;
         // Execution is turned on only to give the depth line a known neighbour, the "-x," that
         // ends the expected text.
         report_settings.exec_on = true;
         report_settings.exec_command.assign("x"_v);
     },
     "  -t, Subtree search\r\n\r\n  -m, Depth limit: levels below the start = 2\r\n\r\n  -x,"},
};

TEST(ParameterLog, AddedSwitchGroups)
{
    for (const group_case& c : added_group_cases) {
        plain_settings();
        c.set(search_settings);
        const std::string report = report_for(c.line);
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.what << "\n" << report;
    }
    // Without them the report is as it was: no line of theirs.
    plain_settings();
    // Taken after a fresh reset, since the last case left the depth limit and the execution group
    // on.
    const std::string report = report_for(" /L20");
    for (const char* absent : {"Exclusions:", "  -n,", "  -i,", "  -m,"})
        EXPECT_EQ(report.find(absent), std::string::npos) << absent;
}

}  // namespace
