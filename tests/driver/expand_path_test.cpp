// expand_path: the full DOS form of a path given to /P, against the current
// drive and directory of a temporary tree mapped as C: and D:. The edges are
// the ".." steps: at the root, after ".", after a doubled backslash, on
// another drive, and more of them than there are directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "dos/host/host_test_hooks.h"
#include "driver/driver.h"
#include "text_helpers.h"

namespace {

class ExpandPath : public ::testing::Test {
protected:
    std::string root;
    std::string saved_cwd;

    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd = cwd;
        char pattern[] = "/tmp/koz-expand-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char* real = realpath(pattern, nullptr);
        root = real;
        free(real);
        for (const char* d : {"c", "c/work", "c/work/src", "d", "d/data", "d/data/old"})
            ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
        for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("KOZ_DRIVE_") + d).c_str());
        setenv("KOZ_DRIVE_C", (root + "/c").c_str(), 1);
        setenv("KOZ_DRIVE_D", (root + "/d").c_str(), 1);
        // The current directory is C:\WORK\SRC; D: stays at its root.
        ASSERT_EQ(chdir((root + "/c/work/src").c_str()), 0);
        std::string problem;
        ASSERT_TRUE(host_reload_configuration(problem)) << problem;
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
        ASSERT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
        unsetenv("KOZ_DRIVE_C");
        unsetenv("KOZ_DRIVE_D");
        std::string problem;
        host_reload_configuration(problem);
    }
};

TEST_F(ExpandPath, DotDotStepsStopAtTheRoot)
{
    const struct {
        const char* given;
        const char* full;
    } cases[] = {
        {"", "C:\\WORK\\SRC"},
        {".", "C:\\WORK\\SRC"},
        {"..", "C:\\WORK"},
        {"..\\..", "C:\\"},
        {"..\\..\\..", "C:\\"},           // more steps than directories: the root
        {"..\\..\\..\\WORK", "C:\\WORK"},  // and on from there
        {"\\..", "C:\\"},
        {"\\..\\WORK", "C:\\WORK"},
        {".\\..", "C:\\WORK"},
        {"..\\.", "C:\\WORK"},
        {"..\\\\..", "C:\\"},              // a doubled backslash is one
        {"sub\\..", "C:\\WORK\\SRC"},       // a name, then its ".."
        {"sub\\..\\..", "C:\\WORK"},
        {"..\\src\\..\\src", "C:\\WORK\\SRC"},
        {"...", "C:\\WORK\\SRC\\..."},       // not a step: a name
        {"..x", "C:\\WORK\\SRC\\..X"},
        {"C:..", "C:\\WORK"},               // the drive's current directory first
        {"c:\\work\\..", "C:\\"},
        {"D:..", "D:\\"},                   // D:'s current directory is its root
        {"D:data\\..\\..", "D:\\"},
        {"D:\\DATA\\OLD\\..", "D:\\DATA"},
        {"D:\\DATA\\OLD\\..\\..\\..\\OLD", "D:\\OLD"},
    };
    for (const auto& c : cases) {
        text<255> full;
        expand_path(view_of(c.given), full);
        EXPECT_EQ(str(full), c.full) << c.given;
    }
}

}  // namespace
