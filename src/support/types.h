// Types that several subsystems share: the attribute bits of a directory entry
// and the unpacked date and time.
#pragma once

#include <cstdint>

// Attribute bits, as in the DOS attribute byte. Bit 40h has no letter.
constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_system = 0x04;
constexpr uint8_t attr_volume = 0x08;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;
constexpr uint8_t attr_shareable = 0x80;

// An unpacked date and time: year in full, month, day, hour, minute, second.
struct date_time {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};
static_assert(sizeof(date_time) == 12, "six 16-bit numbers");

// Packed form: the DOS date in the high word (year-1980:7, month:4, day:5), the
// DOS time in the low word (hour:5, minute:6, second/2:5).
constexpr uint32_t pack_date_time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                                  uint16_t second)
{
    return (static_cast<uint32_t>(((year - 1980u) << 9) | (month << 5) | day) << 16) |
           static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2u));
}

constexpr date_time unpack_date_time(uint32_t packed)
{
    const uint16_t d = static_cast<uint16_t>(packed >> 16);
    const uint16_t t = static_cast<uint16_t>(packed & 0xFFFF);
    return date_time{static_cast<uint16_t>(1980 + (d >> 9)),    static_cast<uint16_t>((d >> 5) & 0x0F),
                     static_cast<uint16_t>(d & 0x1F),           static_cast<uint16_t>(t >> 11),
                     static_cast<uint16_t>((t >> 5) & 0x3F),    static_cast<uint16_t>((t & 0x1F) * 2)};
}
