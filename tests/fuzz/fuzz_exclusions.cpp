// parse_exclusions on any text, then name_is_excluded: the list is taken when
// its items (";" between them, blanks around them trimmed, empty ones
// dropped) number 1 to 8, none longer than 12 characters (where names are
// long, but for a long name's pattern of up to 127) and none with a drive
// or directory in it, and the run halts otherwise; the patterns taken are
// those items in order, and a DOS name is excluded exactly when one of them
// that is no long name's pattern matches it as a filespec does, a long name
// exactly when a long one matches it. The input is the list, a NUL, and the
// name.
#include <cstring>

#include "driver/driver.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "support/strings.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t list_size = nul ? static_cast<size_t>(nul - data) : size;
    const text_view list = fuzz::view_of(data, list_size, 128);
    const text_view name = nul ? fuzz::view_of(nul + 1, size - list_size - 1, 12) : text_view();
    // The same bytes, uncut, as a long name.
    const text_view long_name = nul ? fuzz::view_of(nul + 1, size - list_size - 1, 255) : text_view();

    // The expected items.
    text_view items[exclusion_capacity];
    uint16_t count = 0;
    bool valid = true;
    uint16_t start = 0;
    for (uint16_t i = 0; i <= list.length && valid; ++i) {
        if (i < list.length && list[i] != ';') continue;
        const text_view item = trim_blanks(text_view(list.chars + start, static_cast<uint16_t>(i - start)));
        start = static_cast<uint16_t>(i + 1);
        if (item.empty()) continue;
        for (uint16_t k = 0; k < item.length; ++k)
            if (item[k] == ':' || item[k] == '\\' || item[k] == '/') valid = false;
        const bool long_item = dos_long_names && is_long_name_pattern(item) && item.length <= long_pattern_length;
        if ((item.length > filespec_length && !long_item) || count == exclusion_capacity) valid = false;
        if (valid) items[count++] = item;
    }
    if (count == 0) valid = false;

    search_settings = search_option_values{};
    search_settings.exclusions.count = 1;
    search_settings.exclusions.items[0].assign("OLD"_v);
    text<79> refused;
    const bool returned = parse_exclusions(list, search_settings.exclusions, &long_exclusions, refused);
    require(returned == valid, "refused a valid exclusion list, or took an invalid one");
    if (!returned) {
        require(!refused.empty(), "a refused exclusion list without a message");
        require(search_settings.exclusions.count == 1 && same_text(search_settings.exclusions.items[0], "OLD"_v),
                "a refused exclusion list changed the list before it");
        return 0;
    }
    require(search_settings.exclusions.count == count, "wrong number of exclusions");
    bool matched = false;
    bool long_matched = false;
    dir_entry entry{};
    entry.name.assign(name);
    if constexpr (dos_long_names) entry.long_name = long_name;
    for (uint16_t k = 0; k < count; ++k) {
        const bool long_item = dos_long_names && is_long_name_pattern(items[k]);  // valid, so it fits
        require(same_text(search_settings.exclusions.items[k], items[k].first(filespec_length)),
                "an exclusion differs from its item");
        if (long_item) {
            require(same_text(long_exclusions.patterns[k], items[k]), "a long exclusion is not kept whole");
            long_matched = long_matched || long_name_matches(long_name, items[k]);
        } else {
            matched = matched || name_matches_pattern(name, items[k]);
        }
    }
    require(name_is_excluded(name) == matched, "a name excluded by no pattern, or kept despite one");
    require(long_name_is_excluded(entry) == long_matched, "a long name excluded by no pattern, or kept despite one");
    return 0;
}
