// The diagnostics: the I/O error report by the action code's mode and level,
// and the halt's warnings for outputs whose writes failed, with the exit code
// they leave.
#include <gtest/gtest.h>

#include <string>

#include "diag/diag.h"
#include "dos/channel.h"
#include "text_helpers.h"

namespace {

// The screen and the log into buffers that are never written out, so that a
// test reads what each received.
struct captured_outputs {
    char screen[512];
    char log[512];
    channel screen_before = screen_output;
    channel log_before = log_file;
    int32_t code_before = log_settings.action_code;
    captured_outputs()
    {
        assign_handle_channel(screen_output, 2, screen, sizeof screen, "\n"_v);
        assign_handle_channel(log_file, 2, log, sizeof log, "\n"_v);
    }
    ~captured_outputs()
    {
        screen_output = screen_before;
        log_file = log_before;
        log_settings.action_code = code_before;
    }
    std::string on_screen() const { return std::string(screen, screen_output.used); }
    std::string in_log() const { return std::string(log, log_file.used); }
};

TEST(IoErrorReport, ByTheActionCodesMode)
{
    const std::string line = "Procedure: recurs_dir_search  Code: 21 \"Cannot read directory\"";
    const struct {
        int32_t action_code;
        bool halts;
        bool logged;        // report_io_error's line
        bool always_logged; // log_io_error's line, whatever the mode
        bool shown;
    } cases[] = {
        {0, false, false, false, false},  // no log, no report
        {1, false, true, true, false},    // mode 1: the log
        {2, true, false, true, true},     // mode 2: the screen, and the run ends
        {3, false, false, true, false},   // other modes ignore it
        {10, false, false, true, false},
        {11, false, true, true, false},
        {22, true, false, true, true},
        {39, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action_code);
        {
            captured_outputs out;
            log_settings.action_code = c.action_code;
            EXPECT_EQ(report_io_error("recurs_dir_search"_v, "Cannot read directory"_v, 21), c.halts);
            EXPECT_EQ(io_errors_halt(), c.halts);
            EXPECT_EQ(out.in_log(), c.logged ? "Error - " + line + "\n" : "");
            EXPECT_EQ(out.on_screen(), c.shown ? line + "\n" : "");
        }
        {
            captured_outputs out;
            log_settings.action_code = c.action_code;
            log_io_error("recurs_dir_search"_v, "Cannot read directory"_v, 21);
            EXPECT_EQ(out.in_log(), c.always_logged ? "Error - " + line + "\n" : "");
            EXPECT_EQ(out.on_screen(), "");
        }
    }
}

TEST(HaltWarnings, FailedOutputsAreNamedAndLostHitsNeverEndInSuccess)
{
    // Standard output that failed turns an end that would say "all done"
    // (0, or 18 past the last hit) into its DOS error; any other code stays.
    // A failed log is only named.
    const struct {
        uint8_t code;
        uint8_t output_error;
        uint8_t log_error;
        int exit_code;
        const char* warning;
    } cases[] = {
        {0, 39, 0, 39, "Warning: cannot write standard output \\(DOS error 39\\)"},
        {18, 29, 0, 29, "Warning: cannot write standard output \\(DOS error 29\\)"},
        {5, 39, 0, 5, "Warning: cannot write standard output \\(DOS error 39\\)"},
        {0, 0, 39, 0, "Warning: cannot write the log file \\(DOS error 39\\)"},
        {14, 0, 5, 14, "Warning: cannot write the log file \\(DOS error 5\\)"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                assign_handle_channel(screen_output, 2, nullptr, 0, "\n"_v);
                assign_handle_channel(standard_output, 1, nullptr, 0, "\n"_v);
                standard_output.error = c.output_error;
                assign_handle_channel(log_file, 1, nullptr, 0, "\n"_v);
                log_file.error = c.log_error;
                log_settings.action_code = 0;
                halt_with_code(c.code);
            },
            ::testing::ExitedWithCode(c.exit_code), c.warning)
            << int(c.code);
    }
}

}  // namespace
