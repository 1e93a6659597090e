#!/usr/bin/env python3
"""The host build as a Linux user meets it: pipes and pagers, a job stopped and
continued while a command runs, long scans cut short by ESC and signals, the
exit status a shell sees, the default drive C: over /, the block file's owner
and mode, and kozpath.

    python3 tests/unix/run_unix.py --koz build/koz --kozpath build/kozpath [-v] [-k NAME]

Each check is one function below; a real terminal is a pseudo-terminal, and
where job control matters an interactive bash runs on it, as a user's shell
would. Nothing waits on a clock: every step waits for what the program does
(a file opened, a process stopped or back in wait), and a timeout only says
that it never happened.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
from pathlib import Path

TIMEOUT = 30  # seconds for anything to happen; only a hang reaches it
PSEUDO_TYPES = {"proc", "sysfs", "devpts", "devtmpfs", "cgroup", "cgroup2", "debugfs", "tracefs",
                "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "binfmt_misc",
                "efivarfs", "selinuxfs", "hugetlbfs", "autofs", "nsfs", "rpc_pipefs", "nfsd"}


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(predicate, what, timeout=TIMEOUT):
    """Waits until predicate() is true, looking again every few milliseconds."""
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            raise Failure(f"never happened: {what}")
        time.sleep(0.005)


def environment(drive_c, **more):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LANG": "C", "HOME": str(drive_c),
           "KOZ_DRIVE_C": str(drive_c)}
    env.update(more)
    return env


def new_terminal():
    """A pseudo-terminal of 80 x 25 in its usual (cooked, echoing) mode."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return master, slave


def become_session_leader_on(slave):
    def setup():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    return setup


class Drain:
    """Reads what a terminal's master side receives, on demand."""

    def __init__(self, master):
        self.master, self.data = master, b""

    def pump(self):
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.data += chunk

    def wait_for(self, pattern: bytes, what):
        def seen():
            self.pump()
            return pattern in self.data
        wait_for(seen, what)


