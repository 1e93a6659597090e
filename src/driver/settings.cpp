// Settings from switches: search_options built in a fixed order of steps, each
// value checked as it is taken, so the first wrong switch in that order
// decides the message. Every failure ends the run through fail_with_message.
#include "diag/diag.h"
#include "driver/driver.h"
#include "report/report.h"
#include "search/search.h"
#include "dos/channel.h"
#include "support/strings.h"
#include "switches/switches.h"

// The number by which a switch selects: the markers select as their low 16
// bits do (no number 0, a bare "-" 1); any other number is itself, so that one
// beyond 16 bits is no value of the switch, never taken modulo 65536.
static int32_t selector(int32_t number)
{
    if (number == number_missing) return 0;
    if (number == number_dash) return 1;
    return number;
}

void expand_path(text_view path, text<255>& full)
{
    char drive;
    text_view rest = path;
    if (path.length >= 2 && path[1] == ':') {
        drive = static_cast<char>(upcase_cp437(path[0]) & 0xFF);
        if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
        rest = path.from(2);
    } else {
        drive = static_cast<char>('A' + dos_current_drive());
    }

    // The path below the root, before "." and "..": the drive's current
    // directory in front of a relative path.
    text<255> joined;
    if (rest.length == 0 || rest[0] != '\\') {
        text<255> current;
        if (drive >= 'A' && drive <= 'Z' &&
            dos_current_directory(static_cast<uint8_t>(drive - 'A' + 1), current) == dos_ok) {
            joined.assign(current);
        }
        joined.append_char('\\');
    }
    joined.append(rest);
    upcase_ascii_in_place(joined);

    // Components, with "." dropped and ".." taking away the one before it;
    // the root is never left. Empty components (doubled backslashes) vanish.
    full.clear();
    full.append_char(drive);
    full.append(":\\"_v);
    const uint8_t root_length = full.length;
    uint16_t i = 0;
    while (i < joined.length) {
        while (i < joined.length && joined[static_cast<uint8_t>(i)] == '\\') ++i;
        const uint16_t start = i;
        while (i < joined.length && joined[static_cast<uint8_t>(i)] != '\\') ++i;
        const text_view component(joined.chars + start, static_cast<uint16_t>(i - start));
        if (component.length == 0 || same_text(component, "."_v)) continue;
        if (same_text(component, ".."_v)) {
            if (full.length > root_length) {
                uint8_t n = static_cast<uint8_t>(full.length - 1);  // drop the trailing backslash
                while (n > root_length && full[static_cast<uint8_t>(n - 1)] != '\\') --n;
                full.length = n;
            }
            continue;
        }
        full.append(component);
        full.append_char('\\');
    }
    // The form a DOS path takes: no trailing backslash except at the root.
    if (full.length > root_length && full[static_cast<uint8_t>(full.length - 1)] == '\\') --full.length;
}

// The log as the walk will meet it: the directory of its full path, and the
// name under which find first delivers it (a host file made under a long
// name is delivered under its alias).
static void take_log_identity()
{
    log_option_values& o = log_options;
    expand_path(o.log_name, o.log_directory);
    o.log_directory.cut(last_position_of('\\', o.log_directory));
    search_record found;
    if (dos_find_first(text_view(), o.log_name, 0x27, find_names_only, found) == dos_ok)
        o.log_entry_name.assign(found.entry.name);
}

// Step 4: the current directory, from the full form of "*.*" less "\*.*".
static void take_start_dir()
{
    text<255> here;
    expand_path("*.*"_v, here);
    here.cut(here.length >= 4 ? here.length - 4 : 0);
    report_options.start_dir.assign(here);
}

// Step 11: the /D number chooses the mode, its text the date.
static void take_date()
{
    int32_t n = switch_number('D', false);
    if (n == number_missing) n = 0;
    const int32_t rule = selector(n);
    if (rule < -2 || rule > 2) fail_with_message("Invalid option given for date inclusion"_v);
    search_options.date_mode = static_cast<date_rule>(rule);
    if (!parse_filter_date(switch_text('D', false, true), search_options.date_mode, search_options.filter_date))
        fail_with_message("Date/Time format error"_v);
}

