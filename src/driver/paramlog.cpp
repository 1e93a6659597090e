// The parameter report: every option in force, written to the log file once,
// before the search, so that a log shows under which settings its trace and
// statistics were made. Groups of switches that are off are left out.
#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "support/attributes.h"
#include "support/strings.h"
#include "dos/channel.h"
#include "switches/switches.h"

namespace {

void put(text_view t) { channel_write(log_file, t); }

void write_line(text_view t) { channel_write_line(log_file, t); }

// Ends whatever line is open: after put or channel_write_long it closes that line, and only at the
// start of a line does it leave an empty one.
void write_empty_line() { channel_line_end(log_file); }

// An empty line, then the label and the value as one line.
void write_group(text_view label, text_view value)
{
    write_empty_line();
    put(label);
    write_line(value);
}

// Indexed by report_style; the custom template is written apart.
constexpr text_view style_names[] = {
    "Full Path"_v,
    "Name only"_v,
    "Directory only"_v,
    "Drive only"_v,
    "Date/Time only"_v,
    "Date only"_v,
    "Size only"_v,
    "DOS Directory format"_v,
    "File name with no extension"_v,
    "Extension with no name"_v,
    "No extension filename, with path"_v,
    "All of path except drive letter"_v,
    "Relative path"_v,
    "  Custom, see next line."_v,
};

// Indexed by stop_mode and tree_mode; an unrecognised mode has no text.
constexpr text_view stop_names[] = {
    "  -s, Stop on first hit"_v,
    "  -s, Stop on next hit"_v,
    "  -s, Stop on last hit"_v,
};
constexpr text_view tree_names[] = {
    "  -t, No tree search"_v,
    "  -t, Subtree search"_v,
    "  -t, Drive tree search"_v,
    "  -t, Global tree search"_v,
};

// An empty line, then the text of mode when the table has one.
void write_mode_line(const text_view* names, uint8_t count, uint8_t mode)
{
    write_empty_line();
    // The callers pass 3 and 4, the lengths of the two tables, so a mode at or past the end is
    // never used as an index and leaves just the empty line.
    if (mode < count) write_line(names[mode]);
}

void write_attributes()
{
    const search_option_values& o = search_options;
    write_line("  -a, Attributes: "_v);
    for (const attribute_name& a : attribute_names) {
        put(a.label);
        // The mask decides first: a bit clear there means the attribute is not tested, and its bit
        // in values is then not looked at.
        if (!(o.attributes.mask & a.bit))
            write_line("Don't care"_v);
        else
            write_line((o.attributes.values & a.bit) ? "On"_v : "Off"_v);
    }
}

void write_date_filter()
{
    const search_option_values& o = search_options;
    write_empty_line();
    put("  -d, Date filter "_v);
    const date_rule rule = o.date_mode;
    if (rule == date_rule::after || rule == date_rule::on_or_after) put("later than "_v);
    if (rule == date_rule::before || rule == date_rule::on_or_before) put("before "_v);
    if (rule == date_rule::same_day) put("on "_v);
    // This compares the numeric values of date_rule, so renumbering its enumerators would change
    // the wording written here.
    if (rule > date_rule::same_day) put("or equal to "_v);
    // The date appears as typed after /D, not as the parsed filter_date, and this call ends the
    // line the puts above have built.
    write_line(switch_text('D', false, true));
}

// "MM-DD-YYYY", as a /D date is written.
void write_date(const date_time& d)
{
    const uint16_t parts[3] = {d.month, d.day, d.year};
    for (uint8_t i = 0; i < 3; ++i) {
        if (i > 0) channel_write_char(log_file, '-');
        // Pads to two digits: month 3, day 9, year 2024 come out as 03-09-2024.
        if (parts[i] < 10) channel_write_char(log_file, '0');
        channel_write_long(log_file, parts[i]);
    }
}

void write_age_filter()
{
    const search_option_values& o = search_options;
    write_empty_line();
    // The sign of age_days picks the side, while age_bound was computed from its magnitude. With n
    // = -30 the bound is 30 days before today and the text says "before"; with n = 0 it is today,
    // "on or after".
    put(o.age_days < 0 ? "  -n, Age filter, before "_v : "  -n, Age filter, on or after "_v);
    write_date(o.age_bound);
    put(" 00:00:00, n = "_v);
    channel_write_long(log_file, o.age_days);
    write_empty_line();
}

}  // namespace

