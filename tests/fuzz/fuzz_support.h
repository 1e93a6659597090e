// What every fuzz target shares: a quiet console, a way back from a halt, and
// the check that ends the run when a property does not hold.
//
// A procedure that halts ends in dos_terminate, which runs the installed exit
// procedures before it ends the process. Each input starts with an exit
// procedure that reports the halt as a crash of its own; where halting is an
// answer to the input, ran_to_end installs one for the length of the call
// that jumps back into the harness instead, so the halt is an ordinary outcome
// and not the end of the fuzzer. The frames it leaves hold only plain
// records, so nothing is left half destroyed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dos/dos.h"
#include "dos/host/host_test_hooks.h"
#include "support/text.h"

namespace fuzz {

inline std::jmp_buf* halt_point = nullptr;

inline void return_to_harness()
{
    if (halt_point) std::longjmp(*halt_point, 1);
}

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

// Runs body(), which must not own anything that needs destroying; true when
// it returned, false when it halted the program.
template <typename Body>
bool ran_to_end(Body body)
{
    std::jmp_buf point;
    const exit_procedure before = dos_install_exit_procedure(return_to_harness);
    halt_point = &point;
    if (setjmp(point) != 0) {
        // The chain took our procedure off before calling it.
        halt_point = nullptr;
        dos_install_exit_procedure(before);
        return false;
    }
    body();
    halt_point = nullptr;
    dos_install_exit_procedure(before);
    return true;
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
