// Injected faults of the host services (the fault-injection test program
// only): the instruction of KOZ_FAULT, the count of calls per service, and the
// report of the run's end, with the descriptors left open.
#ifdef KOZ_FAULT_INJECTION

#include "dos/host/faults.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dos/host/host.h"

namespace {
// Indexed by fault_service, so the order must be that of the enum. The same spelling is matched
// against KOZ_FAULT and printed in the report.
const char* const service_names[fault_service_count] = {
    "find_first", "find_next", "open", "read", "log_create", "log_write", "output_write", "execute", "env_commit",
};

enum fault_mode : uint8_t { mode_once, mode_sticky, mode_short };

struct fault_plan {
    bool read;                          // KOZ_FAULT has been read
    bool armed;                         // it names a valid fault
    fault_service service;
    uint32_t call;                      // the call that fails first, from 1
    uint8_t error;
    fault_mode mode;
    uint32_t calls[fault_service_count];
    std::string fired;                  // the "fired" lines of the report
};
// Static storage starts it zeroed: nothing read, nothing armed, each count at 0.
fault_plan plan;

// A number of 1 to limit, or 0.
uint32_t number_of(const std::string& s, uint32_t limit)
{
    // Nine digits at most, so that n cannot overflow 32 bits before the limit is checked. 0 serves
    // as the refusal, since no field may be 0.
    if (s.empty() || s.size() > 9) return 0;
    uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n <= limit ? n : 0;
}

// Reads KOZ_FAULT; an instruction that cannot be read arms nothing and says so.
void read_plan()
{
    // Set before parsing, so that a bad instruction is reported once and not at each later call.
    plan.read = true;
    const char* value = getenv("KOZ_FAULT");
    if (!value || !*value) return;
    std::string fields[4];
    size_t count = 0;
    for (const char* p = value; *p; ++p) {
        if (*p == ':') {
            // A fourth colon leaves count at 4, which the check below refuses. "open:3:5" gives 2
            // and "open:3:5:sticky" gives 3.
            if (++count == 4) break;
            continue;
        }
        fields[count] += *p;
    }
    bool valid = count == 2 || count == 3;
    size_t s = 0;
    while (s < fault_service_count && fields[0] != service_names[s]) ++s;
    valid = valid && s < fault_service_count;
    const uint32_t call = number_of(fields[1], 100000000);
    const uint32_t error = number_of(fields[2], 255);
    fault_mode mode = mode_once;
    // An empty mode, as in "open:3:5:", counts as "once".
    if (fields[3] == "sticky")
        mode = mode_sticky;
    else if (fields[3] == "short")
        mode = mode_short;
    else if (!fields[3].empty() && fields[3] != "once")
        valid = false;
    if (mode == mode_short && s != fault_log_write && s != fault_output_write) valid = false;
    if (!valid || call == 0 || error == 0) {
        const std::string line = "koz: KOZ_FAULT not understood: " + std::string(value) + "\n";
        // Written straight to descriptor 2: dos_write would count it as an output_write call.
        ssize_t ignored = write(2, line.data(), line.size());
        (void)ignored;
        return;
    }
    plan.armed = true;
    plan.service = static_cast<fault_service>(s);
    plan.call = call;
    plan.error = static_cast<uint8_t>(error);
    plan.mode = mode;
}

void append_number(std::string& out, uint32_t n) { out += std::to_string(n); }
}  // namespace

bool fault_fires(fault_service service, uint8_t& error)
{
    if (!plan.read) read_plan();
    // Counted before the plan is looked at, so that the report has the calls of services without a
    // fault too.
    const uint32_t call = ++plan.calls[service];
    if (!plan.armed || service != plan.service) return false;
    // With call 3, "once" and "short" fire at the third call alone, "sticky" at the third, fourth
    // and so on.
    if (call != plan.call && !(plan.mode == mode_sticky && call > plan.call)) return false;
    plan.fired += "fired ";
    plan.fired += service_names[service];
    plan.fired += ' ';
    append_number(plan.fired, call);
    plan.fired += ' ';
    append_number(plan.fired, plan.error);
    plan.fired += '\n';
    error = plan.error;
    return true;
}

uint8_t fault_failed_write(uint16_t handle, const void* bytes, uint16_t count, uint8_t error)
{
    if (plan.mode != mode_short) return error;
    // The half is rounded down: 5 bytes put down 2, and 1 byte puts down none.
    const ssize_t put = write(handle, bytes, count / 2);
    // In a regular file the undo cuts off the bytes just put down; a pipe or terminal keeps them.
    if (put > 0) host_undo_failed_write(handle, static_cast<uint32_t>(put));
    return error;
}

void fault_report_at_exit(uint8_t code)
{
    // A run that called no service has not read the plan yet; a bad instruction is still reported
    // here.
    if (!plan.read) read_plan();
    std::string report = "calls";
    for (size_t s = 0; s < fault_service_count; ++s) {
        report += ' ';
        report += service_names[s];
        report += '=';
        append_number(report, plan.calls[s]);
    }
    report += '\n';
    report += plan.fired;
    // Every descriptor but the standard ones and the listing's own.
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (const dirent* e = readdir(fds)) {
            // Passes over "." and "..".
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const int fd = atoi(e->d_name);
            if (fd <= 2 || fd == own) continue;
            char target[512];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            report += "open-fd ";
            append_number(report, static_cast<uint32_t>(fd));
            report += ' ';
            // readlink adds no ending null, so the length comes from n; a link that cannot be read
            // shows as "?".
            report += n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
            report += '\n';
        }
        closedir(fds);
    }
    report += "exit ";
    append_number(report, code);
    report += '\n';
    const char* name = getenv("KOZ_FAULT_REPORT");
    if (!name || !*name) return;
    // Opened after the listing, so that the report's own descriptor is not in it. Appending lets
    // several runs share one file.
    const int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ssize_t ignored = write(fd, report.data(), report.size());
    (void)ignored;
    close(fd);
}

#endif
