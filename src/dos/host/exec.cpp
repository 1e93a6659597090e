// Running the command interpreter, and the end of the process.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host/dircache.h"
#include "dos/host/faults.h"
#include "dos/host/host.h"

extern char** environ;

// True when the program is a POSIX shell, which takes its command after "-c"
// rather than "/c".
static bool is_posix_shell(const std::string& program)
{
    const size_t slash = program.rfind('/');
    const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    for (const char* shell : {"sh", "bash", "dash", "ksh", "zsh"})
        if (base == shell) return true;
    return false;
}

// A Linux user seldom has COMSPEC set: the system's shell runs the command then.
bool dos_command_interpreter(path_text& program)
{
    if (!dos_own_variable("COMSPEC"_v, program) || program.empty()) program.assign("/bin/sh"_v);
    return true;
}

// Nothing is lent on the host; each command counts as a lending all the
// same, so that what is made again after one is made again here too.
static uint16_t lendings;

uint16_t dos_memory_lendings() { return lendings; }

uint8_t dos_execute(text_view program, text_view tail, uint16_t& return_word)
{
    return_word = 0;
    ++lendings;
    if (uint8_t fault; fault_fires(fault_execute, fault)) return fault;
    const std::string path(program.chars, program.length);
    std::string command(tail.chars, tail.length);
    if (command.size() >= 2 && command[0] == '/' && (command[1] == 'c' || command[1] == 'C'))
        command.erase(0, command.size() > 2 && command[2] == ' ' ? 3 : 2);
    const char* argv[] = {path.c_str(), is_posix_shell(path) ? "-c" : "/c", command.c_str(), nullptr};

    // The child starts with the signals this layer handles or ignores at
    // their defaults and nothing blocked; it has the terminal in its usual
    // mode, and the interrupt keys are its own while it runs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGTTIN}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    console_hold_for_child(true);
    pid_t child;
    char* const* args = const_cast<char* const*>(argv);
    const int started = path.find('/') != std::string::npos
                            ? posix_spawn(&child, path.c_str(), nullptr, &attributes, args, environ)
                            : posix_spawnp(&child, path.c_str(), nullptr, &attributes, args, environ);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    if (started == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    console_hold_for_child(false);
    if (started != 0) return error_code_of_errno(started);

    // The command may have changed any directory.
    directories_changed(any_directory);
    if (WIFEXITED(status))
        return_word = static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
    else if (WIFSIGNALED(status))
        return_word = static_cast<uint16_t>(0x0100 | (WTERMSIG(status) & 0xFF));
    // The user interrupted the command (Ctrl-C, Ctrl-\ at the terminal): the
    // run halts too, as it would have had the key been its own.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT))
        console_interrupt_by(WTERMSIG(status));
    return dos_ok;
}

void dos_terminate(uint8_t code)
{
    dos_run_exit_procedures();
    console_restore_terminal();
    // The directories kept open go before the count of open descriptors.
    forget_all_searches();
    release_held_directory();
    fault_report_at_exit(code);
    console_end_by_interrupt();
    _exit(code);
}