def process_state(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return "gone"
    return stat[stat.rindex(")") + 2]


def process_wchan(pid):
    try:
        return Path(f"/proc/{pid}/wchan").read_text()
    except OSError:
        return ""


def parent_of(pid):
    stat = Path(f"/proc/{pid}/stat").read_text()
    return int(stat[stat.rindex(")") + 2:].split()[1])


def command_of(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def holds_open(pid, path: Path):
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == str(path) for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def many_files(directory: Path, count):
    directory.mkdir(parents=True)
    for i in range(count):
        (directory / f"F{i:05d}.TXT").write_bytes(b"x\r\n")


def local_modes(mode):
    return mode[3] & (termios.ICANON | termios.ECHO), mode[6][termios.VMIN], mode[6][termios.VTIME]


# --- Checks ------------------------------------------------------------------------------


def check_pipe_to_pager(koz, base):
    """koz ... | less: with standard output a pipe the terminal is the pager's.
    koz must not change the terminal's mode (a pager saves it and puts it back
    on leaving, and after Ctrl-C the shell would be left in koz's raw mode)
    nor take the keys meant for the pager. The pipe is left unread until the
    check, so koz is still running, blocked in a write, when its mode is read."""
    drive = base / "c"
    many_files(drive / "WORK" / "MANYFILES", 5000)  # over 64 KiB of lines: more than a pipe holds
    master, slave = new_terminal()
    before = termios.tcgetattr(slave)
    os.write(master, b"q\x1b ")  # keys typed for the pager, ESC among them
    reader, writer = os.pipe()
    p = subprocess.Popen([str(koz), "*.TXT", "/T1", "/O0"], cwd=drive / "WORK", env=environment(drive),
                         stdin=slave, stdout=writer, stderr=slave, preexec_fn=become_session_leader_on(slave))
    os.close(writer)
    drain = Drain(master)
    try:
        wait_for(lambda: select.select([reader], [], [], 0)[0], "koz writes its first line")
        drain.pump()
        expect(termios.tcgetattr(slave) == before, "the terminal's mode changed while koz writes into a pipe")
        out = b""
        while True:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            out += chunk
        code = p.wait(timeout=TIMEOUT)
        expect(code == 0, f"exit status {code}, expected 0 (the keys were the pager's, not koz's)")
        lines = out.count(b"\n")
        expect(lines == 5000, f"{lines} lines, expected 5000")
        expect(termios.tcgetattr(slave) == before, "the terminal's mode changed by the run")
        # Every key typed is still there for the pager.
        os.set_blocking(slave, False)
        mode = termios.tcgetattr(slave)
        mode[3] &= ~termios.ICANON
        termios.tcsetattr(slave, termios.TCSANOW, mode)
        try:
            left = os.read(slave, 64)
        except BlockingIOError:
            left = b""
        expect(left == b"q\x1b ", f"keys left for the pager: {left!r}, expected b'q\\x1b '")
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.close(reader)
        os.close(master)
        os.close(slave)


def check_keys_with_output_in_a_file(koz, base):
    """With standard output in a file, ESC typed on the terminal still halts
    and the terminal's mode comes back."""
    drive = base / "c"
    (drive / "WORK").mkdir(parents=True)
    (drive / "WORK" / "A.TXT").write_bytes(b"a")
    master, slave = new_terminal()
    before = termios.tcgetattr(slave)
    os.write(master, b"\x1b")
    with open(base / "out", "wb") as out:
        p = subprocess.Popen([str(koz), "*.TXT", "/T1"], cwd=drive / "WORK", env=environment(drive), stdin=slave,
                             stdout=out, stderr=slave, preexec_fn=become_session_leader_on(slave))
        drain = Drain(master)
        wait_for(lambda: (drain.pump(), p.poll() is not None)[1], "koz ends")
    drain.pump()
    expect(p.returncode == 1, f"exit status {p.returncode}, expected 1 (ESC)")
    expect(b"Halted by user" in drain.data, "no 'Halted by user' on the terminal")
    expect(termios.tcgetattr(slave) == before, "the terminal's mode was not put back")
    os.close(master)
    os.close(slave)


def check_key_read_never_waits(koz, base):
    """Another program changes the terminal's mode while koz runs (a read of
    one byte that waits, as a pager sets it): koz's next look at the keyboard
    must not wait in a read for a key that never comes. koz scans a file that
    takes minutes (endless_tree) and looks at the keyboard every 256 KiB, so
    a scan that goes on for a megabyte after the change has looked and not
    waited; ESC then ends it."""
    drive = endless_tree(base)
    master, slave = new_terminal()
    with open(base / "out", "wb") as out:
        p = subprocess.Popen([str(koz), "*.DAT", "/C=needle", "/O0"], cwd=drive / "WORK", env=environment(drive),
                             stdin=slave, stdout=out, stderr=slave, preexec_fn=become_session_leader_on(slave))
    drain = Drain(master)
    try:
        wait_for(lambda: (drain.pump(), holds_own_page_map(p.pid))[1], "koz opens BIG.DAT for its contents")
        mode = termios.tcgetattr(slave)
        mode[3] &= ~(termios.ICANON | termios.ECHO)
        mode[6][termios.VMIN], mode[6][termios.VTIME] = 1, 0
        termios.tcsetattr(slave, termios.TCSANOW, mode)
        start = own_page_map_position(p.pid)
        wait_for(lambda: (drain.pump(), own_page_map_position(p.pid) >= start + (1 << 20))[1],
                 "koz scans on after the change (it waits in a read of the terminal)")
        os.write(master, b"\x1b")
        wait_for(lambda: (drain.pump(), p.poll() is not None)[1], "koz ends after ESC")
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.close(master)
        os.close(slave)
    expect(p.returncode == 1, f"exit status {p.returncode}, expected 1 (ESC)")
    expect(b"Halted by user" in drain.data, "no 'Halted by user' on the terminal")


def check_stop_and_continue_under_a_command(koz, base):
    """Ctrl-Z and fg in bash while a /X command runs: the command keeps the
    terminal's own mode (today's fault: koz put its raw mode back on continue,
    under the command), and koz takes its mode again only after the command."""
    if not shutil.which("bash"):
        raise Failure("bash is needed for job control")
    drive = base / "c"
    (drive / "WORK").mkdir(parents=True)
    (drive / "WORK" / "A.TXT").write_bytes(b"a")
    marks = base / "marks"
    marks.mkdir()
    child = base / "child.sh"
    child.write_text(f"echo $$ > {marks}/started.tmp && mv {marks}/started.tmp {marks}/started\n"
                     f"while [ ! -e {marks}/go ]; do sleep 0.01; done\n")
    master, slave = new_terminal()
    env = environment(drive, PS1="READY> ", COMSPEC="/bin/sh")
    env["PATH"] = f"{koz.parent}:{env['PATH']}"
    shell = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], cwd=drive / "WORK", env=env, stdin=slave,
                             stdout=slave, stderr=slave, preexec_fn=become_session_leader_on(slave))
    drain = Drain(master)
    try:
        drain.wait_for(b"READY> ", "the shell's prompt")
        os.write(master, f"{koz.name} '*.TXT' '/X=\"sh {child}\"'\n".encode())
        wait_for(lambda: (marks / "started").exists(), "the command starts")
        child_pid = int((marks / "started").read_text())
        koz_pid = child_pid
        while command_of(koz_pid) != koz.name[:15]:
            koz_pid = parent_of(koz_pid)
            expect(koz_pid > 1, "koz is not an ancestor of its command")
        under_command = termios.tcgetattr(slave)
        expect(under_command[3] & termios.ICANON, "the command does not start with the terminal in its usual mode")
        drain.pump()
        os.write(master, b"\x1a")  # Ctrl-Z
        drain.wait_for(b"Stopped", "bash reports the job stopped")
        wait_for(lambda: process_state(koz_pid) == "T", "koz is stopped")
        os.write(master, b"fg\n")
        # koz is continued and back in its wait for the command.
        wait_for(lambda: process_state(koz_pid) == "S" and "wait" in process_wchan(koz_pid),
                 "koz waits for its command again")
        now = termios.tcgetattr(slave)
        expect(local_modes(now) == local_modes(under_command),
               f"the terminal's mode under the continued command is {local_modes(now)}, "
               f"was {local_modes(under_command)}: koz's raw mode came back under it")
        drain.data = b""
        (marks / "go").touch()
        drain.wait_for(b"READY> ", "the prompt after the run")
        os.write(master, b'echo "status=$?"\n')
        drain.wait_for(b"status=", "koz's status")
        status = re.search(rb"status=(\d+)", drain.data)
        expect(status and status.group(1) == b"0", f"koz's status {status.group(1) if status else None}, expected 0")
        os.write(master, b"exit\n")
        shell.wait(timeout=TIMEOUT)
    except Failure as e:
        drain.pump()
        raise Failure(f"{e}; the terminal shows: {drain.data[-600:]!r}")
    finally:
        if shell.poll() is None:
            shell.kill()
            shell.wait()
        os.close(master)
        os.close(slave)


