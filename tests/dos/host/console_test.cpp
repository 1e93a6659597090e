// The console when its screen is no terminal and there are no keys: screen
// text on a stream, where text that would overwrite a line goes onto a line
// of its own, and no key ever waits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "dos/host/host_test_hooks.h"
#include "dos/console.h"

namespace {

TEST(HostConsoleStream, OverwrittenTextGetsItsOwnLine)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    host_console_attach_stream(ends[1]);
    const auto say = [](const std::string& s) { console_write(s.data(), static_cast<uint16_t>(s.size())); };

    say("C:\\WORK\\");
    move_cursor(1, cursor_row());
    clear_to_line_end();
    say("C:\\WORK\\SUB\\");
    move_cursor(1, cursor_row());
    clear_to_line_end();
    say("\r\n");
    say("Halted by user\n");
    say("A\rB\r\n");
    say("ab\b\bcd\n");
    move_cursor(1, cursor_row());
    say("line\n");
    move_cursor(200, 1);  // outside the window: ignored
    say("end\n");
    close(ends[1]);

    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    EXPECT_EQ(out, "C:\\WORK\\\nC:\\WORK\\SUB\\\nHalted by user\nA\nB\nab\ncd\nline\nend\n");

    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), key_escape);  // nothing could ever arrive
    set_text_attribute(0x87);
    EXPECT_EQ(text_attribute(), 0x87);
    set_text_attribute(0x07);
}

}  // namespace
