// The host program: the command tail from the arguments, the drive map from
// the environment, then the run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "dos/host/host.h"
#include "driver/entry.h"

// A line on standard error, where the screen is, as a Unix tool writes it.
static void say(const std::string& message)
{
    const std::string line = "koz: " + message + "\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
}

static int refuse(const std::string& message)
{
    say(message);
    return 1;
}

// A standard handle the caller left closed is held by /dev/null, so that no
// file the run opens (the log above all) takes its number and receives what
// is meant for it; standard output is held read-only, so its writes fail and
// are reported as the writes to any unwritable output are.
static void hold_closed_standard_handles()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// "--version": the version line on standard output, as a Unix tool gives it.
static int print_version()
{
    const std::string line = std::string(program_version.chars, program_version.length) +
                             std::string(program_purpose.chars, program_purpose.length) + "\n";
    return write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}

int main(int argc, char** argv)
{
    hold_closed_standard_handles();
    if (argc == 2 && std::string(argv[1]) == "--version") return print_version();
    command_tail_text tail;
    if (!host_build_command_tail(argc, argv, tail))
        return refuse("the command line is longer than the 127 characters DOS passes to a program");
    std::string problem;
    if (!host_load_configuration(problem)) return refuse(problem);
    // A drive whose directory is missing is searched as an empty one: the
    // user is told, as a misspelt variable must not look like "nothing found".
    for (const std::string& missing : missing_drive_roots())
        say("warning: " + missing + " names no directory");
    host_set_command_tail(tail);
    // A closed pipe makes a write fail instead of ending the process, so the
    // run ends in order (dos_write) with its log closed.
    signal(SIGPIPE, SIG_IGN);
    koz_main();
}
