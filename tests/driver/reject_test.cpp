// The driver's end of a run for a character that can never be a switch: its
// message on standard output and exit code 1 (the switch parser only names
// the character).
#include <gtest/gtest.h>

#include "dos/channel.h"
#include "driver/driver.h"

namespace {

TEST(RejectSwitchChar, EndsTheRunWithItsMessage)
{
    const struct {
        char c;
        const char* message;
    } cases[] = {
        {'~', "Error: switch ~ is not valid"},
        {'!', "Error: switch ! is not valid"},
        {'{', "Error: switch \\{ is not valid"},
        {'\x01', "Error: switch \x01 is not valid"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                assign_handle_channel(standard_output, 2, nullptr, 0, "\n"_v);
                reject_switch_char(c.c);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.c;
    }
}

TEST(RejectSwitchChar, NothingForNoCharacter)
{
    // No character named: the run goes on (the call returns) and not a
    // byte reaches standard output, not even into its buffer.
    char buffer[64];
    assign_handle_channel(standard_output, 2, buffer, sizeof buffer, "\n"_v);
    reject_switch_char(0);
    EXPECT_EQ(standard_output.used, 0);
    EXPECT_EQ(standard_output.error, 0);
    assign_handle_channel(standard_output, 2, nullptr, 0, "\n"_v);
}

}  // namespace
