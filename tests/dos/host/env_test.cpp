// The caller's environment block as the host keeps it: the block file named
// by KOZ_ENV_BLOCK, its atomic write-back, and images registered by tests;
// and the program's own environment.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/host/host.h"
#include "dos/host/host_test_hooks.h"
#include "report/report.h"

namespace {

// Runs the host's caller-environment functions against block files in a fresh temporary directory.
// Each fixture test writes a block with put(), points KOZ_ENV_BLOCK at a path and only then calls
// dos_locate_parent_environment, since the variable decides which file is read. Pokes and
// placements are then judged from both sides: dos_env_peek for the copy in memory, contents() and
// files() for the disk. TearDown clears the variable, so no test inherits another's block. The
// tests after the fixture use caller-owned arrays and the process's own variables instead.
class HostEnvBlock : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array, not a pointer
        // to a literal.
        char pattern[] = "/tmp/koz-env-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        unsetenv("KOZ_ENV_BLOCK");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    std::string put(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        return path;
    }

    // A file that can't be opened gives an empty string, the same as an empty file.
    std::string contents(const std::string& path)
    {
        std::string out;
        const int fd = open(path.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
        return out;
    }

    // Names come in readdir order, unsorted, so comparing with a fixed list is only dependable for
    // a single file.
    std::vector<std::string> files()
    {
        std::vector<std::string> out;
        DIR* d = opendir(dir.c_str());
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
        return out;
    }
};

