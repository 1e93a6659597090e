// The log file: created once per run when the action code is above 0, written
// through a 4096-byte buffer in CR LF lines, closed by the exit procedure.
#include "diag/diag.h"

#include "dos/dos.h"
#include "dos/channel.h"
#include "support/limits.h"
#include "support/strings.h"

log_option_values log_settings{};  // {}: zeroed data, no start-up code

// The log file's output buffer, lent to the commands the program starts: it
// is written out before every command (run_command), so it holds nothing then.
DOS_LENT_TO_COMMANDS static char log_buffer[log_buffer_size];
static exit_procedure exit_procedure_before;  // installed before close_log_on_exit

uint8_t open_log_file()
{
    uint16_t handle = 0;
    const uint8_t error = dos_create(log_options.log_name, handle);
    if (error == dos_ok) assign_handle_channel(log_file, handle, log_buffer, log_buffer_size, "\r\n"_v);
    return error;
}

bool is_log_file(text_view directory, text_view name)
{
    return log_options.log_entry_name.length != 0 && same_text(name, log_options.log_entry_name) &&
           same_text(directory, log_options.log_directory);
}

void close_log_on_exit()
{
    dos_install_exit_procedure(exit_procedure_before);
    channel_close(log_file);
    channel_discard_error(log_file);  // the log may never have been opened
}

void install_close_log_on_exit() { exit_procedure_before = dos_install_exit_procedure(close_log_on_exit); }
