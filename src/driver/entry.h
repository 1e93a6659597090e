// What the two mains (src/dos/host/main.cpp, src/dos/real/startup.cpp) need
// of the program: its entry, and the banner's version and purpose.
#pragma once

#include "support/text.h"

// The program entry: never returns.
[[noreturn]] void koz_main();

// The version of the banner (CMakeLists.txt and tools/package.py read it here).
constexpr text_view program_version = "KOZ 1.09a"_v;
constexpr text_view program_purpose = " - finds files, reports them, and hands them to batch files"_v;
