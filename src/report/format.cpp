// The line of a hit: the thirteen predefined report styles, the custom
// template and the small text builders they share (date, time, attributes,
// the directory-listing line). Everything here is a pure function of the
// entry, the directory path and the settings; nothing is written.
#include "report/report.h"
#include "support/attributes.h"
#include "support/strings.h"

// Whether a line is whole is worked out only where a hit that cannot be
// reported whole is left out (dos_leaves_out_cut_hits); KOZ.COM cuts a line
// as it always has and is spared the code: there every line counts as whole.
static constexpr bool lines_checked = dos_leaves_out_cut_hits;

// Two decimal digits of n (below 100), with a leading zero.
static void append_two_digits(text_ref out, uint16_t n)
{
    out.append_char(static_cast<char>('0' + n / 10 % 10));
    out.append_char(static_cast<char>('0' + n % 10));
}

static void append_blanks(text_ref out, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) out.append_char(' ');
}

// v, then blanks up to width characters (v is never cut).
static void append_padded_right(text_ref out, text_view v, uint16_t width)
{
    out.append(v);
    if (v.length < width) append_blanks(out, static_cast<uint16_t>(width - v.length));
}

// The decimal form of a size right-aligned in width characters (never cut).
static void append_size_right(text_ref out, file_size value, uint16_t width)
{
    text<20> digits;
    append_decimal(value, digits);
    if (digits.length < width) append_blanks(out, static_cast<uint16_t>(width - digits.length));
    out.append(digits);
}

uint8_t dot_position(text_view name)
{
    uint16_t i = 0;
    while (i < name.length && name[i] != '.') ++i;
    return static_cast<uint8_t>(i + 1);
}

void fill_entry_parts(const dir_entry& entry, entry_parts& parts)
{
    const text_view name = entry.name;
    const uint8_t dot = dot_position(name);
    parts.base_name.assign(name.first(static_cast<uint16_t>(dot - 1)).first(8));
    parts.extension.assign(name.from(dot).first(3));
    parts.size_text.clear();
    append_size_right(parts.size_text, entry.size, 12);
}

// MM, DD and YY, two digits each, the separator between them.
static void append_month_day_year(text_ref out, const date_time& d, char separator)
{
    append_two_digits(out, d.month);
    out.append_char(separator);
    append_two_digits(out, d.day);
    out.append_char(separator);
    append_two_digits(out, d.year % 100);
}

void date_text(uint32_t packed, text_ref out)
{
    out.clear();
    append_month_day_year(out, unpack_date_time(packed), '/');
}

void time_text(uint32_t packed, text_ref out)
{
    const date_time d = unpack_date_time(packed);
    out.clear();
    out.append_char(d.hour < 10 ? ' ' : static_cast<char>('0' + d.hour / 10 % 10));
    out.append_char(static_cast<char>('0' + d.hour % 10));
    out.append_char(':');
    append_two_digits(out, d.minute);
    out.append_char(':');
    append_two_digits(out, d.second);
}

void attribute_text(uint8_t attribute, text_ref out)
{
    out.clear();
    for (const attribute_name& a : attribute_names)
        out.append_char((attribute & a.bit) ? a.letter : static_cast<char>(a.letter - 'A' + 'a'));
}

void dir_name_columns(text_view name, text_ref out)
{
    text<12> columns;
    const text_view cut = name.first(12);
    const uint8_t dot = dot_position(cut);
    if (dot > cut.length || dot == 1) {
        append_padded_right(columns, cut, 12);
    } else {
        append_padded_right(columns, cut.first(static_cast<uint16_t>(dot - 1)), 9);
        append_padded_right(columns, cut.from(dot).first(3), 3);
    }
    out.assign(columns);
}

void dir_date_time_text(const date_time& d, text_ref out)
{
    out.clear();
    append_month_day_year(out, d, '-');
    out.append("  "_v);
    // The 12-hour clock as DOS's own listing shows it: midnight is 12 with a,
    // noon 12 with p.
    uint16_t hour = d.hour;
    const char half = hour < 12 ? 'a' : 'p';
    if (hour == 0) hour = 12;
    else if (hour > 12) hour = static_cast<uint16_t>(hour - 12);
    append_two_digits(out, hour);
    out.append_char(':');
    append_two_digits(out, d.minute);
    out.append_char(half);
}

void dir_listing_line(const dir_entry& entry, text_ref out)
{
    text<12> piece;
    dir_name_columns(entry.name, piece);
    out.assign(piece);
    if (entry.attribute & attr_directory) {
        out.append(" <DIR>     "_v);
    } else {
        append_size_right(out, entry.size, 10);
        out.append_char(' ');
    }
    text<16> stamp;
    dir_date_time_text(unpack_date_time(entry.date_time), stamp);
    out.append(stamp);
}

