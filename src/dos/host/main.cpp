// The host program: the command tail from the arguments, the drive map from
// the environment, then the run.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "dos/host/host.h"
#include "driver/driver.h"

static int refuse(const std::string& message)
{
    const std::string line = "koz: " + message + "\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
    return 1;
}

int main(int argc, char** argv)
{
    text<127> tail;
    if (!host_build_command_tail(argc, argv, tail))
        return refuse("the command line is longer than the 127 characters DOS passes to a program");
    std::string problem;
    if (!host_load_configuration(problem)) return refuse(problem);
    host_set_command_tail(tail);
    // A closed pipe makes a write fail, so the run reports it and ends in order.
    signal(SIGPIPE, SIG_IGN);
    koz_main();
}
