// text_to_long and text_to_word on any text, and the decimal form of any
// number: a number that converts has a decimal form that converts back to it,
// and every 32-bit and 16-bit value survives the way out and back.
//
// Input: the text; its first bytes are also read as the numbers.
#include <cstring>

#include "fuzz_support.h"
#include "support/strings.h"

using fuzz::require;

static void check_round_trip(int32_t value)
{
    text<15> decimal;
    long_to_text(value, decimal);
    const long_result back = text_to_long(decimal);
    require(back.ok && back.value == value, "a decimal form does not convert back to its number");
}

static void check_word_round_trip(uint16_t value)
{
    text<15> decimal;
    long_to_text(value, decimal);
    const word_result back = text_to_word(decimal);
    require(back.ok && back.value == value, "a word's decimal form does not convert back to it");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_input();
    const text_view t = fuzz::view_of(data, size, 255);

    const long_result l = text_to_long(t);
    if (l.ok) check_round_trip(l.value);
    const word_result w = text_to_word(t);
    if (w.ok) check_word_round_trip(w.value);

    if (size >= 4) {
        int32_t v;
        std::memcpy(&v, data, 4);
        check_round_trip(v);
        check_word_round_trip(static_cast<uint16_t>(v));
    }
    return 0;
}
