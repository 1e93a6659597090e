// The console facility on the host: the screen is standard error, written
// with a few ANSI sequences when it is a terminal and as plain lines when it
// is not (a file, a pipe, /dev/null), so that 2>/dev/null silences the
// banner, the messages and the progress line and 2>&1 gathers them, while
// the hits stay on standard output. Keys are read from the controlling
// terminal in non-blocking raw mode, wherever standard error goes; without
// one no key is ever waiting.
//
// Keys are read only when standard output is not a pipe: the reader of a
// pipe (a pager) owns the keyboard then, so the terminal's mode is left as
// it is and every key is the reader's. A read of the terminal never waits:
// it is made through a descriptor of its own that does not block, and only
// after poll has said that there is something to read.
//
// The terminal's mode is put back on every way out: dos_terminate, exit,
// the fatal signals (which are then raised again) and a stop (the raw mode
// returns on continue, unless a command started by the run is running: the
// terminal is the command's then, and the mode returns when it has ended).
// SIGINT, SIGTERM and SIGHUP stand for ESC, so that a run they interrupt
// halts through its ordinary path and closes its log; the process then ends
// by that signal, as a shell expects of a program it interrupted.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dos/host/host.h"
#ifdef KOZ_TEST_HOOKS
#include "dos/host/host_test_hooks.h"
#endif
#include "dos/console.h"

namespace {
struct console_state {
    int terminal = -1;           // the controlling terminal, for its mode; -1 without one
    int keyboard = -1;           // the terminal opened again for non-blocking reads; -1: no keys
    int screen = 2;              // where screen text goes: standard error
    bool screen_is_terminal = false;  // it is a terminal: cursor and attribute sequences
    bool have_saved_mode = false;
    termios saved_mode{};
    volatile sig_atomic_t raw_applied = 0;
    volatile sig_atomic_t blinking_shown = 0;
    uint8_t rows = 25, columns = 80;
    uint8_t row = 1;             // the cursor row, counted from 1 (a terminal screen only)
    uint8_t column = 0;          // the cursor column, from 0 (a terminal screen only)
    uint8_t attribute = 7;
    uint16_t physical_column = 0;  // the column the screen's last line has reached (no terminal)
    uint16_t virtual_column = 0;   // the column the next text belongs at (no terminal)
    uint8_t keys[32];            // decoded keys waiting, oldest first
    uint8_t key_count = 0;
    bool started = false;
};
console_state console;
volatile sig_atomic_t interrupt_requested = 0;
volatile sig_atomic_t interrupt_signal = 0;  // the signal that asked for the halt, 0 for none
volatile sig_atomic_t child_running = 0;     // a command of the run has the terminal

void write_all(int fd, const char* chars, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, chars, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        chars += n;
        count -= static_cast<size_t>(n);
    }
}

void write_text(int fd, const char* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    write_all(fd, text, n);
}

bool in_foreground()
{
    return console.terminal >= 0 && tcgetpgrp(console.terminal) == getpgrp();
}

void apply_raw_mode()
{
    if (!console.have_saved_mode || console.keyboard < 0 || console.raw_applied || child_running ||
        !in_foreground())
        return;
    termios raw = console.saved_mode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(console.terminal, TCSANOW, &raw) == 0) console.raw_applied = 1;
}

// --- Signals ------------------------------------------------------------------------

void on_interrupt(int signal_number)
{
    // A second interrupt before the first was taken: the run is not polling
    // the keyboard, so it ends the way the signal ends a process.
    if (interrupt_requested) {
        console_restore_terminal();
        ::signal(signal_number, SIG_DFL);
        raise(signal_number);
        return;
    }
    interrupt_signal = signal_number;
    interrupt_requested = 1;
}

