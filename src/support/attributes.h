// The attributes KOZ names, in the order it names them: the letter of an /A
// text and of an attribute column, the bit of the DOS attribute byte, and the
// parameter report's label (its line up to the value). Bit 40h has no
// letter.
#pragma once

#include <cstdint>

#include "support/text.h"
#include "support/types.h"

struct attribute_name {
    char letter;  // upper case
    uint8_t bit;
    text_view label;
};
constexpr uint8_t attribute_name_count = 7;
inline constexpr attribute_name attribute_names[attribute_name_count] = {
    {'R', attr_read_only, "      Read Only    - "_v}, {'H', attr_hidden, "      Hidden       - "_v},
    {'S', attr_system, "      System       - "_v},    {'V', attr_volume, "      Volume Label - "_v},
    {'D', attr_directory, "      Directory    - "_v}, {'A', attr_archive, "      Archive      - "_v},
    {'M', attr_shareable, "      Share        - "_v},
};
