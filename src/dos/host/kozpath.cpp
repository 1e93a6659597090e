// kozpath: the host path of a DOS path, through the drive map and the names of
// the host build, so that a shell command run by /X can be handed a hit:
//   kozpath 'C:\WORK\LONG~5XO.TEX'   writes   /home/me/work/long file name.text
// Each argument gives one line on standard output. An argument whose
// directory is not there gives a message on standard error, and the exit
// status is then 1; a wrong call gives the usage and status 2.
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/host/host.h"

static void say(int fd, const std::string& line)
{
    size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = write(fd, line.data() + at, line.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        say(argc < 2 ? 2 : 1,
            "Usage: kozpath DOSPATH...\n"
            "Writes the host path of each DOS path, with the drive map (KOZ_DRIVE_A to\n"
            "KOZ_DRIVE_Z, else C: is /) and the names koz delivers.\n");
        return argc < 2 ? 2 : 0;
    }
    std::string problem;
    if (!host_load_configuration(problem)) {
        say(2, "kozpath: " + problem + "\n");
        return 1;
    }
    int status = 0;
    int first = 1;
    if (std::strcmp(argv[1], "--") == 0) first = 2;
    for (int i = first; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        std::string host_path;
        const uint8_t error = length > 255 ? dos_error_path_not_found
                                           : host_path_of(text_view(argv[i], static_cast<uint16_t>(length)), host_path);
        if (error != dos_ok && !host_config.working_directory_on_drive && !(length >= 2 && argv[i][1] == ':')) {
            say(2, std::string("kozpath: ") + argv[i] + ": no drive given, and " +
                       host_config.working_directory_problem + "\n");
            status = 1;
            continue;
        }
        if (error != dos_ok) {
            say(2, std::string("kozpath: ") + argv[i] + ": path not found\n");
            status = 1;
            continue;
        }
        say(1, host_path + "\n");
    }
    return status;
}
