// The host's clock: today's date is the local date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "dos/dos.h"

namespace {

date_time local_date_now()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return date_time{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                     static_cast<uint16_t>(local.tm_mday), 0, 0, 0};
}

bool same_day(const date_time& a, const date_time& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(HostClock, TodayIsTheLocalDateAtTheStartOfTheDay)
{
    // Read between two readings of the local date, so that a midnight in
    // between cannot fail the test.
    const date_time before = local_date_now();
    date_time today{};
    dos_get_date(today);
    const date_time after = local_date_now();
    EXPECT_TRUE(same_day(today, before) || same_day(today, after))
        << today.year << "-" << today.month << "-" << today.day;
    EXPECT_EQ(today.hour, 0);
    EXPECT_EQ(today.minute, 0);
    EXPECT_EQ(today.second, 0);
}

TEST(HostClock, TodayFollowsTheTimeZone)
{
    // 14 hours ahead of UTC the date differs from UTC's from 10:00 UTC on,
    // 12 hours behind it before 12:00 UTC: at any time one of the two zones
    // tells a local date from a UTC one.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const char* zone : {"UTC0", "XST-14", "YST12"}) {
        setenv("TZ", zone, 1);
        tzset();
        const date_time before = local_date_now();
        date_time today{};
        dos_get_date(today);
        const date_time after = local_date_now();
        EXPECT_TRUE(same_day(today, before) || same_day(today, after)) << zone;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
