// Settings from switches: the search's, the report's and the log's options,
// built in a fixed order of steps (build_settings), each value checked as it
// is taken. This file and the driver's start are the only writers of the
// three records. Every failure ends the run through fail_with_message.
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

void expand_path(text_view path, path_text& full)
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
    path_text joined;
    if (rest.length == 0 || rest[0] != '\\') {
        path_text current;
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
    log_option_values& o = log_settings;
    expand_path(o.log_name, o.log_directory);
    o.log_directory.cut(last_position_of('\\', o.log_directory));
    search_record found;
    if (dos_find_first(text_view(), o.log_name, 0x27, find_names_only, found) == dos_ok)
        o.log_entry_name.assign(found.entry.name);
}

// The switches from KOZ_PARMS and the command tail (a character that can
// never be a switch ends the run), the redirected streams, the banner.
static void read_switches()
{
    reject_switch_char(load_switches("KOZ_PARMS"_v, command_tail));
    reopen_standard_streams();
    print_banner(screen_output, program_version);
}

// The current directory, from the full form of "*.*" less "\*.*".
static void take_start_dir()
{
    path_text here;
    expand_path("*.*"_v, here);
    here.cut(here.length >= 4 ? here.length - 4 : 0);
    report_settings.start_dir.assign(here);
}

// The caller's environment block; the debug level (@) is taken as it is.
static void take_caller_environment()
{
    dos_locate_parent_environment(report_settings.parent);
    next_reached = false;
    last_placement_failed = false;
    (void)switch_number('@', false);
}

// /A: the attributes, "hsvd" by default.
static void take_attributes()
{
    refusal_text message;
    const text_view letters = switch_given('A', false) ? trim_blanks(switch_text('A', false, true)) : "hsvd"_v;
    if (!parse_attribute_filter(letters, search_settings.attributes, message)) fail_with_message(message);
}

// /C and /c: the contents text; an empty text turns the filter off, and one
// longer than is kept is refused, since a text cut to what is kept would find
// files that hold only its start.
static void take_contents()
{
    search_option_values& o = search_settings;
    o.contents_on = switch_given('C', false);
    o.contents_case_sensitive = switch_given('c', true);
    if (o.contents_on) {
        const text_view wanted = switch_text('C', false, true);
        if (wanted.length > o.contents_text.max) fail_with_message("/C text too long, at most 127 characters."_v);
        o.contents_text.assign(wanted);
    }
    if (o.contents_text.empty()) o.contents_on = false;
}

// /D: the number chooses the rule, the text the date.
static void take_date()
{
    search_option_values& o = search_settings;
    o.date_mode = date_rule::none;
    if (!switch_given('D', false)) return;
    int32_t n = switch_number('D', false);
    if (n == number_missing) n = 0;
    const int32_t rule = selector(n);
    if (rule < -2 || rule > 2) fail_with_message("Invalid option given for date inclusion"_v);
    if (!parse_filter_date(switch_text('D', false, true), static_cast<date_rule>(rule), o.filter_date,
                           o.filter_time_given))
        fail_with_message("Date/Time format error"_v);
    o.date_mode = static_cast<date_rule>(rule);
}

// /E: the variable of the hits, "_KOZ_" by default.
static void take_variable()
{
    report_option_values& o = report_settings;
    o.env_on = switch_given('E', false);
    if (!o.env_on) return;
    o.env_name.assign(switch_text('E', false, true));
    if (o.env_name.empty()) o.env_name.assign("_KOZ_"_v);
    // "=" ends a name in the block: NAME=X would add a second entry of
    // another variable, or one whose name is empty.
    for (uint8_t i = 0; i < o.env_name.length; ++i)
        if (o.env_name[i] == '=') fail_with_message("Invalid variable name for -e option: it holds \"=\""_v);
}

// /L and /K: the action code, the control characters, the log's name, and
// the log file itself.
static void take_log()
{
    log_option_values& o = log_settings;
    const int32_t action = switch_number('L', false);
    if (action == number_too_large) fail_with_message("Invalid value for -l option"_v);
    o.action_code = action == number_missing ? 1 : (action < 0 ? 0 : action);
    search_settings.control_char_syntax = switch_given('K', false);
    o.log_name.assign(switch_text('L', false, true));
    o.log_name.cut(dos_path_limit);
    if (o.log_name.empty()) o.log_name.assign("KOZ.LOG"_v);
    if (o.action_code > 0) {
        const uint8_t error = open_log_file();
        if (error != dos_ok) halt_with_message(error, "Logfile specified, cannot open."_v);
        take_log_identity();
    }
}

