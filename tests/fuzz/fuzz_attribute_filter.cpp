// parse_attribute_filter on any text: it takes each of the letters RHSVDAM
// once, as the code page 437 capital of the character given (a character up
// to "Z": the attribute on, above: off), and halts the run on anything else;
// the mask and values it leaves say exactly that.
#include "driver/driver.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "support/strings.h"
#include "support/types.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    const text_view t = fuzz::view_of(data, size, 255);

    // The expected result, letter by letter.
    static const char letters[] = "RHSVDAM";
    static const uint8_t bits[] = {attr_read_only, attr_hidden,    attr_system, attr_volume,
                                   attr_directory, attr_archive, attr_shareable};
    bool valid = true;
    uint8_t mask = 0;
    uint8_t values = 0;
    for (uint16_t i = 0; i < t.length && valid; ++i) {
        const unsigned char c = t[i];
        int k = 0;
        while (k < 7 && upcase_cp437(c) != static_cast<unsigned char>(letters[k])) ++k;
        valid = k < 7 && !(mask & bits[k]);
        if (!valid) break;
        mask = static_cast<uint8_t>(mask | bits[k]);
        if (c <= 'Z') values = static_cast<uint8_t>(values | bits[k]);
    }

    attribute_filter filter{0x5A, 0x18};
    text<79> refused;
    const bool returned = parse_attribute_filter(t, filter, refused);
    require(returned == valid, "refused a valid attribute text, or accepted an invalid one");
    if (!returned) {
        require(filter.mask == 0x5A && filter.values == 0x18,
                "a refused attribute text changed the filter");
        require(!refused.empty(), "a refused attribute text without a message");
    } else {
        require(filter.mask == mask, "wrong attribute mask");
        require(filter.values == values, "wrong attribute values");
    }
    return 0;
}
