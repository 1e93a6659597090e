// The attribute, size, date, age and exclusion tests of the filter chain; what
// they compare is read from the switches by filter_values.cpp.
#include "search/search.h"

// --- Attributes ----------------------------------------------------------------

bool attributes_pass(const dir_entry& entry)
{
    // Bits outside the mask are cleared before the comparison, so values must hold no bit that the
    // mask lacks, or no entry could pass. With both 0 every entry passes.
    return (entry.attribute & search_options.attributes.mask) == search_options.attributes.values;
}

// --- Size ----------------------------------------------------------------------

bool size_passes(const dir_entry& entry)
{
    if (!search_options.size_filter_on) return true;
    // Both bounds are inclusive: an entry of exactly size_bound bytes passes either way.
    return search_options.size_at_least ? entry.size >= search_options.size_bound
                                        : entry.size <= search_options.size_bound;
}

// --- Dates ---------------------------------------------------------------------

uint8_t days_in_month_julian(uint16_t month, uint16_t year)
{
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the index month - 1 within the table.
    if (month < 1 || month > 12) return 0;
    // Every fourth year is a leap year, centuries included.
    if (month == 2 && year % 4 == 0) return 29;
    return days[month - 1];
}

static uint32_t second_of_day(const date_time& t)
{
    // 23:59:59 gives 82800 + 3540 + 59 = 86399, too much for 16 bits, hence the widening before
    // the products.
    return static_cast<uint32_t>(t.hour) * 3600u + static_cast<uint32_t>(t.minute) * 60u + t.second;
}

// Strict order: equal moments give false, so a negated result means the same moment or later,
// which age_passes relies on.
bool date_time_before(const date_time& a, const date_time& b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    return second_of_day(a) < second_of_day(b);
}

bool date_time_same(const date_time& a, const date_time& b, bool with_time)
{
    if (a.year != b.year || a.month != b.month || a.day != b.day) return false;
    if (!with_time) return true;
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

bool date_passes(const dir_entry& entry)
{
    const date_rule rule = search_options.date_mode;
    if (rule == date_rule::none) return true;
    const date_time e = unpack_date_time(entry.date_time);
    const date_time& f = search_options.filter_date;
    // Without a time in the switch, f is 23:59:59 for after and 00:00:00 for on_or_after, so an
    // entry from noon of that day is dropped here by the first and kept by the second.
    if ((rule == date_rule::after || rule == date_rule::on_or_after) && date_time_before(e, f)) return false;
    if ((rule == date_rule::before || rule == date_rule::on_or_before) && date_time_before(f, e)) return false;
    // Without a time, the whole day counts as equal, so after and before reject every entry of
    // that day; with one, only the exact second.
    const bool with_time = search_options.filter_time_given;
    if (rule == date_rule::same_day) return date_time_same(f, e, with_time);
    // The two bounds that include the date itself are the positive numbers.
    return rule > date_rule::same_day || !date_time_same(f, e, with_time);
}

// --- Age -----------------------------------------------------------------------

bool age_passes(const dir_entry& entry)
{
    if (!search_options.age_filter_on) return true;
    const bool before = date_time_before(unpack_date_time(entry.date_time), search_options.age_bound);
    // With a bound of 3 March 00:00:00, an entry of that very moment passes for 7 and fails for
    // -7.
    return search_options.age_days < 0 ? before : !before;
}

// --- Exclusions ----------------------------------------------------------------

bool name_is_excluded(text_view name)
{
    // The second limit keeps k inside items whatever count says.
    for (uint8_t k = 0; k < search_options.exclusions.count && k < exclusion_capacity; ++k)
        if (name_matches_pattern(name, search_options.exclusions.items[k])) return true;
    return false;
}