// Step 18: a predefined style by number, or the custom template.
static void take_report_style()
{
    report_options.report_style = hit_style::name_only;
    if (!switch_given('O', false)) return;
    const int32_t n = switch_number('O', false);
    if (n == number_missing) {
        report_options.custom_template.assign(switch_text('O', false, true));
        report_options.report_style =
            report_options.custom_template.empty() ? hit_style::name_only : hit_style::custom;
    } else {
        const int32_t style = selector(n);
        if (style < 0 || style > 12) fail_with_message("Invalid value for -o option"_v);
        report_options.report_style = static_cast<hit_style>(style);
    }
    if (search_options.control_char_syntax && report_options.report_style == hit_style::custom)
        decode_control_chars(report_options.custom_template);
}

// Step 19: the start path in its full form, ending in a backslash.
static void take_start_path()
{
    text<255> given;
    if (switch_given('P', false)) given.assign(switch_text('P', false, true));
    dos_read_typed_name(given);
    expand_path(given, search_options.start_path);
    const uint8_t n = search_options.start_path.length;
    const char last = search_options.start_path.chars[n - 1];
    if (last != ':' && last != '\\') search_options.start_path.append_char('\\');
}

// Step 21: the stop mode.
static void take_stop_mode()
{
    report_options.stop_mode = stop_rule::last;
    if (switch_given('S', false)) {
        const int32_t n = switch_number('S', false);
        if (n == number_missing) fail_with_message("Value required for -s option"_v);
        const int32_t mode = selector(n);
        report_options.stop_mode = (mode >= 0 && mode <= 2) ? static_cast<stop_rule>(mode) : stop_rule::unrecognised;
    }
    if (report_options.stop_mode == stop_rule::next && !report_options.env_on)
        fail_with_message("Environment option not set, cannot do -s1"_v);
}

// Step 22: the tree mode; a drive search starts at the root of its drive.
static void take_tree_mode()
{
    search_options.tree_mode = tree_scope::directory;
    if (switch_given('T', false)) {
        const int32_t mode = selector(switch_number('T', false));
        search_options.tree_mode = (mode >= 0 && mode <= 3) ? static_cast<tree_scope>(mode) : tree_scope::unrecognised;
    }
    if (search_options.tree_mode == tree_scope::drive || search_options.tree_mode == tree_scope::all_drives)
        search_options.start_path.cut(3);
}

// A number switch of the added kind: without a number, or with a bare "-",
// "Value required for -x option"; outside low..high "Invalid value for -x
// option" (x the switch's small letter).
static int32_t take_bounded_number(char c, int32_t low, int32_t high)
{
    const int32_t n = switch_number(c, false);
    text<39> message;
    if (n == number_missing || n == number_dash) {
        message.assign("Value required for -"_v);
    } else if (n < low || n > high) {
        message.assign("Invalid value for -"_v);
    } else {
        return n;
    }
    message.append_char(static_cast<char>(c + 32));
    message.append(" option"_v);
    fail_with_message(message);
}

// The size filter (/Z): /Zn passes n bytes or more, /Z-n and /Z0 n bytes or
// fewer, for any n a file's size can be.
static void take_size_filter()
{
    search_option_values& o = search_options;
    o.size_filter_on = true;
    const number_form form = switch_magnitude('Z', false, o.size_bound);
    if (form == number_form::too_large) fail_with_message("Invalid value for -z option"_v);
    if (form != number_form::plus && form != number_form::minus) fail_with_message("/Z filter size not specified."_v);
    o.size_at_least = form == number_form::plus && o.size_bound != 0;
}

// The age (/N): n days back from today's date, whose start is the bound.
static void take_age()
{
    if (!switch_given('N', false)) return;
    const int32_t n = take_bounded_number('N', -36500, 36500);
    date_time today;
    dos_get_date(today);
    search_options.age_filter_on = true;
    search_options.age_days = n;
    search_options.age_bound = days_before(today, static_cast<uint16_t>(n < 0 ? -n : n));
}

