// The system clock on the host: today's local date.
#include <ctime>

#include "dos/dos.h"

// Fills in 1980-1-1 first, so a failed clock read, failed conversion or year outside 1 to 65535
// leaves that date.
void dos_get_date(date_time& today)
{
    const time_t now = time(nullptr);
    struct tm local;
    today = date_time{1980, 1, 1, 0, 0, 0};
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local)) return;
    const long year = local.tm_year + 1900L;
    if (year < 1 || year > 65535) return;
    today.year = static_cast<uint16_t>(year);
    // tm_mon counts from 0, so December's 11 becomes 12; tm_mday already starts at 1.
    today.month = static_cast<uint16_t>(local.tm_mon + 1);
    today.day = static_cast<uint16_t>(local.tm_mday);
}
