// parse_exclusions on any text, then name_is_excluded: the list is taken when
// its items (";" between them, blanks around them trimmed, empty ones
// dropped) number 1 to 8, none longer than 12 characters and none with a
// drive or directory in it, and the run halts otherwise; the patterns taken
// are those items in order, and a name is excluded exactly when one of them
// matches it as a filespec does. The input is the list, a NUL, and the name.
#include <cstring>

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
        if (item.length > filespec_length || count == exclusion_capacity) valid = false;
        if (valid) items[count++] = item;
    }
    if (count == 0) valid = false;

    search_settings = search_option_values{};
    search_settings.exclusions.count = 1;
    search_settings.exclusions.items[0].assign("OLD"_v);
    text<79> refused;
    const bool returned = parse_exclusions(list, search_settings.exclusions, refused);
    require(returned == valid, "refused a valid exclusion list, or took an invalid one");
    if (!returned) {
        require(!refused.empty(), "a refused exclusion list without a message");
        require(search_settings.exclusions.count == 1 && same_text(search_settings.exclusions.items[0], "OLD"_v),
                "a refused exclusion list changed the list before it");
        return 0;
    }
    require(search_settings.exclusions.count == count, "wrong number of exclusions");
    bool matched = false;
    for (uint16_t k = 0; k < count; ++k) {
        require(same_text(search_settings.exclusions.items[k], items[k]), "an exclusion differs from its item");
        matched = matched || name_matches_pattern(name, items[k]);
    }
    require(name_is_excluded(name) == matched, "a name excluded by no pattern, or kept despite one");
    return 0;
}