// Style 13: the directory path and name relative to start_dir, never with ".."
// steps. The comparisons are exact; the directory path ends in a backslash, so
// "C:\WORK" followed by a backslash never matches C:\WORKS\. An entry elsewhere
// on the same drive loses only its drive; one on another drive keeps it.
// False when the line lost characters.
[[gnu::noinline]] static bool relative_path_line(const dir_entry& entry, text_view directory, text_view start,
                                                 text_ref out)
{
    // The full path first, whole up to 255 characters, so that only the
    // line's own length decides whether a line below a long host directory
    // fits.
    path_text full;
    full.assign(directory);
    full.append(entry.name);
    uint16_t drop = 0;
    bool dotted = false;
    out.clear();
    if (same_text(start.first(2), directory.first(2))) drop = 2;
    // In or below start_dir: the drive and start_dir's own path go, "." comes first.
    if (start.length >= 2 && directory.length > start.length && directory[start.length] == '\\' &&
        starts_with(directory, start)) {
        drop = start.length;
        dotted = true;
        out.append_char('.');
    }
    const text_view rest = full.view().from(drop);
    out.append(rest);
    return !lines_checked || (directory.length + entry.name.length <= full.max && *out.length == dotted + rest.length);
}

bool expand_template(text_view template_text, const dir_entry& entry, text_view directory, const entry_parts& parts,
                     text_ref out)
{
    // The eight codes, in the order in which they are replaced.
    static const char codes[] = "~d~p~f~e~z~c~t~a";
    text<8> date;
    text<8> clock;
    text<7> letters;
    date_text(entry.date_time, date);
    time_text(entry.date_time, clock);
    attribute_text(entry.attribute, letters);
    const text_view replacements[8] = {directory.first(2), directory.from(2), parts.base_name, parts.extension,
                                       parts.size_text,    date,              clock,           letters};
    out.assign(template_text);
    bool whole = !lines_checked || template_text.length <= out.max;
    for (uint8_t i = 0; i < 8; ++i)
        if (!substitute_pattern(text_view(codes + 2 * i, 2), replacements[i], out) && lines_checked) whole = false;
    return whole;
}

// The custom style. Each expansion step keeps 255 characters, or as many as
// a line for an entry found by a second-level search (127 on DOS); the line
// keeps what a line holds in either case. False when characters were lost.
[[gnu::noinline]] static bool custom_line(const dir_entry& entry, text_view directory,
                                          const switch_value_text& template_text, bool second_level, text_ref out)
{
    entry_parts parts;
    fill_entry_parts(entry, parts);
    bool whole;
    if (second_level) {
        text<dos_hit_line_limit> line;
        whole = expand_template(template_text, entry, directory, parts, line);
        out.assign(line);
        whole = whole && (!lines_checked || line.length <= out.max);
    } else {
        line_text line;
        whole = expand_template(template_text, entry, directory, parts, line);
        out.assign(line);
        whole = whole && (!lines_checked || line.length <= out.max);
    }
    return whole;
}

// The styles of a date, a size or the listing line are short: at most 49
// characters (the listing line of a host's 20-digit size). Such a line is
// whole when it left room in its text, or when the text holds 49.
static bool short_line_whole(text_ref out)
{
    return !lines_checked || *out.length < out.max || out.max >= 49;
}

bool report_reads_details()
{
    const hit_style style = report_options.report_style;
    return report_options.second_level_on || report_options.order != hit_order::walk ||
           (style >= hit_style::date_time && style <= hit_style::listing_line) || style == hit_style::custom;
}

bool format_hit_line(const dir_entry& entry, text_view directory, const hit_line_form& form, text_ref line,
                     bool second_level)
{
    // A hit line holds at most dos_hit_line_limit characters, whatever text
    // receives it.
    text_ref out(line.chars, line.length, line.max < dos_hit_line_limit ? line.max : dos_hit_line_limit);
    const text_view name = entry.name;
    // Most styles are a part of the directory path followed by a part of the name.
    text_view head;
    text_view tail;
    out.clear();
    switch (form.style) {
    case hit_style::full_path:
        head = directory;
        tail = name;
        break;
    case hit_style::directory_only:
        head = directory;
        break;
    case hit_style::drive_only:
        head = directory.first(2);
        break;
    case hit_style::date_time: {  // the hour with two digits
        text<8> clock;
        date_text(entry.date_time, out);
        out.append_char('-');
        time_text(entry.date_time, clock);
        if (clock.chars[0] == ' ') clock.chars[0] = '0';
        out.append(clock);
        return short_line_whole(out);
    }
    case hit_style::date_only:
        date_text(entry.date_time, out);
        return short_line_whole(out);
    case hit_style::size_only:
        out.clear();
        append_decimal(entry.size, out);
        return short_line_whole(out);
    case hit_style::listing_line:  // the directory-listing line
        dir_listing_line(entry, out);
        return short_line_whole(out);
    case hit_style::name_without_extension:
        tail = name.first(static_cast<uint16_t>(dot_position(name) - 1));
        break;
    case hit_style::extension_only:
        tail = name.from(dot_position(name));
        break;
    case hit_style::path_without_extension:
        head = directory;
        tail = name.first(static_cast<uint16_t>(dot_position(name) - 1));
        break;
    case hit_style::path_without_drive:  // a directory path always has one
        head = directory.from(2);
        tail = name;
        break;
    case hit_style::relative_path:
        return relative_path_line(entry, directory, *form.start_dir, out);
    case hit_style::custom:
        return custom_line(entry, directory, *form.custom_template, second_level, out);
    default:  // the name only; the settings allow no other style
        tail = name;
        break;
    }
    out.append(head);
    out.append(tail);
    return !lines_checked || head.length + tail.length <= out.max;
}
