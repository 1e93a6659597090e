// The filter switches' values read into what the search compares: the
// attribute letters, the date, the age's bound, the exclusions. Only the
// settings step reads them, so on DOS this file lies in the program's
// start-up part; the tests themselves are in filters.cpp.
#include "search/search.h"
#include "support/attributes.h"
#include "support/strings.h"

static bool refuse_attribute(text_view before, char c, text_view after, refusal_text& message)
{
    message.assign(before);
    message.append_char(c);
    message.append(after);
    return false;
}

bool parse_attribute_filter(text_view t, attribute_filter& filter, refusal_text& message)
{
    // An upper-case letter requires its attribute on, a lower-case one off; a
    // letter left out leaves the attribute free.
    uint8_t mask = 0;
    uint8_t values = 0;
    for (uint16_t i = 0; i < t.length; ++i) {
        const unsigned char c = t[i];
        const unsigned char upper = upcase_cp437(c);
        uint8_t k = 0;
        while (k < attribute_name_count && static_cast<unsigned char>(attribute_names[k].letter) != upper) ++k;
        if (k == attribute_name_count)
            return refuse_attribute("Oddball character "_v, t.chars[i], " in -A option"_v, message);
        const uint8_t bit = attribute_names[k].bit;
        if (mask & bit) return refuse_attribute("Attribute "_v, t.chars[i], " appears twice in -A option"_v, message);
        mask = static_cast<uint8_t>(mask | bit);
        if (c <= 'Z') values = static_cast<uint8_t>(values | bit);
    }
    filter.mask = mask;
    filter.values = values;
    return true;
}

// Word n of t read as a number of at most limit; false when it is no number
// or too large. An empty word counts as 0 only when empty_is_zero.
static bool read_date_number(uint8_t n, text_view t, char separator, uint16_t limit, bool empty_is_zero,
                             uint16_t& value)
{
    const text_view word = extract_word(n, t, char_set_of(separator));
    if (word.empty() && empty_is_zero) {
        value = 0;
        return true;
    }
    const word_result r = text_to_word(word);
    if (!r.ok || r.value > limit) return false;
    value = r.value;
    return true;
}

bool parse_filter_date(text_view t, date_rule rule, date_time& out, bool& time_given)
{
    // month-day-year, or month-day-year-hour:minute:second.
    const uint8_t dash_words = word_count(t, char_set_of('-'));
    const uint8_t colon_words = word_count(t, char_set_of(':'));
    const bool with_time = dash_words == 4 && colon_words == 3;
    if (!with_time && !(dash_words == 3 && colon_words == 1)) return false;

    date_time d{};
    text_view date_part = t;
    if (with_time) {
        const uint8_t last_dash = last_position_of('-', t);
        const text_view time_part = t.from(last_dash).first(10);
        date_part = t.first(static_cast<uint16_t>(last_dash - 1));
        if (!read_date_number(1, time_part, ':', 23, false, d.hour)) return false;
        if (!read_date_number(2, time_part, ':', 59, false, d.minute)) return false;
        if (!read_date_number(3, time_part, ':', 59, true, d.second)) return false;
    } else {
        // Without a time the date stands for the start of its day when the
        // bound excludes what lies before it (on or after, before), and for
        // its end otherwise (on or before, after).
        const bool start_of_day =
            rule == date_rule::before || rule == date_rule::same_day || rule == date_rule::on_or_after;
        d.hour = start_of_day ? 0 : 23;
        d.minute = start_of_day ? 0 : 59;
        d.second = start_of_day ? 0 : 59;
    }

    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t year = 0;
    // A month of 0 has no days to look up, so it is refused like month 13.
    if (!read_date_number(1, date_part, '-', 12, false, month) || month == 0) return false;
    if (!read_date_number(3, date_part, '-', 0xFFFF, false, year)) return false;
    if (year < 80) year = static_cast<uint16_t>(year + 2000);
    else if (year < 100) year = static_cast<uint16_t>(year + 1900);
    if (year < 1979 || year > 2500) return false;
    if (!read_date_number(2, date_part, '-', days_in_month_julian(month, year), false, day)) return false;
    d.year = year;
    d.month = month;
    d.day = day;
    out = d;
    time_given = with_time;
    return true;
}

// The days of a month as the clock counts them: every fourth year is a leap
// year, but not the centuries that 400 does not divide.
static uint8_t days_in_month_gregorian(uint16_t month, uint16_t year)
{
    if (month == 2 && year % 100 == 0 && year % 400 != 0) return 28;
    return days_in_month_julian(month, year);
}

date_time days_before(const date_time& today, uint16_t n)
{
    date_time d{today.year, today.month, today.day, 0, 0, 0};
    // A month at a time: from day d back to the last day of the month before
    // is d days.
    while (n >= d.day && d.year > 1) {
        n = static_cast<uint16_t>(n - d.day);
        if (d.month > 1) {
            --d.month;
        } else {
            d.month = 12;
            --d.year;
        }
        d.day = days_in_month_gregorian(d.month, d.year);
    }
    if (n < d.day) d.day = static_cast<uint16_t>(d.day - n);
    return d;
}

static bool refuse_exclusions(text_view what, text_view item, refusal_text& message)
{
    message.assign(what);
    message.append(item);
    return false;
}

bool parse_exclusions(text_view t, exclusion_list& list, long_pattern_set* long_items, refusal_text& message)
{
    // Blanks around an item do not count, and an empty item (";;", a ";" at
    // the end) is no item. The list is read twice: the first time checks it,
    // the second stores it, so that a list refused stores nothing. Where
    // names are long, an item that is no 8.3 pattern is kept whole in
    // long_items as well (what cannot be kept whole is too long).
    for (uint8_t pass = 0; pass < 2; ++pass) {
        uint8_t count = 0;
        uint16_t i = 0;
        while (i <= t.length) {
            const uint16_t start = i;
            while (i < t.length && t[i] != ';') ++i;
            const text_view item = trim_blanks(text_view(t.chars + start, static_cast<uint16_t>(i - start)));
            ++i;
            if (item.empty()) continue;
            for (uint16_t k = 0; k < item.length; ++k)
                if (item[k] == ':' || item[k] == '\\' || item[k] == '/')
                    return refuse_exclusions("Drive or directory in -v option: "_v, item, message);
            const bool long_item =
                dos_long_names && long_items && is_long_name_pattern(item) && item.length <= long_pattern_length;
            if (item.length > filespec_length && !long_item)
                return refuse_exclusions("Filespec too long in -v option: "_v, item, message);
            if (count == exclusion_capacity) {
                message.assign("More than 8 filespecs in -v option"_v);
                return false;
            }
            if (pass == 1) {
                list.items[count].assign(item);
                if (dos_long_names && long_items) keep_long_pattern(*long_items, count, item);
            }
            ++count;
        }
        if (count == 0) {
            message.assign("Filespec list required for -v option"_v);
            return false;
        }
        if (pass == 1) list.count = count;
    }
    return true;
}