def check_screen_is_standard_error(koz, base):
    """The banner, messages and progress line go to standard error, the hits
    to standard output, with a controlling terminal there all the same:
    2>/dev/null leaves only the hits, 2>&1 | cat gathers the banner too, a
    log written to CON goes where the screen does, and nothing reaches the
    terminal unless standard error is the terminal. ESC
    typed at the terminal still halts a run whose standard error is
    /dev/null, and the terminal's mode comes back."""
    drive = base / "c"
    (drive / "WORK" / "SUB").mkdir(parents=True)
    (drive / "WORK" / "A.TXT").write_bytes(b"a")
    (drive / "WORK" / "SUB" / "B.TXT").write_bytes(b"b")
    hits = b"C:\\WORK\\SUB\\B.TXT\nC:\\WORK\\A.TXT\n"
    banner = b"KOZ 1.09a - finds files"
    search = f"{koz} '*.TXT' /T1 /O0"
    out, err = base / "out", base / "err"
    err.touch()
    for name, command, keys, status, wanted, on_terminal in (
            ("2>/dev/null", f"{search} > {out} 2>/dev/null", b"", 0, hits, False),
            ("2>&1 | cat", f"{search} 2>&1 | cat > {out}", b"", 0, None, False),
            ("the log to CON", f"{search} /L10=CON > {out} 2>{err}", b"", 0, hits, False),
            ("ESC with 2>/dev/null", f"{search} > {out} 2>/dev/null", b"\x1b", 1, b"", False),
            ("standard error the terminal", f"{search} > {out}", b"", 0, hits, True)):
        master, slave = new_terminal()
        mode = termios.tcgetattr(slave)
        mode[3] &= ~termios.ECHO  # a key typed must not show on the terminal by itself
        termios.tcsetattr(slave, termios.TCSANOW, mode)
        before = termios.tcgetattr(slave)
        os.write(master, keys)
        # sh is the session leader with the terminal as its controlling
        # terminal and its own standard error, as a user's shell is.
        p = subprocess.Popen(["sh", "-c", command], cwd=drive / "WORK", env=environment(drive), stdin=slave,
                             stdout=slave, stderr=slave, preexec_fn=become_session_leader_on(slave))
        drain = Drain(master)
        try:
            wait_for(lambda: (drain.pump(), p.poll() is not None)[1], f"{name}: koz ends")
            drain.pump()
            after = termios.tcgetattr(slave)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(master)
            os.close(slave)
        expect(after == before, f"{name}: the terminal's mode was not put back")
        expect(p.returncode == status, f"{name}: exit status {p.returncode}, expected {status}")
        got = out.read_bytes()
        if wanted is not None:
            expect(got == wanted, f"{name}: standard output {got!r}, expected {wanted!r}")
        else:
            expect(got.startswith(banner) and got.endswith(hits), f"{name}: the banner and the hits missing: {got!r}")
        if "CON" in name:
            shown = err.read_bytes()
            expect(shown.startswith(banner) and b"(2) Entered recurs_dir_search C:\\WORK\\SUB\\" in shown,
                   f"{name}: standard error holds {shown!r}")
        if on_terminal:
            expect(banner in drain.data, f"{name}: no banner on the terminal: {drain.data!r}")
        else:
            expect(drain.data == b"", f"{name}: written to the terminal: {drain.data!r}")
        out.unlink()