// The hit count's variable (/I): named as /E names are, and never the /E
// variable itself, whose hit the count would overwrite.
static void take_count_name()
{
    if (!switch_given('I', false)) return;
    report_option_values& o = report_options;
    o.count_name.assign(switch_text('I', false, true));
    if (o.count_name.empty()) fail_with_message("Variable name required for -i option"_v);
    // "=" ends a name in the block: COUNT=X would set another variable.
    for (uint8_t i = 0; i < o.count_name.length; ++i)
        if (o.count_name[i] == '=') fail_with_message("Invalid variable name for -i option: it holds \"=\""_v);
    if (o.env_on) {
        text<15> hit_name;
        text<15> count_name;
        upcase_ascii(o.env_name, hit_name);
        upcase_ascii(o.count_name, count_name);
        if (same_text(hit_name, count_name)) fail_with_message("The -i variable cannot be the -e variable"_v);
    }
    o.count_on = true;
}

// The order (/F): D newest first, "-D" oldest, Z largest, "-Z" smallest, a
// letter in either case. It is taken before the date and the size, since
// /F=-D, the minus sign unquoted, gives /F no text and starts a /D (or /Z)
// switch of its own, whose message would hide what went wrong.
static void take_order()
{
    if (!switch_given('F', false)) return;
    const text_view t = switch_text('F', false, true);
    const bool reverse = t.length == 2 && t[0] == '-';
    const char key = t.length == (reverse ? 2 : 1) ? static_cast<char>(t[reverse ? 1 : 0] & 0xDF) : 0;
    if (key == 'D') {
        report_options.order = reverse ? hit_order::oldest : hit_order::newest;
    } else if (key == 'Z') {
        report_options.order = reverse ? hit_order::smallest : hit_order::largest;
    } else {
        text<79> message;
        message.assign(t.empty() ? "Value required for -f option: "_v : "Invalid value for -f option: "_v);
        message.append("D, \"-D\", Z or \"-Z\""_v);
        fail_with_message(message);
    }
}

// The partner test (/W), which reads the /U template, and what the order
// cannot do: step through second-level hits one per run, since the
// variable then holds the line of an entry found for a hit, not of the hit
// whose place in the order it must find.
static void take_partner_test()
{
    report_option_values& o = report_options;
    if (switch_given('W', false)) {
        const int32_t n = take_bounded_number('W', 0, 1);
        if (!o.second_level_on) fail_with_message("The -w partner test needs a -u template"_v);
        o.partner = n == 0 ? partner_rule::missing : partner_rule::missing_or_older;
    }
    if (o.order != hit_order::walk && o.stop_mode == stop_rule::next && o.second_level_on &&
        o.partner == partner_rule::none)
        fail_with_message("The -f order cannot step with -s1 through a -u search"_v);
}

