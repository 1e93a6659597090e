// Views of test strings and back, shared by the unit tests.
#pragma once

#include <cstdint>
#include <string>

#include "support/text.h"

inline text_view view_of(const std::string& s) { return text_view(s.data(), static_cast<uint16_t>(s.size())); }
inline text_view view_of(const char* s) { return text_view(s, static_cast<uint16_t>(std::char_traits<char>::length(s))); }
inline std::string str(text_view v) { return std::string(v.chars, v.length); }
