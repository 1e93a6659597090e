// What every fuzz target shares: a quiet console and the check that ends the
// run when a property does not hold.
//
// Nothing below the driver ends a run: the parsers return what they refuse.
// A procedure that halts would end in dos_terminate, which runs the installed
// exit procedures; each input starts with one that reports such a halt as a
// crash of its own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dos/dos.h"
#include "dos/host/host_test_hooks.h"
#include "support/text.h"

namespace fuzz {

inline void halted_unexpectedly()
{
    std::fprintf(stderr, "the program halted where no input may halt it\n");
    std::abort();
}

// Called first for each input. Screen text goes to /dev/null instead of
// standard error.
inline void start_input()
{
    static bool console_quiet = false;
    if (!console_quiet) {
        console_quiet = true;
        const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd >= 0) host_console_attach_stream(fd);
    }
    dos_install_exit_procedure(halted_unexpectedly);
}

// A property of the result that must hold for every input.
inline void require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "property does not hold: %s\n", what);
    std::abort();
}

// At most max bytes of a byte string, as a view.
inline text_view view_of(const uint8_t* bytes, size_t size, uint16_t max)
{
    return text_view(reinterpret_cast<const char*>(bytes), static_cast<uint16_t>(size < max ? size : max));
}

}  // namespace fuzz