TEST_F(HostEnvBlock, FileRoundTripIsAtomic)
{
    // The explicit 13 keeps the embedded NULs, which a plain C string conversion would stop at.
    // Offsets 0 to 10 hold the variable, 11 ends it, 12 ends the list, and 19 spare zeros bring
    // the block to 32 bytes.
    const std::string block = std::string("PATH=C:\\DOS\0\0", 13) + std::string(19, '\0');
    const std::string path = put("caller.env", block);
    setenv("KOZ_ENV_BLOCK", path.c_str(), 1);
    parent_environment env;
    dos_locate_parent_environment(env);
    ASSERT_NE(env.env_segment, 0);
    EXPECT_EQ(env.env_size, block.size());
    EXPECT_EQ(dos_env_peek(env, 0), 'P');
    EXPECT_EQ(dos_env_peek(env, 11), 0);
    EXPECT_EQ(dos_env_peek(env, env.env_size), 0);  // beyond the block

    const std::string added = "_KOZ_=X";
    // The seven characters start on the list's end mark at 12 and fill up to 18; the spare zeros
    // at 19 and 20 then end the string and the list.
    for (size_t i = 0; i < added.size(); ++i) dos_env_poke(env, static_cast<uint16_t>(12 + i), added[i]);
    dos_env_poke(env, env.env_size, 'Z');  // beyond the block: ignored
    EXPECT_EQ(contents(path), block);      // nothing written before the commit
    EXPECT_EQ(dos_env_commit(env), dos_ok);

    std::string expected = block;
    expected.replace(12, added.size(), added);
    EXPECT_EQ(contents(path), expected);
    EXPECT_EQ(files(), std::vector<std::string>{"caller.env"});  // no temporary left behind
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mode is still the one put() asked for, so the write-back must not change the file's
    // permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HostEnvBlock, AChangeNotWrittenBackIsTakenBack)
{
    // The block turns read-only between two sets (root included): the first
    // is not placed, and the second, written back, does not carry it.
    const std::string block = std::string("PATH=C:\\DOS\0\0", 13) + std::string(19, '\0');
    const std::string path = put("caller.env", block);
    setenv("KOZ_ENV_BLOCK", path.c_str(), 1);
    parent_environment env;
    dos_locate_parent_environment(env);
    ASSERT_NE(env.env_segment, 0);

    ASSERT_EQ(chmod(path.c_str(), 0440), 0);
    const env_set_outcome refused = place_parent_variable(env, "FIRST"_v, "1"_v);
    EXPECT_EQ(refused.result, env_set_not_written);
    EXPECT_EQ(refused.error, dos_error_access_denied);
    EXPECT_EQ(contents(path), block);
    // The copy in memory must be restored too, or the next successful commit would write FIRST out
    // as well.
    for (uint16_t at = 0; at < env.env_size; ++at)
        EXPECT_EQ(dos_env_peek(env, at), static_cast<uint8_t>(block[at])) << "offset " << at;

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(place_parent_variable(env, "SECOND"_v, "2"_v).result, env_set_done);
    std::string expected = block;
    // SECOND=2 lands at 12, the old end of the list. Had FIRST=1 stayed, it would hold 12 to 18
    // and SECOND would start at 20.
    expected.replace(12, 8, "SECOND=2");
    EXPECT_EQ(contents(path), expected);
    EXPECT_EQ(files(), std::vector<std::string>{"caller.env"});
}

TEST_F(HostEnvBlock, UnusableFilesAreNotLocated)
{
    const struct {
        const char* what;
        std::string variable;
    } cases[] = {
        {"unset", ""},
        {"missing", dir + "/none.env"},
        {"empty", put("empty.env", "")},
        {"too large", put("large.env", std::string(32769, '\0'))},
        {"a directory", dir},
    };
    for (const auto& c : cases) {
        if (c.variable.empty())
            unsetenv("KOZ_ENV_BLOCK");
        else
            setenv("KOZ_ENV_BLOCK", c.variable.c_str(), 1);
        // Nonzero starting values show that a failed locate clears both fields rather than leaving
        // them alone.
        parent_environment env{9, 9};
        dos_locate_parent_environment(env);
        EXPECT_EQ(env.env_segment, 0) << c.what;
        EXPECT_EQ(env.env_size, 0) << c.what;
    }
    // 32768 bytes is the largest size accepted; the table above refuses one byte more.
    setenv("KOZ_ENV_BLOCK", put("largest.env", std::string(32768, '\0')).c_str(), 1);
    parent_environment env;
    dos_locate_parent_environment(env);
    EXPECT_EQ(env.env_size, 32768);
}

TEST(HostEnvImage, AttachedImagesAreSeparate)
{
    uint8_t first[8] = {'A', '=', '1', 0, 0};
    uint8_t second[4] = {};
    const parent_environment a = host_env_attach_image(first, sizeof first);
    const parent_environment b = host_env_attach_image(second, sizeof second);
    EXPECT_GE(a.env_segment, 2);
    EXPECT_NE(a.env_segment, b.env_segment);
    EXPECT_EQ(a.env_size, 8);
    EXPECT_EQ(dos_env_peek(a, 2), '1');
    dos_env_poke(b, 0, 'B');
    dos_env_poke(b, 4, 'X');  // beyond the image
    // The poke shows in the caller's own array before any commit, unlike a file block, which
    // changes on disk only at the commit.
    EXPECT_EQ(second[0], 'B');
    EXPECT_EQ(first[0], 'A');
    EXPECT_EQ(dos_env_commit(b), dos_ok);
}

TEST(HostOwnEnvironment, ExactNamesAndLongValues)
{
    setenv("KOZ_TEST_VALUE", std::string(300, 'v').c_str(), 1);
    // Both spellings exist at once, so a lookup that ignored case could return the wrong value.
    setenv("koz_test_value", "lower", 1);
    text<255> value;
    EXPECT_TRUE(dos_own_variable("KOZ_TEST_VALUE"_v, value));
    // A value of 300 characters is cut to the 255 the text holds, and the lookup still reports
    // success.
    EXPECT_EQ(value.length, 255);
    EXPECT_TRUE(dos_own_variable("koz_test_value"_v, value));
    EXPECT_EQ(std::string(value.chars, value.length), "lower");
    EXPECT_FALSE(dos_own_variable("KOZ_TEST_VALUE_NOT"_v, value));
    EXPECT_FALSE(dos_own_variable(""_v, value));
    EXPECT_FALSE(dos_own_variable("A=B"_v, value));
    unsetenv("KOZ_TEST_VALUE");
    unsetenv("koz_test_value");
}

}  // namespace