def endless_tree(base):
    """A file whose contents scan takes minutes: a link to the scanning
    process's own page map, a regular file of 256 GiB that is made as it is
    read (a sparse file's holes would be passed over at once)."""
    drive = base / "c"
    (drive / "WORK").mkdir(parents=True)
    (drive / "WORK" / "BIG.DAT").symlink_to("/proc/self/pagemap")
    return drive


def holds_own_page_map(pid):
    return holds_open(pid, Path(f"/proc/{pid}/pagemap"))


def own_page_map_position(pid):
    """How far the process has read its own page map (0 when it holds none)."""
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            if os.readlink(f"/proc/{pid}/fd/{fd}") == f"/proc/{pid}/pagemap":
                for line in Path(f"/proc/{pid}/fdinfo/{fd}").read_text().splitlines():
                    if line.startswith("pos:"):
                        return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def check_scan_ended_by(how):
    def check(koz, base):
        """A contents scan of a huge file is cut short: SIGTERM and
        Ctrl-C end the run through the halt (the log closed whole) and then
        by the signal itself (a shell sees 143 or 130); ESC halts with 1."""
        drive = endless_tree(base)
        master, slave = new_terminal()
        before = termios.tcgetattr(slave)
        log = drive / "RUN.LOG"
        with open(base / "out", "wb") as out:
            p = subprocess.Popen([str(koz), "*.DAT", "/C=needle", "/L10=C:\\RUN.LOG"], cwd=drive / "WORK",
                                 env=environment(drive), stdin=slave, stdout=out, stderr=slave,
                                 preexec_fn=become_session_leader_on(slave))
        drain = Drain(master)
        try:
            wait_for(lambda: (drain.pump(), holds_own_page_map(p.pid))[1], "koz opens BIG.DAT for its contents")
            if how == "SIGTERM":
                p.send_signal(signal.SIGTERM)
            else:
                os.write(master, {"Ctrl-C": b"\x03", "ESC": b"\x1b"}[how])
            wait_for(lambda: (drain.pump(), p.poll() is not None)[1], f"koz ends after {how}")
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        drain.pump()
        wanted = {"SIGTERM": -signal.SIGTERM, "Ctrl-C": -signal.SIGINT, "ESC": 1}[how]
        expect(p.returncode == wanted, f"koz ended with {p.returncode}, expected {wanted}")
        expect(b"Halted by user" in drain.data, "no 'Halted by user': the run did not halt in order")
        text = log.read_bytes()
        expect(text.endswith(b"\r\n") and b"Entered recurs_dir_search" in text, f"the log is not whole: {text!r}")
        expect(termios.tcgetattr(slave) == before, "the terminal's mode was not put back")
        os.close(master)
        os.close(slave)
    return check