// Runs as the last step of build_settings, once the switches have been taken and checked, so it
// shows the settings after defaults and adjustments. A refused switch ends the run before this
// point.
void write_parameter_log()
{
    // The log file has been open since its creation, so appending is writing.
    const search_option_values& o = search_options;

    write_log_rule();
    write_line("Parameter logging on:"_v);
    write_empty_line();
    write_line("Command line:"_v);
    write_line(command_tail);
    write_line("---"_v);
    put("Filespecs: "_v);
    for (uint8_t i = 1; i <= parameter_count(); ++i) {
        put(parameter_text(i, true));
        channel_write_char(log_file, ' ');
    }
    write_empty_line();
    if (o.exclusions.count != 0) {
        put("Exclusions: "_v);
        // Parameters count from 1, but exclusions from 0; the second test keeps the index inside
        // items whatever count says.
        for (uint8_t i = 0; i < o.exclusions.count && i < exclusion_capacity; ++i) {
            put(o.exclusions.items[i]);
            channel_write_char(log_file, ' ');
        }
        write_empty_line();
    }
    write_empty_line();
    write_line("---"_v);
    write_attributes();

    if (o.contents_on) {
        // write_group ends its line, so the search text stands alone on the next one. It is not
        // empty here, since take_contents turns the filter off for an empty text.
        write_group("  -c, Contents "_v, o.contents_case_sensitive ? "(Case sensitive) "_v : ":"_v);
        write_line(o.contents_text);
    }
    if (o.date_mode != date_rule::none) write_date_filter();
    if (o.age_filter_on) write_age_filter();
    // In stop mode next, take_next_start clears env_on when the variable has no value, so this
    // group is then missing even though /E was given.
    if (report_options.env_on) write_group("  -e, Environment: "_v, report_options.env_name);
    if (report_options.count_on) write_group("  -i, Hit count in: "_v, report_options.count_name);
    if (log_options.action_code > 0) {
        write_empty_line();
        put("  -l, Logging with Action code = "_v);
        channel_write_long(log_file, log_options.action_code);
        put(" and log file "_v);
        write_line(log_options.log_name);
    }

    write_empty_line();
    put("  -o, Report style: "_v);
    const hit_style style = report_options.report_style;
    // A style above custom gets an empty text, which still ends the line begun by the label.
    write_line(style <= hit_style::custom ? style_names[static_cast<uint8_t>(style)] : text_view());
    // With /K given, take_report_style has already decoded the template, so the log receives the
    // resulting characters, not the typed notation.
    if (style == hit_style::custom) write_line(report_options.custom_template);

    write_group("  -p, Start path (-P): "_v, o.start_path);

    if (o.show_recursion) {
        write_empty_line();
        write_line("  -r, Show recursion on."_v);
        if (!o.recursion_text.empty()) {
            put("Output recursion as: "_v);
            write_line(o.recursion_text);
        }
    }

    write_mode_line(stop_names, 3, static_cast<uint8_t>(report_options.stop_mode));
    write_mode_line(tree_names, 4, static_cast<uint8_t>(o.tree_mode));
    if (o.depth_limit_on) {
        write_empty_line();
        put("  -m, Depth limit: levels below the start = "_v);
        channel_write_long(log_file, o.depth_limit);
        write_empty_line();
    }

    if (report_options.exec_on) {
        write_empty_line();
        write_line("  -x, Execution: "_v);
        // The echo is on only when the number given with /X is exactly 1.
        if (report_options.exec_echo) write_line("   * Display command"_v);
        put("   * command = "_v);
        write_line(report_options.exec_command);
    }
    if (o.size_filter_on) {
        write_empty_line();
        put(o.size_at_least ? "  -z, Size filter, equal or larger than "_v
                            : "  -z, Size filter, equal or smaller than "_v);
        // Room for a minus sign and the 20 digits of the largest unsigned 64-bit number.
        text<21> bound;
        // The sign is put back as it was typed, since size_bound holds only the magnitude: /Z-5000
        // logs "smaller than -5000", /Z5000 logs "larger than 5000", and /Z0, also an upper limit,
        // logs a plain 0.
        if (!o.size_at_least && o.size_bound != 0) bound.append_char('-');
        append_decimal(o.size_bound, bound);
        put(bound);
        write_empty_line();
    }

    write_empty_line();
    write_line("end parameter logging"_v);
    write_log_rule();
}