// /O: a predefined style by number, or the custom template.
static void take_report_style()
{
    report_option_values& o = report_settings;
    o.report_style = hit_style::name_only;
    if (!switch_given('O', false)) return;
    const int32_t n = switch_number('O', false);
    if (n == number_missing) {
        o.custom_template.assign(switch_text('O', false, true));
        o.report_style = o.custom_template.empty() ? hit_style::name_only : hit_style::custom;
    } else {
        const int32_t style = selector(n);
        if (style < 0 || style > 12) fail_with_message("Invalid value for -o option"_v);
        o.report_style = static_cast<hit_style>(style);
    }
    if (search_settings.control_char_syntax && o.report_style == hit_style::custom)
        decode_control_chars(o.custom_template);
}

// /P: the start path in its full form, ending in a backslash.
static void take_start_path()
{
    path_text& path = search_settings.start_path;
    path_text given;
    if (switch_given('P', false)) given.assign(switch_text('P', false, true));
    dos_read_typed_name(given);
    expand_path(given, path);
    const char last = path.chars[path.length - 1];
    if (last != ':' && last != '\\') path.append_char('\\');
}

// /R: the recursion display and its text.
static void take_recursion_display()
{
    search_option_values& o = search_settings;
    o.show_recursion = switch_given('R', false);
    o.recursion_text.assign(switch_text('R', false, true));
    if (o.control_char_syntax) decode_control_chars(o.recursion_text);
    o.recursion_text_on = !o.recursion_text.empty();
}

// /S: the stop mode; next needs the variable.
static void take_stop_mode()
{
    report_option_values& o = report_settings;
    o.stop_mode = stop_rule::last;
    if (switch_given('S', false)) {
        const int32_t n = switch_number('S', false);
        if (n == number_missing) fail_with_message("Value required for -s option"_v);
        const int32_t mode = selector(n);
        o.stop_mode = (mode >= 0 && mode <= 2) ? static_cast<stop_rule>(mode) : stop_rule::unrecognised;
    }
    if (o.stop_mode == stop_rule::next && !o.env_on) fail_with_message("Environment option not set, cannot do -s1"_v);
}

// /T: the tree mode; a drive search starts at the root of its drive.
static void take_tree_mode()
{
    search_option_values& o = search_settings;
    o.tree_mode = tree_scope::directory;
    if (switch_given('T', false)) {
        const int32_t mode = selector(switch_number('T', false));
        o.tree_mode = (mode >= 0 && mode <= 3) ? static_cast<tree_scope>(mode) : tree_scope::unrecognised;
    }
    if (o.tree_mode == tree_scope::drive || o.tree_mode == tree_scope::all_drives) o.start_path.cut(3);
}

// Where the process stands in no directory of a drive (a host working
// directory outside every mapped drive), a search that starts from the
// current directory has nowhere to start: the start path must name a drive
// and a root, unless every drive is searched.
static void refuse_start_without_current_directory()
{
    if (dos_current_directory_known()) return;
    const text_view given = switch_given('P', false) ? switch_text('P', false, true) : text_view();
    const bool names_root = given.length >= 3 && given[1] == ':' && (given[2] == '\\' || given[2] == '/');
    if (names_root || search_options.tree_mode == tree_scope::all_drives) return;
    fail_with_message("The working directory lies on no drive: give /P=D:\\PATH or /T3"_v);
}

// /U: the second-level filespec.
static void take_second_level()
{
    report_option_values& o = report_settings;
    o.second_level_on = switch_given('U', false);
    if (!o.second_level_on) return;
    assign_typed_name(o.second_level_spec, switch_text('U', false, true));
}