def check_signals_end_the_process(koz, base):
    """SIGTERM while a command runs, and a command that Ctrl-C (SIGINT) or
    Ctrl-\\ (SIGQUIT) ended: koz does not go on to the next hit, halts (its
    log closed whole) and ends by the signal, so a shell loop stops."""
    for sig, in_command in ((signal.SIGINT, True), (signal.SIGQUIT, True), (signal.SIGTERM, False)):
        case = base / sig.name
        drive = case / "c"
        (drive / "WORK").mkdir(parents=True)
        for name in ("A.TXT", "B.TXT", "C.TXT"):
            (drive / "WORK" / name).write_bytes(b"x")
        ran = case / "ran"
        script = case / "cmd.sh"
        if in_command:
            # As the key at the terminal does: to the whole process group,
            # where koz ignores it while its command runs.
            script.write_text(f"echo \"$1\" >> {ran}\nkill -{sig.name[3:]} 0\n")
        else:
            # SIGTERM to koz itself while its command runs.
            script.write_text(f"echo \"$1\" >> {ran}\np=$PPID\n"
                              "while [ \"$(cat /proc/$p/comm)\" != koz ]; do p=$(awk '{print $4}' /proc/$p/stat); done\n"
                              "kill -TERM $p\n")
        argv = [str(koz), "*.TXT", f'/X="sh {script} ~"', "/L10=C:\\RUN.LOG"]
        env = environment(drive, COMSPEC="/bin/sh")
        p = subprocess.run(argv, cwd=drive / "WORK", env=env, stdin=subprocess.DEVNULL, start_new_session=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT)
        expect(p.returncode == -sig, f"{sig.name}: koz ended with {p.returncode}, expected {-sig}")
        lines = ran.read_text().split()
        expect(lines == ["A.TXT"], f"{sig.name}: commands run for {lines}, expected only A.TXT")
        log = (drive / "RUN.LOG").read_bytes()
        expect(log.endswith(b"\r\n"), f"{sig.name}: the log is not whole")
        expect(b"Halted by user" in p.stderr, f"{sig.name}: no 'Halted by user'")
        # As a shell script sees it: 128 and the signal's number.
        ran.unlink()
        shell = subprocess.run(["sh", "-c", '"$@"; echo "status=$?"', "sh"] + argv, cwd=drive / "WORK", env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                               start_new_session=True)
        # (A signal the command sends to the whole group reaches that shell
        # too, as the key at a terminal does, and ends it with the loop.)
        expect(f"status={128 + sig}".encode() in shell.stdout or shell.returncode == -sig,
               f"{sig.name}: the shell saw {shell.stdout.strip()!r}, exit {shell.returncode}, "
               f"expected status={128 + sig}")


