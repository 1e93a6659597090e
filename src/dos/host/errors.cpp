// The one table from host errors to the DOS errors DOS gives for the same
// failure.
#include <cerrno>

#include "dos/host/host.h"

namespace {
struct error_pair {
    int host;
    uint8_t dos;
};

constexpr error_pair error_table[] = {
    {ENOENT, dos_error_file_not_found},      // a path's last name is missing
    {ENOTDIR, dos_error_path_not_found},     // a directory on the way is missing or a file
    {ENAMETOOLONG, dos_error_path_not_found},
    {ELOOP, dos_error_path_not_found},
    {EACCES, dos_error_access_denied},
    {EPERM, dos_error_access_denied},
    {EISDIR, dos_error_access_denied},       // a directory opened as a file
    {EROFS, dos_error_access_denied},
    {ETXTBSY, dos_error_access_denied},
    {EEXIST, dos_error_access_denied},       // what creating over another entry gives
    {EBUSY, dos_error_access_denied},
    {ENXIO, dos_error_access_denied},        // a socket or a device without a driver
    {ENODEV, dos_error_access_denied},
    {EMFILE, dos_error_too_many_files},
    {ENFILE, dos_error_too_many_files},
    {EBADF, dos_error_invalid_handle},
    {ENOMEM, dos_error_no_memory},
    {EAGAIN, dos_error_no_memory},           // fork or spawn out of processes
    {ENOEXEC, dos_error_bad_format},
    {ENOSPC, dos_error_disk_full},
    {EDQUOT, dos_error_disk_full},
    {EFBIG, dos_error_disk_full},
    {EPIPE, dos_error_write_fault},          // the reader of a pipe has gone
    {EIO, dos_error_read_fault},             // a write turns it into a write fault
    {EINVAL, dos_error_invalid_function},
};
}  // namespace

uint8_t error_code_of_errno(int host_errno)
{
    for (const error_pair& p : error_table)
        if (p.host == host_errno) return p.dos;
    return host_error_general_failure;
}
