// parse_filter_date on any text, in each date mode: a date it accepts is a
// date of the calendar it uses (day 0 of a month included, which stands
// before its first day), with a time of day that exists.
//
// Input: the first byte chooses the mode, the rest is the /D text.
#include "fuzz_support.h"
#include "search/search.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    if (size == 0) return 0;
    // The five /D numbers, -2 to 2.
    const date_rule rule = static_cast<date_rule>(data[0] % 5 - 2);
    const text_view t = fuzz::view_of(data + 1, size - 1, 255);

    date_time d{};
    bool time_given = false;
    if (!parse_filter_date(t, rule, d, time_given)) return 0;

    require(d.year >= 1979 && d.year <= 2500, "year out of range");
    require(d.month >= 1 && d.month <= 12, "month out of range");
    require(d.day <= days_in_month_julian(d.month, d.year), "day not in its month");
    require(d.hour <= 23 && d.minute <= 59 && d.second <= 59, "time of day out of range");
    if (!time_given) {
        const bool start = d.hour == 0 && d.minute == 0 && d.second == 0;
        const bool end = d.hour == 23 && d.minute == 59 && d.second == 59;
        require(start || end, "a date without a time is neither the start nor the end of its day");
    }
    return 0;
}
