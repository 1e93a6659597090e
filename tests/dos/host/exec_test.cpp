// The command interpreter started by the host: the arguments it gets, its
// return word, and the errors of a start that fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dos/host/host.h"
#include "text_helpers.h"

namespace {


TEST(HostExecute, ShellsAndOtherInterpreters)
{
    char pattern[] = "/tmp/koz-exec-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // An interpreter that is not a POSIX shell gets "/c" and the command.
    const std::string other = dir + "/interp";
    const std::string script = "#!/bin/sh\n[ \"$1\" = /c ] && [ \"$2\" = 'say hi' ] && exit 7\nexit 1\n";
    int fd = open(other.c_str(), O_WRONLY | O_CREAT, 0755);
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    const std::string plain = dir + "/plain";
    fd = open(plain.c_str(), O_WRONLY | O_CREAT, 0644);
    close(fd);

    const struct {
        std::string program;
        std::string tail;
        uint8_t error;
        uint16_t word;
    } cases[] = {
        {"/bin/sh", "/c exit 3", dos_ok, 3},
        {"sh", "/c exit 5", dos_ok, 5},             // found through PATH
        {"/bin/sh", "/c kill -9 $$", dos_ok, 0x0109},
        {"/bin/sh", "/c exit 300", dos_ok, 300 & 0xFF},
        {other, "/c say hi", dos_ok, 7},
        {dir + "/none", "/c exit 0", dos_error_file_not_found, 0},
        {plain, "/c exit 0", dos_error_access_denied, 0},
    };
    for (const auto& c : cases) {
        uint16_t word = 0xFFFF;
        EXPECT_EQ(dos_execute(view_of(c.program), view_of(c.tail), word), c.error) << c.program << c.tail;
        EXPECT_EQ(word, c.word) << c.program << c.tail;
    }
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// COMSPEC names the interpreter; unset or empty, it is /bin/sh (a Linux user
// never sets COMSPEC).
TEST(HostExecute, InterpreterIsComspecElseTheShell)
{
    const char* before = getenv("COMSPEC");
    const std::string kept = before ? before : "";
    const struct {
        const char* comspec;  // null: unset
        const char* program;
    } cases[] = {
        {"/usr/bin/env", "/usr/bin/env"},
        {nullptr, "/bin/sh"},
        {"", "/bin/sh"},
    };
    for (const auto& c : cases) {
        if (c.comspec)
            setenv("COMSPEC", c.comspec, 1);
        else
            unsetenv("COMSPEC");
        text<255> program;
        EXPECT_TRUE(dos_command_interpreter(program));
        EXPECT_EQ(str(program), c.program) << (c.comspec ? c.comspec : "(unset)");
    }
    if (before)
        setenv("COMSPEC", kept.c_str(), 1);
    else
        unsetenv("COMSPEC");
}

}  // namespace