def check_default_drive_skips_pseudo_file_systems(koz, base):
    """With no KOZ_DRIVE_ set, C: is / and the mount points of the kernel's
    pseudo file systems (proc, sysfs ...) are not delivered."""
    hidden = []
    for line in Path("/proc/self/mountinfo").read_text().splitlines():
        fields = line.split()
        dash = fields.index("-")
        point = fields[4].replace("\\040", " ")
        if fields[dash + 1] in PSEUDO_TYPES and point.count("/") == 1 and len(point) > 1:
            hidden.append(point[1:])
    if not hidden:
        raise Failure("no pseudo file system is mounted in /: nothing to check")
    env = {k: v for k, v in environment(base).items() if not k.startswith("KOZ_DRIVE_")}
    p = subprocess.run([str(koz), "*.*", "/A=D", "/O0", "/P=C:\\"], cwd=base, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=TIMEOUT)
    listed = p.stdout.decode("latin-1").splitlines()
    for name in hidden:
        expect(f"C:\\{name.upper()}" not in listed, f"C:\\{name.upper()} ({name}, a pseudo file system) is listed")
    expect("C:\\TMP" in listed or "C:\\USR" in listed, f"the ordinary directories are missing: {listed}")
    p = subprocess.run([str(koz), "*.*", "/T1", "/O0", "/P=C:\\" + hidden[0].upper()], cwd=base, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    expect(p.stdout == b"", f"C:\\{hidden[0].upper()} is searched: {p.stdout[:200]!r}")


def block_run(koz, base, block: Path):
    drive = base / "c"
    (drive / "WORK").mkdir(parents=True, exist_ok=True)
    (drive / "WORK" / "A.TXT").write_bytes(b"a")
    return subprocess.run([str(koz), "*.TXT", "/E=HIT"], cwd=drive / "WORK",
                          env=environment(drive, KOZ_ENV_BLOCK=str(block)), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)


def check_read_only_block(koz, base):
    """A read-only (0444) block file is not replaced, by root neither: the set
    fails with the warning, the block keeps its bytes and its mode."""
    block = base / "BLOCK.ENV"
    old = b"PATH=C:\\DOS\0\0" + bytes(256)
    block.write_bytes(old)
    block.chmod(0o444)
    p = block_run(koz, base, block)
    expect(block.read_bytes() == old, "the read-only block was written")
    expect((block.stat().st_mode & 0o7777) == 0o444, f"its mode is now {block.stat().st_mode & 0o7777:o}")
    expect(b"Warning: cannot set variable HIT, the caller's environment cannot be written (DOS error 5)"
           in p.stderr, f"no warning with its cause (access denied) on the screen: {p.stderr!r}")
    expect(not [f for f in base.iterdir() if f.name.startswith("BLOCK.ENV.")], "a file is left beside the block")


def check_block_keeps_owner(koz, base):
    """A block of another user, written back by root, stays that user's, with
    its own mode."""
    if os.geteuid() != 0:
        return "skipped: needs root"
    import pwd
    nobody = pwd.getpwnam("nobody")
    block = base / "BLOCK.ENV"
    block.write_bytes(b"PATH=C:\\DOS\0\0" + bytes(256))
    os.chown(block, nobody.pw_uid, nobody.pw_gid)
    block.chmod(0o640)
    p = block_run(koz, base, block)
    st = block.stat()
    expect(b"HIT=A.TXT\0" in block.read_bytes(), f"the variable was not set: {p.stderr!r}")
    expect((st.st_uid, st.st_gid) == (nobody.pw_uid, nobody.pw_gid),
           f"the block is now owned by {st.st_uid}:{st.st_gid}, was nobody's")
    expect((st.st_mode & 0o7777) == 0o640, f"its mode is now {st.st_mode & 0o7777:o}, was 640")


def check_kozpath(koz, base, kozpath):
    """kozpath turns DOS paths into host paths with koz's own mapping and
    names, aliases included; a directory that is not there is an error."""
    drive = base / "c"
    docs = drive / "WORK" / "DOCS"
    docs.mkdir(parents=True)
    (docs / "long file name.text").write_bytes(b"x")
    (docs / "A.TXT").write_bytes(b"a")
    (drive / "E").mkdir()
    env = environment(drive, KOZ_DRIVE_E=str(drive / "E"))
    listed = subprocess.run([str(koz), "*.*", "/T1", "/O0"], cwd=drive / "WORK", env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=TIMEOUT).stdout.decode().split()
    alias = next(n for n in listed if "~" in n)
    cases = [
        (alias, str(docs / "long file name.text")),
        ("C:\\WORK\\DOCS\\A.TXT", str(docs / "A.TXT")),
        ("docs\\a.txt", str(docs / "A.TXT")),
        ("DOCS\\NEW.TXT", str(docs / "NEW.TXT")),
        ("C:\\", str(drive)),
        ("..", str(drive)),
        ("E:\\X.TXT", str(drive / "E" / "X.TXT")),
        ("C:/WORK/DOCS", str(docs)),
    ]
    p = subprocess.run([str(kozpath)] + [c[0] for c in cases], cwd=drive / "WORK", env=env, capture_output=True,
                       timeout=TIMEOUT)
    expect(p.returncode == 0, f"kozpath exit status {p.returncode}: {p.stderr!r}")
    got = p.stdout.decode().split("\n")[:-1]
    for (dos, host), line in zip(cases, got + [""] * len(cases)):
        expect(line == host, f"kozpath {dos}: {line!r}, expected {host!r}")
    p = subprocess.run([str(kozpath), "C:\\NOWHERE\\A.TXT"], cwd=drive / "WORK", env=env, capture_output=True,
                       timeout=TIMEOUT)
    expect(p.returncode == 1 and p.stdout == b"" and b"path not found" in p.stderr,
           f"a missing directory: status {p.returncode}, {p.stdout!r}, {p.stderr!r}")
    p = subprocess.run([str(kozpath)], env=env, capture_output=True, timeout=TIMEOUT)
    expect(p.returncode == 2 and b"Usage: kozpath" in p.stderr, "kozpath without arguments gives no usage")


def check_outside_every_drive(koz, base, kozpath):
    """From a working directory on no mapped drive, a start path and a
    kozpath argument with a drive and a root work; what needs the current
    directory is refused, saying so."""
    drive = base / "c"
    (drive / "WORK").mkdir(parents=True)
    (drive / "WORK" / "A.TXT").write_bytes(b"a")
    outside = base / "elsewhere"
    outside.mkdir()
    env = environment(drive)

    def run(*args):
        return subprocess.run([str(koz), *args], cwd=outside, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT)
    p = run("*.TXT", "/T1", "/O0", "/P=C:\\WORK")
    expect(p.returncode == 0 and p.stdout == b"C:\\WORK\\A.TXT\n", f"/P=C:\\WORK: {p.returncode}, {p.stdout!r}, {p.stderr!r}")
    p = run("*.TXT", "/T3", "/O0")
    expect(p.returncode == 0 and p.stdout == b"C:\\WORK\\A.TXT\n", f"/T3: {p.returncode}, {p.stdout!r}, {p.stderr!r}")
    for args in (["*.TXT"], ["*.TXT", "/P=WORK"]):
        p = run(*args)
        expect(p.returncode == 1 and p.stdout == b"" and b"lies on no drive" in p.stderr,
               f"{args} outside every drive: {p.returncode}, {p.stdout!r}, {p.stderr!r}")
    p = subprocess.run([str(kozpath), "C:\\WORK\\A.TXT", "A.TXT"], cwd=outside, env=env, capture_output=True,
                       timeout=TIMEOUT)
    expect(p.returncode == 1 and p.stdout == f"{drive / 'WORK' / 'A.TXT'}\n".encode() and
           b"A.TXT: no drive given" in p.stderr, f"kozpath outside every drive: {p.returncode}, {p.stdout!r}, {p.stderr!r}")


def check_drive_of_no_directory(koz, base):
    """A drive variable that names no directory is warned of on the screen;
    the search of every drive goes on without it."""
    drive = base / "c"
    drive.mkdir()
    (drive / "A.TXT").write_bytes(b"a")
    env = environment(drive, KOZ_DRIVE_D=str(base / "gone"))
    p = subprocess.run([str(koz), "*.TXT", "/T3", "/O0"], cwd=drive, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=TIMEOUT)
    warning = f"koz: warning: KOZ_DRIVE_D={base / 'gone'} names no directory\n".encode()
    expect(p.returncode == 0 and p.stdout == b"C:\\A.TXT\n" and warning in p.stderr,
           f"a drive of no directory: {p.returncode}, {p.stdout!r}, {p.stderr!r}")


def run_recipe(koz, kozpath, drive, command, **more):
    """A command line as a user types it in sh, in C:\\WORK, with koz and
    kozpath on the PATH."""
    env = environment(drive, COMSPEC="/bin/sh", **more)
    env["PATH"] = f"{koz.parent}:{kozpath.parent}:{env['PATH']}"
    return subprocess.run(["sh", "-c", command], cwd=drive / "WORK", env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)


# The manual's recipe: each hit that holds DELETE handed to rm through kozpath.
def remove_recipe(filespec):
    return f"koz '{filespec}' /O0 /C=DELETE '/X1=\"rm -v -- \"\"$(kozpath \"\"~\"\")\"\"\"'"


def check_aliases_stay_while_hits_are_removed(koz, base, kozpath):
    """Three long names of one stem, two of them holding DELETE, and a /X
    command that removes each hit: every command gets its own file, though
    the one before removed a sibling (an alias that moved with its siblings
    named another file once the first was gone)."""
    logs = ("server api.log", "server app.log", "server zzz.log")
    for deleted in ((0, 1), (1, 2), (0, 2)):
        case = base / "-".join(map(str, deleted))
        drive = case / "c"
        (drive / "WORK").mkdir(parents=True)
        for i, name in enumerate(logs):
            (drive / "WORK" / name).write_bytes(b"DELETE\n" if i in deleted else b"keep\n")
        p = run_recipe(koz, kozpath, drive, remove_recipe("*.LOG"))
        expect(p.returncode == 0, f"{deleted}: exit status {p.returncode}: {p.stderr[-300:]!r}")
        left = sorted(f.name for f in (drive / "WORK").iterdir())
        kept = [logs[i] for i in range(3) if i not in deleted]
        expect(left == kept, f"files left {left}, expected {kept}")
        removed = sorted(re.findall(r"removed '.*/(server [a-z]+\.log)'", p.stdout.decode()))
        expect(removed == [logs[i] for i in deleted], f"rm removed {removed}: {p.stdout!r} {p.stderr[-300:]!r}")


def check_no_shell_text_in_hits(koz, base, kozpath):
    """Host names in capitals that hold $ or a backquote: the hit handed to
    the shell in double quotes, as the manual and examples/eachfile.sh do,
    names its own file, and no text of a name is expanded or run (A$B.TXT
    was A.TXT to the shell, Q`ID`.TXT ran the command ID)."""
    files = {"A$B.TXT": b"dollar DELETE\n", "A.TXT": b"plain\n", "Q`ID`.TXT": b"quote DELETE\n"}
    bin_dir = base / "bin"
    bin_dir.mkdir()
    ran = base / "ran-ID"
    (bin_dir / "ID").write_text(f"#!/bin/sh\ntouch {ran}\necho A\n")
    (bin_dir / "ID").chmod(0o755)
    examples = Path(__file__).resolve().parents[2] / "examples"
    for name, command, left in (
            ("eachfile.sh", f"sh {examples / 'eachfile.sh'} '*.TXT' cat", sorted(files)),
            ("the manual's recipe", remove_recipe("*.TXT"), ["A.TXT"])):
        drive = base / name.replace(" ", "-") / "c"
        (drive / "WORK").mkdir(parents=True)
        for file, text in files.items():
            (drive / "WORK" / file).write_bytes(text)
        p = run_recipe(koz, kozpath, drive, f"PATH={bin_dir}:$PATH; {command}")
        expect(p.returncode == 0, f"{name}: exit status {p.returncode}: {p.stderr[-300:]!r}")
        expect(not ran.exists(), f"{name}: the command ID of Q`ID`.TXT was run")
        now = sorted(f.name for f in (drive / "WORK").iterdir())
        expect(now == left, f"{name}: files left {now}, expected {left}")
        if name == "eachfile.sh":
            shown = sorted(p.stdout.decode().splitlines())
            expect(shown == ["dollar DELETE", "plain", "quote DELETE"], f"cat showed {shown}")


CHECKS = {
    "pipe to a pager": check_pipe_to_pager,
    "keys with standard output in a file": check_keys_with_output_in_a_file,
    "the screen is standard error": check_screen_is_standard_error,
    "a key read never waits": check_key_read_never_waits,
    "Ctrl-Z and fg while a command runs": check_stop_and_continue_under_a_command,
    "a long scan ended by SIGTERM": check_scan_ended_by("SIGTERM"),
    "a long scan ended by Ctrl-C": check_scan_ended_by("Ctrl-C"),
    "a long scan ended by ESC": check_scan_ended_by("ESC"),
    "signals end the process": check_signals_end_the_process,
    "the default drive skips pseudo file systems": check_default_drive_skips_pseudo_file_systems,
    "a read-only block is not written": check_read_only_block,
    "the block keeps its owner": check_block_keeps_owner,
    "kozpath": check_kozpath,
    "a working directory outside every drive": check_outside_every_drive,
    "a drive variable that names no directory": check_drive_of_no_directory,
    "aliases stay with their files while hits are removed": check_aliases_stay_while_hits_are_removed,
    "no shell text in a hit": check_no_shell_text_in_hits,
}
# The checks that run kozpath too.
WITH_KOZPATH = {check_kozpath, check_outside_every_drive, check_aliases_stay_while_hits_are_removed, check_no_shell_text_in_hits}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--koz", required=True, type=Path)
    parser.add_argument("--kozpath", required=True, type=Path)
    parser.add_argument("-k", action="append", default=[], help="only the checks whose name holds this")
    parser.add_argument("-v", action="store_true")
    args = parser.parse_args()
    koz, kozpath = args.koz.resolve(), args.kozpath.resolve()
    failed = 0
    for name, check in CHECKS.items():
        if args.k and not any(k in name for k in args.k):
            continue
        base = Path(tempfile.mkdtemp(prefix="kozunix-"))
        try:
            note = check(koz, base, kozpath) if check in WITH_KOZPATH else check(koz, base)
            if args.v or note:
                print(f"{'ok  ' if not note else 'skip'} {name}{': ' + note if note else ''}")
        except Failure as e:
            failed += 1
            print(f"FAIL {name}: {e}")
        finally:
            shutil.rmtree(base, ignore_errors=True)
    print(f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
