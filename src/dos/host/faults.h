// Injected faults of the host services, built only into the fault-injection
// test program (compile definition KOZ_FAULT_INJECTION); in every other build
// each check below is a constant false and no injection code exists.
//
// The instruction is read once, from KOZ_FAULT:
//     SERVICE:N:ERROR[:MODE]
// SERVICE one of find_first, find_next, open, read, log_create, log_write,
// output_write, execute, env_commit; the Nth call (counted from 1) fails with
// the DOS error ERROR (1 to 255). MODE "once" (the default) fails that call
// only, "sticky" that call and every later one, "short" (the two write
// services) makes the call put down the first half of its bytes and then fail,
// as a device that fills up does.
//
// When KOZ_FAULT_REPORT names a file, the end of the run appends to it:
//     calls SERVICE=COUNT ...      the calls of each service
//     fired SERVICE N ERROR        each call the fault made fail
//     open-fd FD TARGET            each descriptor above 2 still open
//     exit CODE
#pragma once

#include <cstdint>

enum fault_service : uint8_t {
    fault_find_first,
    fault_find_next,
    fault_open,
    fault_read,
    fault_log_create,
    fault_log_write,     // writes to a handle above the standard ones: the log's
    fault_output_write,  // writes to standard output
    fault_execute,
    fault_env_commit,
    fault_service_count
};

// The write service a write to this handle counts as.
inline fault_service write_fault_service(uint16_t handle)
{
    return handle <= 2 ? fault_output_write : fault_log_write;
}

#ifdef KOZ_FAULT_INJECTION
// Counts one call of the service; true, with the DOS error the call must
// give, when the fault fires for this call.
bool fault_fires(fault_service service, uint8_t& error);
// For a write the fault has failed: in the short mode the first half of the
// bytes is written before the failure, as a filling device would take it, and
// the host's undo of a failed write runs. Returns error.
uint8_t fault_failed_write(uint16_t handle, const void* bytes, uint16_t count, uint8_t error);
// Appends the run's report (see above); dos_terminate calls it last.
void fault_report_at_exit(uint8_t code);
#else
inline bool fault_fires(fault_service, uint8_t&) { return false; }
inline uint8_t fault_failed_write(uint16_t, const void*, uint16_t, uint8_t error) { return error; }
inline void fault_report_at_exit(uint8_t) {}
#endif