void build_settings()
{
    search_option_values& o = search_options;

    // 1-3: re-parse, re-attach redirected streams, the banner.
    reject_switch_char(load_switches("KOZ_PARMS"_v, command_tail));
    reopen_standard_streams();
    print_banner(screen_output, program_version);
    // 4-6: the current directory; the usage screen and the self-test end here.
    take_start_dir();
    if (usage_requested()) show_usage();
    if (switch_given('*', false)) run_self_test();
    // 7-8: the caller's environment; the debug level is accepted as it is.
    locate_parent_environment();
    next_reached = false;
    last_placement_failed = false;
    (void)switch_number('@', false);
    // 8a: the order of hits.
    take_order();
    // 9: attributes, "hsvd" by default.
    text<79> message;  // why a switch value is refused
    if (!parse_attribute_filter(switch_given('A', false) ? trim_blanks(switch_text('A', false, true)) : "hsvd"_v,
                                message))
        fail_with_message(message);
    // 10: contents; an empty text turns the filter off.
    o.contents_on = switch_given('C', false);
    o.contents_case_sensitive = switch_given('c', true);
    if (o.contents_on) {
        // A text cut to what is kept would find files that hold only its start.
        const text_view wanted = switch_text('C', false, true);
        if (wanted.length > o.contents_text.max) fail_with_message("/C text too long, at most 127 characters."_v);
        o.contents_text.assign(wanted);
    }
    if (o.contents_text.empty()) o.contents_on = false;
    // 11: date.
    o.date_mode = date_rule::none;
    if (switch_given('D', false)) take_date();
    // 12: environment variable.
    report_options.env_on = switch_given('E', false);
    if (report_options.env_on) {
        report_options.env_name.assign(switch_text('E', false, true));
        if (report_options.env_name.empty()) report_options.env_name.assign("_KOZ_"_v);
        // "=" ends a name in the block: NAME=X would add a second entry of
        // another variable, or one whose name is empty.
        for (uint8_t i = 0; i < report_options.env_name.length; ++i)
            if (report_options.env_name[i] == '=') fail_with_message("Invalid variable name for -e option: it holds \"=\""_v);
    }
    // 13: the detailed help ends here.
    if (switch_given('H', false)) show_detailed_help();
    // 14-17: action code, control characters, log name, the log file.
    const int32_t action = switch_number('L', false);
    if (action == number_too_large) fail_with_message("Invalid value for -l option"_v);
    log_options.action_code = action == number_missing ? 1 : (action < 0 ? 0 : action);
    o.control_char_syntax = switch_given('K', false);
    log_options.log_name.assign(switch_text('L', false, true));
    log_options.log_name.cut(dos_path_limit);
    if (log_options.log_name.empty()) log_options.log_name.assign("KOZ.LOG"_v);
    if (log_options.action_code > 0) {
        const uint8_t error = open_log_file();
        if (error != dos_ok) halt_with_message(error, "Logfile specified, cannot open."_v);
        take_log_identity();
    }
    // 18-20: report style, start path, recursion display.
    take_report_style();
    take_start_path();
    o.show_recursion = switch_given('R', false);
    o.recursion_text.assign(switch_text('R', false, true));
    if (o.control_char_syntax) decode_control_chars(o.recursion_text);
    o.recursion_text_on = !o.recursion_text.empty();
    // 21-22: stop mode and tree mode.
    take_stop_mode();
    take_tree_mode();
    // 23-25: second level, execution, size.
    report_options.second_level_on = switch_given('U', false);
    if (report_options.second_level_on) {
        if (dos_names_typed_in_utf8)
            assign_typed_name(report_options.second_level_spec, switch_text('U', false, true));
        else
            report_options.second_level_spec.assign(switch_text('U', false, true));
    }
    report_options.exec_on = switch_given('X', false);
    if (report_options.exec_on) {
        report_options.exec_command.assign(switch_text('X', false, true));
        report_options.exec_echo = switch_number('X', false) == 1;
        if (o.control_char_syntax) decode_control_chars(report_options.exec_command);
    }
    if (switch_given('Z', false)) take_size_filter();
    // 25a-25e: age, exclusions, depth limit, the hit count's variable, the
    // partner test.
    take_age();
    if (dos_names_typed_in_utf8 && switch_given('V', false)) {
        text<255> items;
        assign_typed_name(items, switch_text('V', false, true));
        if (!parse_exclusions(items, message)) fail_with_message(message);
    } else if (switch_given('V', false) && !parse_exclusions(switch_text('V', false, true), message)) {
        fail_with_message(message);
    }
    if (switch_given('M', false)) {
        o.depth_limit_on = true;
        o.depth_limit = take_bounded_number('M', 0, 2147483647);
    }
    take_count_name();
    take_partner_test();
    // 26: a switch that no step asked for.
    const char unexpected = first_unexpected_switch();
    if (unexpected != 0) {
        message.assign("Switch "_v);
        message.append_char(unexpected);
        message.append(" not expected."_v);
        fail_with_message(message);
    }
    // 27: stop mode next starts from the variable's current value.
    if (report_options.stop_mode == stop_rule::next) {
        get_parent_variable(report_options.parent, report_options.env_name, report_options.env_current_value);
        if (report_options.env_current_value.empty()) report_options.env_on = false;
    }
    // The form of the hit lines, the report's own record.
    report_hit_form = hit_line_form{report_options.report_style, &report_options.custom_template, &report_options.start_dir};
    // 28: the parameter report.
    if (log_parameters()) write_parameter_log();
}
