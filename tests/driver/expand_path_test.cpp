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
#include "mapped_tree.h"
#include "driver/driver.h"
#include "text_helpers.h"

namespace {

class ExpandPath : public MappedTree {
protected:
    void SetUp() override
    {
        make_root("koz-expand");
        for (const char* d : {"c", "c/work", "c/work/src", "d", "d/data", "d/data/old"}) make_dir(d);
        map_drive('C', "c");
        map_drive('D', "d");
        // The current directory is C:\WORK\SRC; D: stays at its root.
        enter("c/work/src");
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
