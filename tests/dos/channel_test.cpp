// A buffered handle channel over host files: each write out ends a line, and
// after a failed write nothing more reaches the handle, so what is there
// stays a prefix of what was written, in whole lines.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dos/channel.h"

namespace {
std::string file_text(const char* path)
{
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char b[512];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
        std::fclose(f);
    }
    return out;
}

class ChannelFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(path, sizeof path, "/tmp/koz-channel-%d", static_cast<int>(getpid()));
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 3);
        assign_handle_channel(c, static_cast<uint16_t>(fd), buffer, sizeof buffer, "\r\n"_v);
    }
    void TearDown() override
    {
        if (c.kind != channel_closed) channel_close(c);
        unlink(path);
    }
    // Makes the handle a device that takes nothing, or the file again.
    void make_handle_full(bool full)
    {
        const int other = full ? open("/dev/full", O_WRONLY | O_CLOEXEC) : open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(dup2(other, fd), fd);
        close(other);
    }

    char path[64];
    int fd = -1;
    char buffer[16];
    channel c{};
};

TEST_F(ChannelFailure, FullBufferGoesOutUpToItsLastLineEnd)
{
    struct line_case {
        const char* lines;    // written in one call
        const char* on_disk;  // what the handle holds before the flush
    } cases[] = {
        {"abc\r\nde", ""},                                // fits: nothing written
        {"abc\r\ndefg\r\nhijklmn", "abc\r\ndefg\r\n"},    // full: the whole lines go out
        {"0123456789abcdefXY\r\n", "0123456789abcdef"},   // no line end in a full buffer: all of it
    };
    for (const line_case& k : cases) {
        TearDown();
        SetUp();
        channel_write(c, text_view(k.lines, static_cast<uint16_t>(std::string(k.lines).size())));
        EXPECT_EQ(file_text(path), k.on_disk) << k.lines;
        channel_close(c);
        EXPECT_EQ(file_text(path), k.lines) << k.lines;
    }
}

TEST_F(ChannelFailure, NothingFollowsAFailedWrite)
{
    channel_write(c, "first\r\nsecond\r\nthi"_v);  // "first\r\nsecond\r\n" goes out
    make_handle_full(true);
    channel_write(c, "rd\r\nfourth\r\nfifth\r\n"_v);  // fails
    EXPECT_EQ(c.kind, channel_failed);
    EXPECT_NE(c.error, 0);
    make_handle_full(false);
    // Neither a later write nor a discarded error nor the close writes again.
    channel_discard_error(c);
    channel_write_line(c, "sixth"_v);
    channel_flush(c);
    channel_close(c);
    EXPECT_EQ(c.kind, channel_closed);
    EXPECT_EQ(file_text(path), "first\r\nsecond\r\n");
    // The handle was closed with the channel.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}
}  // namespace
