// The environment block editor on memory images of blocks: reading, adding,
// replacing and removing variables, the room test, and blocks that are not
// well formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/env_image.h"
#include "report/report.h"
#include "text_helpers.h"

namespace {


// Block images are written with '|' for each NUL and padded with NULs to
// their size; a name or value in these tables never holds '|'.
std::vector<uint8_t> image(const std::string& picture, size_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    for (size_t i = 0; i < picture.size() && i < size; ++i) bytes[i] = picture[i] == '|' ? 0 : picture[i];
    return bytes;
}

std::string picture_of(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes) s += b == 0 ? '|' : static_cast<char>(b);
    return s;
}

parent_environment attach(std::vector<uint8_t>& bytes)
{
    return attach_test_block(bytes.data(), static_cast<uint16_t>(bytes.size()));
}

std::string get(const parent_environment& env, const std::string& name)
{
    text<255> out;
    out.assign("stale"_v);
    get_parent_variable(env, view_of(name), out);
    return std::string(out.chars, out.length);
}

TEST(ReportEnvironmentBlock, SetVariable)
{
    const struct {
        const char* before;
        size_t size;
        std::string name;
        std::string value;
        bool changed;
        const char* after;
    } cases[] = {
        // Replacing moves the variable to the end; the free space is cleared.
        {"A=1|B=2||", 16, "A", "3", true, "B=2|A=3|||||||||"},
        {"A=1|B=2||", 16, "A", "1", true, "B=2|A=1|||||||||"},
        {"A=1|B=2|C=3||", 16, "B", "22", true, "A=1|C=3|B=22||||"},
        // An empty value removes; removing an absent variable clears the free space.
        {"A=1|B=2||", 16, "B", "", true, "A=1|||||||||||||"},
        {"A=1|B=2||", 16, "A", "", true, "B=2|||||||||||||"},
        {"A=1||XYZ", 8, "C", "", true, "A=1|||||"},
        // Names are upper-cased and get their "=" once; stored names are taken as stored.
        {"MYDIR=x||", 12, "mydir", "y", true, "MYDIR=y|||||"},
        {"A=1||", 8, "A=", "5", true, "A=5|||||"},
        {"path=a||", 16, "path", "b", true, "path=a|PATH=b|||"},
        {"PATHX=1||", 16, "PATH", "2", true, "PATHX=1|PATH=2||"},
        {"||", 8, "X", "1", true, "X=1|||||"},
        // Room: the terminator must land inside the block.
        {"AAAAAAAAAAAAAAAAA=1||", 32, "B", "12345678", true, "AAAAAAAAAAAAAAAAA=1|B=12345678||"},
        {"AAAAAAAAAAAAAAAAA=1||", 32, "B", "123456789", false, "AAAAAAAAAAAAAAAAA=1|||||||||||||"},
        {"A=12345||", 9, "A", "1", true, "A=1||||||"},
        {"A=12345||", 9, "A", "54321", true, "A=54321||"},
        {"A=12345||", 9, "A", "123456", false, "A=12345||"},
        {"A=1||", 5, "B", "2", false, "A=1||"},
        // A value ends at a NUL, which would otherwise split the entry in two.
        {"||", 8, "A", std::string("x\0B=y", 5), true, "A=x|||||"},
        // Empty names, and names too long for any command line, change nothing.
        {"A=1||", 8, "", "2", false, "A=1|||||"},
        {"||", 8, std::string(200, 'N'), "", false, "||||||||"},
        {"A=1||", 8, "", "", false, "A=1|||||"},
        // Not well formed: no terminating empty entry inside the block.
        {"A=1", 3, "A", "2", false, "A=1"},
        {"A=1|", 4, "B", "", false, "A=1|"},
        {"A=1|B=2", 7, "A", "", false, "A=1|B=2"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = image(c.before, c.size);
        const parent_environment env = attach(bytes);
        EXPECT_EQ(set_parent_variable(env, view_of(c.name), view_of(c.value)), c.changed)
            << c.before << " " << c.name << "=" << c.value;
        EXPECT_EQ(picture_of(bytes), c.after) << c.before << " " << c.name << "=" << c.value;
    }
}

TEST(ReportEnvironmentBlock, GetVariable)
{
    const struct {
        const char* block;
        size_t size;
        const char* name;
        const char* value;
    } cases[] = {
        {"A=1|B=two|C=||", 16, "B", "two"},
        {"A=1|B=two|C=||", 16, "b", "two"},
        {"A=1|B=two|C=||", 16, "B=", "two"},
        {"A=1|B=two|C=||", 16, "C", ""},
        {"A=1|B=two|C=||", 16, "D", ""},
        {"A=1|B=two|C=||", 16, "", ""},
        {"PATHX=1|PATH=2||", 18, "PATH", "2"},
        {"path=1||", 10, "path", ""},
        {"A==x||", 8, "A", "=x"},
        // Not well formed: nothing is read, not even the entries inside the block.
        {"A=1", 3, "A", ""},
        {"A=1|", 4, "A", ""},
        {"A=12345", 5, "A", ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = image(c.block, c.size);
        EXPECT_EQ(get(attach(bytes), c.name), c.value) << c.block << " " << c.name;
    }

    std::vector<uint8_t> bytes = image("V=" + std::string(300, 'x') + "||", 310);
    EXPECT_EQ(get(attach(bytes), "V"), std::string(255, 'x'));
}

TEST(ReportEnvironmentBlock, BlockNotLocated)
{
    const parent_environment none{0, 0};
    EXPECT_EQ(get(none, "A"), "");
    EXPECT_FALSE(set_parent_variable(none, "A"_v, "1"_v));
    EXPECT_FALSE(set_parent_variable(none, "A"_v, text_view()));
    EXPECT_EQ(find_env_entry(none, "A"_v), -1);
    EXPECT_EQ(env_used_length(none), -1);
}

TEST(ReportEnvironmentBlock, WhyAVariableIsNotSet)
{
    const struct {
        const char* before;  // nullptr: no block located
        size_t size;
        std::string name;
        std::string value;
        env_set_result result;
    } cases[] = {
        {"A=1||", 10, "B", "2", env_set_done},
        {"A=1||", 10, "A", "", env_set_done},
        {"A=1||", 10, "A", "1234", env_set_done},
        {nullptr, 0, "A", "1", env_set_not_located},
        {"A=1", 3, "A", "2", env_set_not_located},  // no terminator inside the block
        {"A=1||", 10, "", "2", env_set_bad_name},
        {"A=1||", 10, std::string("B\0C", 3), "2", env_set_bad_name},
        {"A=1||", 10, "B", "2222", env_set_no_room},
        {"A=1||", 10, "A", "12345678", env_set_no_room},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.before ? image(c.before, c.size) : std::vector<uint8_t>();
        const parent_environment env = c.before ? attach(bytes) : parent_environment{0, 0};
        const env_set_outcome o = place_parent_variable(env, view_of(c.name), view_of(c.value));
        EXPECT_EQ(int(o.result), int(c.result)) << (c.before ? c.before : "none") << " " << c.name << "=" << c.value;
        EXPECT_EQ(int(o.error), 0) << c.name;
        EXPECT_EQ(set_parent_variable(env, view_of(c.name), view_of(c.value)), c.result == env_set_done);
    }
}

TEST(ReportEnvironmentBlock, LowerLevelOperations)
{
    std::vector<uint8_t> bytes = image("A=1|BB=22|C=333||", 24);
    const parent_environment env = attach(bytes);
    EXPECT_EQ(env_used_length(env), 16);
    EXPECT_EQ(find_env_entry(env, "A"_v), 0);
    EXPECT_EQ(find_env_entry(env, "bb"_v), 4);
    EXPECT_EQ(find_env_entry(env, "C"_v), 10);
    EXPECT_EQ(find_env_entry(env, "B"_v), -1);
    EXPECT_EQ(skip_env_entry(env, 0), 3);
    EXPECT_EQ(skip_env_entry(env, 6), 9);
    EXPECT_EQ(skip_env_entry(env, 16), 16);
    text<255> value;
    copy_env_value(env, 12, value);
    EXPECT_EQ(std::string(value.chars, value.length), "333");

    // Every scan stops at the end of a block without its terminator.
    std::vector<uint8_t> open = image("A=1|B=2", 7);
    const parent_environment unterminated = attach(open);
    EXPECT_EQ(env_used_length(unterminated), -1);
    EXPECT_EQ(skip_env_entry(unterminated, 4), 7);
    EXPECT_EQ(find_env_entry(unterminated, "C"_v), -1);
    copy_env_value(unterminated, 6, value);
    EXPECT_EQ(std::string(value.chars, value.length), "2");
}

}  // namespace