// /X: the command, and /X1 its echo.
static void take_command()
{
    report_option_values& o = report_settings;
    o.exec_on = switch_given('X', false);
    if (!o.exec_on) return;
    o.exec_command.assign(switch_text('X', false, true));
    o.exec_echo = switch_number('X', false) == 1;
    if (search_settings.control_char_syntax) decode_control_chars(o.exec_command);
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

// /Z: /Zn passes n bytes or more, /Z-n and /Z0 n bytes or fewer, for any n
// a file's size can be.
static void take_size_filter()
{
    if (!switch_given('Z', false)) return;
    search_option_values& o = search_settings;
    file_size bound = 0;
    const number_form form = switch_magnitude('Z', false, bound);
    if (form == number_form::too_large) fail_with_message("Invalid value for -z option"_v);
    if (form != number_form::plus && form != number_form::minus) fail_with_message("/Z filter size not specified."_v);
    o.size_filter_on = true;
    o.size_bound = bound;
    o.size_at_least = form == number_form::plus && bound != 0;
}

// /N: the age, n days back from today's date, whose start is the bound.
static void take_age()
{
    if (!switch_given('N', false)) return;
    const int32_t n = take_bounded_number('N', -36500, 36500);
    date_time today;
    dos_get_date(today);
    search_option_values& o = search_settings;
    o.age_filter_on = true;
    o.age_days = n;
    o.age_bound = days_before(today, static_cast<uint16_t>(n < 0 ? -n : n));
}

// /V: the exclusions, read as typed names.
static void take_exclusions()
{
    if (!switch_given('V', false)) return;
    path_text storage;
    const text_view items = typed_name(switch_text('V', false, true), storage);
    refusal_text message;
    if (!parse_exclusions(items, search_settings.exclusions, dos_long_names ? &long_exclusions : nullptr, message))
        fail_with_message(message);
}

// /M: the depth limit.
static void take_depth_limit()
{
    if (!switch_given('M', false)) return;
    const int32_t levels = take_bounded_number('M', 0, 2147483647);
    search_settings.depth_limit_on = true;
    search_settings.depth_limit = levels;
}

// /I: the hit count's variable, named as /E names are, and never the /E
// variable itself, whose hit the count would overwrite.
static void take_count_name()
{
    if (!switch_given('I', false)) return;
    report_option_values& o = report_settings;
    text<15> name;
    name.assign(switch_text('I', false, true));
    if (name.empty()) fail_with_message("Variable name required for -i option"_v);
    // "=" ends a name in the block: COUNT=X would set another variable.
    for (uint8_t i = 0; i < name.length; ++i)
        if (name[i] == '=') fail_with_message("Invalid variable name for -i option: it holds \"=\""_v);
    if (o.env_on) {
        text<15> hit_name;
        text<15> count_name;
        upcase_ascii(o.env_name, hit_name);
        upcase_ascii(name, count_name);
        if (same_text(hit_name, count_name)) fail_with_message("The -i variable cannot be the -e variable"_v);
    }
    o.count_name = name;
    o.count_on = true;
}

// /F: the order, D newest first, "-D" oldest, Z largest, "-Z" smallest, a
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
        report_settings.order = reverse ? hit_order::oldest : hit_order::newest;
    } else if (key == 'Z') {
        report_settings.order = reverse ? hit_order::smallest : hit_order::largest;
    } else {
        refusal_text message;
        message.assign(t.empty() ? "Value required for -f option: "_v : "Invalid value for -f option: "_v);
        message.append("D, \"-D\", Z or \"-Z\""_v);
        fail_with_message(message);
    }
}

// /W: the partner test, which reads the /U template; and what the order
// cannot do: step through second-level hits one per run, since the
// variable then holds the line of an entry found for a hit, not of the hit
// whose place in the order it must find.
static void take_partner_test()
{
    report_option_values& o = report_settings;
    if (switch_given('W', false)) {
        const int32_t n = take_bounded_number('W', 0, 1);
        if (!o.second_level_on) fail_with_message("The -w partner test needs a -u template"_v);
        o.partner = n == 0 ? partner_rule::missing : partner_rule::missing_or_older;
    }
    if (o.order != hit_order::walk && o.stop_mode == stop_rule::next && o.second_level_on &&
        o.partner == partner_rule::none)
        fail_with_message("The -f order cannot step with -s1 through a -u search"_v);
}

// A switch that no step asked for.
static void refuse_unexpected_switch()
{
    const char unexpected = first_unexpected_switch();
    if (unexpected == 0) return;
    refusal_text message;
    message.assign("Switch "_v);
    message.append_char(unexpected);
    message.append(" not expected."_v);
    fail_with_message(message);
}

// Stop mode next starts from the variable's current value; without one it
// reports the first hit, as stop mode first does.
static void take_next_start()
{
    report_option_values& o = report_settings;
    if (o.stop_mode != stop_rule::next) return;
    get_parent_variable(o.parent, o.env_name, o.env_current_value);
    if (o.env_current_value.empty()) o.env_on = false;
}

// The steps, in the order they are checked: the first wrong switch in this
// order decides the message, so the order is part of what a user sees. The
// usage screen, the self-test and the detailed help end the run where they
// stand, before the switches after them are looked at.
void build_settings()
{
    read_switches();
    take_start_dir();
    if (usage_requested()) show_usage();
    if (switch_given('*', false)) run_self_test();
    take_caller_environment();
    take_order();              // /F
    take_attributes();         // /A
    take_contents();           // /C /c
    take_date();               // /D
    take_variable();           // /E
    if (switch_given('H', false)) show_detailed_help();
    take_log();                // /L /K
    take_report_style();       // /O
    take_start_path();         // /P
    take_recursion_display();  // /R
    take_stop_mode();          // /S
    take_tree_mode();          // /T
    refuse_start_without_current_directory();
    take_second_level();       // /U
    take_command();            // /X
    take_size_filter();        // /Z
    take_age();                // /N
    take_exclusions();         // /V
    take_depth_limit();        // /M
    take_count_name();         // /I
    take_partner_test();       // /W
    refuse_unexpected_switch();
    take_next_start();
    // The form of the hit lines, the report's own record.
    report_hit_form = hit_line_form{report_options.report_style, &report_options.custom_template, &report_options.start_dir};
    if (log_parameters()) write_parameter_log();
}
