// A temporary host directory for the tests that map drives onto a real tree:
// made fresh for each test, with every KOZ_DRIVE_ variable and KOZ_LABEL_C
// cleared; on tear-down the working directory is restored, the tree removed
// (write permission given back first) and the drive map read again.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "dos/host/host_test_hooks.h"

class MappedTree : public ::testing::Test {
protected:
    std::string root;       // the tree, its real path
    std::string saved_cwd;  // the working directory before the test

    // Makes the tree under /tmp with the name prefix given.
    void make_root(const char* prefix)
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd = cwd;
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        char* real = realpath(pattern.c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        root = real;
        free(real);
        for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("KOZ_DRIVE_") + d).c_str());
        unsetenv("KOZ_LABEL_C");
    }

    std::string at(const std::string& relative) const { return relative.empty() ? root : root + "/" + relative; }
    void make_dir(const std::string& relative) const { ASSERT_EQ(mkdir(at(relative).c_str(), 0755), 0); }
    void map_drive(char letter, const std::string& relative) const
    {
        setenv((std::string("KOZ_DRIVE_") + letter).c_str(), at(relative).c_str(), 1);
    }

    // Changes the working directory below the root and reads the map again.
    void enter(const std::string& relative)
    {
        ASSERT_EQ(chdir(at(relative).c_str()), 0);
        std::string problem;
        ASSERT_TRUE(host_reload_configuration(problem)) << problem;
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
        const std::string command = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("KOZ_DRIVE_") + d).c_str());
        unsetenv("KOZ_LABEL_C");
        std::string problem;
        host_reload_configuration(problem);
    }
};
