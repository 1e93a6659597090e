// Storing into and comparing counted texts.
#include "support/text.h"

uint8_t text_store(char* chars, uint8_t max, uint8_t at, text_view v)
{
    if (at > max) at = max;
    uint16_t n = v.length;
    if (n > static_cast<uint16_t>(max - at)) n = static_cast<uint16_t>(max - at);
    // The source may lie inside the destination (a text assigned a view of
    // itself): a move never overwrites bytes it has still to read.
    if (n > 0) __builtin_memmove(chars + at, v.chars, n);
    return static_cast<uint8_t>(at + n);
}

bool same_text(text_view a, text_view b)
{
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; ++i)
        if (a.chars[i] != b.chars[i]) return false;
    return true;
}

bool starts_with(text_view t, text_view prefix)
{
    return t.length >= prefix.length && same_text(t.first(prefix.length), prefix);
}