// The default action of signal_number, taken now: a handler of it, or a
// blocked one, would otherwise keep it waiting.
void raise_by_default(int signal_number)
{
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

void on_fatal_signal(int signal_number)
{
    console_restore_terminal();
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void on_stop(int)
{
    const int saved_errno = errno;
    console_restore_terminal();
    // Stopped at once by the default action, which the blocked signal would
    // otherwise wait for until this handler returned.
    raise_by_default(SIGTSTP);
    // Continued, or never stopped (an orphaned process group discards the
    // stop): the raw mode comes back either way.
    console_resume_terminal();
    struct sigaction again{};
    again.sa_handler = on_stop;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    errno = saved_errno;
}

void on_continue(int)
{
    const int saved_errno = errno;
    console_resume_terminal();
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// --- Keys -----------------------------------------------------------------------------

void queue_key(uint8_t key)
{
    if (console.key_count < sizeof console.keys) console.keys[console.key_count++] = key;
}

// True when the keyboard has bytes to read now.
bool keyboard_ready()
{
    pollfd p{console.keyboard, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Reads what the terminal holds now, without waiting, and decodes it.
void fill_keys()
{
    if (console.keyboard < 0 || !console.raw_applied || child_running || !keyboard_ready()) return;
    uint8_t bytes[64];
    ssize_t n = read(console.keyboard, bytes, sizeof bytes);
    if (n <= 0) return;
    // A read that ends in ESC, ESC [ or ESC O may have the rest of a
    // sequence on its way.
    const bool open_sequence = bytes[n - 1] == 27 ||
                               (n >= 2 && bytes[n - 2] == 27 && (bytes[n - 1] == '[' || bytes[n - 1] == 'O'));
    if (open_sequence && n < static_cast<ssize_t>(sizeof bytes) && keyboard_ready()) {
        const ssize_t more = read(console.keyboard, bytes + n, sizeof bytes - static_cast<size_t>(n));
        if (more > 0) n += more;
    }
    uint8_t decoded[64];
    const uint8_t count = decode_terminal_keys(bytes, static_cast<uint8_t>(n), decoded, sizeof decoded);
    for (uint8_t i = 0; i < count; ++i) queue_key(decoded[i]);
}

uint8_t take_key()
{
    const uint8_t key = console.keys[0];
    for (uint8_t i = 1; i < console.key_count; ++i) console.keys[i - 1] = console.keys[i];
    --console.key_count;
    return key;
}

// --- Screen text that is no terminal ---------------------------------------------------------

void stream_write(const char* chars, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        const char c = chars[i];
        if (c == '\r') {
            console.virtual_column = 0;
        } else if (c == '\n') {
            write_all(console.screen, "\n", 1);
            console.physical_column = console.virtual_column = 0;
        } else if (c == '\b') {
            if (console.virtual_column > 0) --console.virtual_column;
        } else {
            // Text that would overwrite the line goes onto a line of its own.
            if (console.virtual_column != console.physical_column) {
                if (console.physical_column != 0) write_all(console.screen, "\n", 1);
                console.physical_column = 0;
                for (; console.physical_column < console.virtual_column; ++console.physical_column)
                    write_all(console.screen, " ", 1);
            }
            write_all(console.screen, &c, 1);
            ++console.physical_column;
            ++console.virtual_column;
        }
    }
}
}  // namespace

uint8_t decode_terminal_keys(const uint8_t* bytes, uint8_t count, uint8_t* keys, uint8_t capacity)
{
    uint8_t n = 0;
    const auto put = [&](uint8_t k) {
        if (n < capacity) keys[n++] = k;
    };
    uint8_t i = 0;
    while (i < count) {
        const uint8_t c = bytes[i++];
        // Only ESC [ and ESC O with more after them begin a sequence; ESC
        // followed by anything else is the ESC key and then the key typed
        // after it.
        if (c != 27 || count - i < 2 || (bytes[i] != '[' && bytes[i] != 'O')) {
            put(c == '\n' ? 13 : c == 127 ? 8 : c);
            continue;
        }
        // An escape sequence: a key without a character code.
        uint8_t scan = 0;
        ++i;
        uint16_t number = 0;
        while (i < count && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') break;
            number = static_cast<uint16_t>(number * 10 + (bytes[i] - '0'));
            ++i;
        }
        while (i < count && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;  // further parameters
        const uint8_t final_byte = i < count ? bytes[i++] : 0;
        switch (final_byte) {
        case 'A': scan = 72; break;  // cursor up
        case 'B': scan = 80; break;  // cursor down
        case 'C': scan = 77; break;  // cursor right
        case 'D': scan = 75; break;  // cursor left
        case 'H': scan = 71; break;  // home
        case 'F': scan = 79; break;  // end
        case 'P': scan = 59; break;  // F1
        case 'Q': scan = 60; break;  // F2
        case 'R': scan = 61; break;  // F3
        case 'S': scan = 62; break;  // F4
        case '~': {
            static constexpr struct {
                uint8_t number, scan;
            } tilde_keys[] = {{1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},  {6, 81},  {7, 71},
                              {8, 79},  {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63}, {17, 64},
                              {18, 65}, {19, 66}, {20, 67}, {21, 68}, {23, 133}, {24, 134}};
            for (const auto& k : tilde_keys)
                if (k.number == number) scan = k.scan;
            break;
        }
        default:
            break;
        }
        put(0);
        put(scan);
    }
    return n;
}

void console_restore_terminal()
{
    if (console.blinking_shown) {
        write_text(console.screen, "\x1b[25m");
        console.blinking_shown = 0;
    }
    if (console.terminal < 0) return;
    if (console.raw_applied) {
        tcsetattr(console.terminal, TCSANOW, &console.saved_mode);
        console.raw_applied = 0;
    }
}

void console_resume_terminal()
{
    if (child_running) return;
    apply_raw_mode();
    if (console.attribute & 0x80 && console.screen_is_terminal && !console.blinking_shown) {
        write_text(console.screen, "\x1b[5m");
        console.blinking_shown = 1;
    }
}

void console_hold_for_child(bool hold)
{
    static struct sigaction held_interrupt, held_quit;  // what was in force before the hold
    if (hold) {
        console_restore_terminal();
        child_running = 1;
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &held_interrupt);
        sigaction(SIGQUIT, &ignore, &held_quit);
    } else {
        sigaction(SIGINT, &held_interrupt, nullptr);
        sigaction(SIGQUIT, &held_quit, nullptr);
        child_running = 0;
        console_resume_terminal();
    }
}

void console_interrupt_by(int signal_number)
{
    if (!interrupt_signal) interrupt_signal = signal_number;
    interrupt_requested = 1;
}

void console_end_by_interrupt()
{
    const int s = interrupt_signal;
    if (!s) return;
    console_restore_terminal();
    // A signal the run passes on from its command leaves no core file of
    // this process: the fault is not here.
    if (s == SIGQUIT) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    raise_by_default(s);
}

#ifdef KOZ_TEST_HOOKS
void host_console_attach_stream(int fd)
{
    console.terminal = -1;
    console.keyboard = -1;
    console.screen = fd;
    console.screen_is_terminal = false;
    console.physical_column = console.virtual_column = 0;
    console.key_count = 0;
    console.started = true;
}
#endif

void console_start()
{
    if (console.started) return;
    console.started = true;
    // The terminal is opened for its mode and its keys only: nothing is
    // written to it but through standard error, when that is the terminal.
    console.terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (console.terminal >= 0) {
        if (tcgetattr(console.terminal, &console.saved_mode) == 0) {
            console.have_saved_mode = true;
        } else {
            close(console.terminal);
            console.terminal = -1;
        }
    }
    console.screen_is_terminal = isatty(console.screen) == 1;
    winsize size{};
    if (console.screen_is_terminal && ioctl(console.screen, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        console.rows = static_cast<uint8_t>(size.ws_row > 255 ? 255 : size.ws_row);
        console.columns = static_cast<uint8_t>(size.ws_col > 255 ? 255 : size.ws_col);
    }
    // Standard output into a pipe: the keys are its reader's.
    struct stat out{};
    const bool into_pipe = fstat(1, &out) == 0 && (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode));
    if (console.terminal >= 0 && !into_pipe)
        console.keyboard = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    install(SIGINT, on_interrupt, 0);
    install(SIGTERM, on_interrupt, 0);
    install(SIGHUP, on_interrupt, 0);
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGQUIT}) install(s, on_fatal_signal, 0);
    if (console.terminal >= 0) {
        install(SIGTSTP, on_stop, 0);
        install(SIGCONT, on_continue, SA_RESTART);
        // A read of the terminal from the background fails instead of stopping the run.
        install(SIGTTIN, SIG_IGN, 0);
        apply_raw_mode();
    }
    if (console.terminal >= 0 || console.screen_is_terminal) atexit(console_restore_terminal);
}

void console_write(const char* chars, uint16_t count)
{
    if (!console.screen_is_terminal) {
        stream_write(chars, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const char c = chars[i];
        if (c == '\n') {
            console.column = 0;
            if (console.row < console.rows) ++console.row;
        } else if (c == '\r') {
            console.column = 0;
        } else if (c == '\b') {
            if (console.column > 0) --console.column;
        } else if (++console.column >= console.columns) {
            console.column = 0;
            if (console.row < console.rows) ++console.row;
        }
    }
    write_all(console.screen, chars, count);
}

bool key_waiting()
{
    if (interrupt_requested) return true;
    if (console.key_count == 0) fill_keys();
    return console.key_count > 0;
}

uint8_t read_key()
{
    for (;;) {
        if (interrupt_requested) {
            interrupt_requested = 0;
            return key_escape;
        }
        if (console.key_count == 0) fill_keys();
        if (console.key_count > 0) return take_key();
        // Nothing can ever arrive: give ESC rather than wait for ever.
        if (console.keyboard < 0 || !console.raw_applied) return key_escape;
        pollfd p{console.keyboard, POLLIN, 0};
        poll(&p, 1, 250);
    }
}

uint8_t cursor_row() { return console.screen_is_terminal ? console.row : 1; }

void move_cursor(uint8_t column, uint8_t row)
{
    if (column < 1 || row < 1 || column > console.columns || row > console.rows) return;
    if (!console.screen_is_terminal) {
        console.virtual_column = static_cast<uint16_t>(column - 1);
        return;
    }
    if (row == console.row && column == 1) {
        write_all(console.screen, "\r", 1);
    } else {
        char sequence[16];
        uint8_t n = 0;
        sequence[n++] = '\x1b';
        sequence[n++] = '[';
        const uint8_t values[2] = {row, column};
        for (uint8_t k = 0; k < 2; ++k) {
            const uint8_t v = values[k];
            if (v >= 100) sequence[n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) sequence[n++] = static_cast<char>('0' + v / 10 % 10);
            sequence[n++] = static_cast<char>('0' + v % 10);
            sequence[n++] = k == 0 ? ';' : 'H';
        }
        write_all(console.screen, sequence, n);
    }
    console.row = row;
    console.column = static_cast<uint8_t>(column - 1);
}

void clear_to_line_end()
{
    if (console.screen_is_terminal) write_text(console.screen, "\x1b[K");
}

uint8_t text_attribute() { return console.attribute; }

void set_text_attribute(uint8_t attribute)
{
    const bool blink = attribute & 0x80;
    console.attribute = attribute;
    if (!console.screen_is_terminal || blink == static_cast<bool>(console.blinking_shown)) return;
    write_text(console.screen, blink ? "\x1b[5m" : "\x1b[25m");
    console.blinking_shown = blink ? 1 : 0;
}
