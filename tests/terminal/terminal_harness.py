"""Running the program at a pseudo-terminal, for the terminal tests: as the
only process of a session whose controlling terminal it is, as the
foreground job under a leader that stays (as a job-control shell's job), or
from a real interactive bash."""
import fcntl
import os
import pty
import resource
import select
import signal
import subprocess
import termios
import time

ALICE_PRIV = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"
ALICE_PUB = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"
BOB_PRIV = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"
BOB_PUB = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"
KEYGEN_ALICE = (f"Generated KeyPair:\nPrivate Key: {ALICE_PRIV}\nPublic Key:  {ALICE_PUB}\n").encode()


def sealed(program, message):
    """The digits of `message` sealed from Alice to Bob."""
    result = subprocess.run([program, "encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub",
                             BOB_PUB, "-msg", message], capture_output=True, check=True)
    return result.stdout.decode().removeprefix("Ciphertext: ").strip()


class Checks:
    """Collects failed expectations, so that one run reports them all."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)
            print(f"FAIL: {what}")

    def finish(self, summary):
        if self.failures:
            print(f"{self.name}: {len(self.failures)} cases failed")
            raise SystemExit(1)
        print(f"{self.name}: {summary}")


def default_signals():
    """Gives the program every signal at its default action, as an
    interactive shell would, whatever this test was started with (a
    background job starts with SIGINT and SIGQUIT ignored)."""
    for number in range(1, signal.NSIG):
        if number not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(number, signal.SIG_DFL)
            except (OSError, ValueError):
                pass


def read_some(fd, timeout):
    """What one read of `fd` gives within `timeout` seconds: b"" when it has
    nothing, None once it has ended."""
    if not select.select([fd], [], [], timeout)[0]:
        return b""
    try:
        return os.read(fd, 65536) or None
    except OSError:  # the terminal's other side has closed
        return None


def read_until(fd, wanted, timeout=10):
    """Reads `fd` until `wanted` has arrived; gives all that was read."""
    got = b""
    deadline = time.monotonic() + timeout
    while wanted not in got and time.monotonic() < deadline:
        chunk = read_some(fd, 0.1)
        if chunk is None:
            break
        got += chunk
    return got


def drain(fd, quiet=0.1):
    """Reads what `fd` has until it stays quiet for `quiet` seconds."""
    got = b""
    while chunk := read_some(fd, quiet):
        got += chunk
    return got


def echo_is_on(attributes):
    return bool(attributes[3] & termios.ECHO)


def unread_typing(slave):
    """What was typed at the terminal and is still there to be read."""
    attributes = termios.tcgetattr(slave)
    raw = list(attributes)
    raw[3] &= ~(termios.ICANON | termios.ECHO)
    raw[6] = list(raw[6])
    raw[6][termios.VMIN] = 0
    raw[6][termios.VTIME] = 0
    termios.tcsetattr(slave, termios.TCSANOW, raw)
    try:
        return os.read(slave, 65536)
    except OSError:
        return b""
    finally:
        termios.tcsetattr(slave, termios.TCSANOW, attributes)


class TerminalRun:
    """The program with a pseudo-terminal as standard input and, unless
    `controlling` is false, as its controlling terminal; its standard output
    and error are pipes. `typed_ahead` is typed before it starts."""

    def __init__(self, program, args, ignored=(), environment=None, controlling=True,
                 typed_ahead=b""):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.shown = b""
        if typed_ahead:
            os.write(self.master, typed_ahead)
            self.shown += read_until(self.master, typed_ahead.replace(b"\n", b"\r\n"))

        def take_terminal():
            os.setsid()
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            default_signals()
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        self.child = subprocess.Popen([program] + args, stdin=self.slave, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, preexec_fn=take_terminal,
                                      env=environment)

    def wait_for(self, wanted, settle=0.05, source=None):
        """Waits until the terminal (or the pipe `source`) has shown `wanted`
        since the last wait, and a little longer, into the read that follows
        it; a prompt that never comes fails the test there."""
        got = read_until(self.master if source is None else source, wanted)
        if source is None:
            self.shown += got
        if wanted not in got:
            raise AssertionError(f"{wanted!r} never came; there came {got!r}")
        time.sleep(settle)
        return termios.tcgetattr(self.slave)

    def type(self, data):
        os.write(self.master, data)

    def finish(self):
        """Gives the status, standard output and error; the terminal's
        output is in `shown`, its settings at the end in `after`, and what
        was typed but not read in `unread`."""
        try:
            out, err = self.child.communicate(timeout=20)
        except subprocess.TimeoutExpired:  # still waiting: a failure, told by its status
            self.child.kill()
            out, err = self.child.communicate()
        self.shown += drain(self.master)
        self.after = termios.tcgetattr(self.slave)
        self.unread = unread_typing(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return self.child.returncode, out, err


def start_foreground_job(program, args, environment=None, foreground=True):
    """Starts the program as the foreground job of a new session on a
    pseudo-terminal, under a leader process that stays, as a shell with job
    control would: so the program can stop and continue. With `foreground`
    false it is a background job instead, with SIGTTOU ignored, so that the
    terminal cannot stop it. Gives the master
    and slave of the terminal, the program's pid, its standard error, the
    pipe on which the leader reports each status of the program as
    "stopped" or "ended STATUS", and the terminal's settings before the
    program started."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    err_read, err_write = os.pipe()
    report_read, report_write = os.pipe()
    pid_read, pid_write = os.pipe()
    if os.fork() == 0:  # the leader
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            default_signals()
            child = os.fork()
            if child == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                if foreground:
                    os.tcsetpgrp(slave, os.getpid())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.dup2(slave, 0)
                os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
                os.dup2(err_write, 2)
                if environment is None:
                    os.execv(program, [program] + args)
                os.execve(program, [program] + args, environment)
            os.write(pid_write, f"{child}\n".encode())
            while True:
                _, status = os.waitpid(child, os.WUNTRACED)
                if os.WIFSTOPPED(status):
                    os.write(report_write, b"stopped\n")
                else:
                    os.write(report_write, f"ended {os.waitstatus_to_exitcode(status)}\n".encode())
                    break
        finally:
            os._exit(0)
    os.close(err_write)
    os.close(report_write)
    child = int(os.read(pid_read, 64))
    return master, slave, child, err_read, report_read, before


def shell_on_terminal():
    """An interactive bash on a new pseudo-terminal, with job control; gives
    the master side and the shell."""
    master, slave = pty.openpty()

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        default_signals()

    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PS1": "shell> ",
                   "TERM": "dumb", "HOME": os.environ.get("HOME", "/")}
    shell = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], stdin=slave, stdout=slave,
                             stderr=slave, preexec_fn=take_terminal, env=environment)
    os.close(slave)
    return master, shell


def children_of(pid):
    """The pids whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == pid:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def wait_until_stopped(pids, timeout=10):
    """Whether each of `pids` is stopped within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        states = []
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    states.append(stat.read().rsplit(")", 1)[1].split()[0])
            except OSError:
                states.append("gone")
        if pids and all(state == "T" for state in states):
            return True
        time.sleep(0.02)
    return False


class Job:
    """The program as the foreground job of a new session on a pseudo-terminal,
    under a leader that acts as a job-control shell: when the job stops, the
    leader reads what was typed and is still there to be read, as a shell
    would, puts its own settings back on the terminal and takes it, and
    gives it back on `fg`. Standard output and error are pipes; with
    `closed_output` the reading end of standard output is closed at once, so
    that writing the result fails. `address_space` limits the job's address
    space (RLIMIT_AS), in bytes."""

    def __init__(self, program, args, environment=None, address_space=None,
                 closed_output=False):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.shown = b""
        out_read, out_write = os.pipe()
        err_read, err_write = os.pipe()
        report_read, report_write = os.pipe()
        command_read, command_write = os.pipe()
        pid_read, pid_write = os.pipe()
        leader = os.fork()
        if leader == 0:
            try:
                for fd in (self.master, out_read, err_read, report_read, command_write, pid_read):
                    os.close(fd)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                default_signals()
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                child = os.fork()
                if child == 0:
                    os.setpgid(0, 0)
                    os.tcsetpgrp(self.slave, os.getpid())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    if address_space is not None:
                        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
                    os.dup2(self.slave, 0)
                    os.dup2(out_write, 1)
                    os.dup2(err_write, 2)
                    os.execve(program, [program] + args,
                              os.environ if environment is None else environment)
                os.write(pid_write, f"{child}\n".encode())
                while True:
                    _, status = os.waitpid(child, os.WUNTRACED)
                    if not os.WIFSTOPPED(status):
                        ended = f"ended {os.waitstatus_to_exitcode(status)}\n"
                        os.write(report_write, ended.encode())
                        break
                    put_back = termios.tcgetattr(self.slave) == self.before
                    os.tcsetpgrp(self.slave, os.getpgrp())
                    termios.tcsetattr(self.slave, termios.TCSANOW, self.before)
                    left = unread_typing(self.slave)
                    os.write(report_write, f"stopped {put_back} {left.hex()}\n".encode())
                    if os.read(command_read, 1) == b"f":
                        os.tcsetpgrp(self.slave, child)
                    os.kill(child, signal.SIGCONT)
            finally:
                os._exit(0)
        for fd in (out_write, err_write, report_write, command_read, pid_write):
            os.close(fd)
        if closed_output:
            os.close(out_read)
        self.out_fd = None if closed_output else out_read
        self.err_fd, self.report_fd, self.command_fd = err_read, report_read, command_write
        self.pid = int(os.read(pid_read, 64))
        os.close(pid_read)
        self.reports = []

    def wait_for(self, wanted, settle=0.05):
        """Waits until the terminal has shown `wanted` since the last wait; a
        prompt that never comes fails the test there."""
        got = read_until(self.master, wanted)
        self.shown += got
        if wanted not in got:
            raise AssertionError(f"{wanted!r} never came; there came {got!r}")
        time.sleep(settle)

    def type(self, data):
        os.write(self.master, data)

    def paste(self, data):
        """Types `data` while reading what the terminal shows, until it is
        all typed or the job has ended."""
        sent = 0
        while sent < len(data):
            readable, writable, _ = select.select([self.master, self.report_fd], [self.master], [],
                                                  1)
            if self.report_fd in readable:
                break
            if self.master in readable:
                self.shown += os.read(self.master, 65536)
            if writable:
                os.set_blocking(self.master, False)
                try:
                    sent += os.write(self.master, data[sent:sent + 4096])
                except BlockingIOError:
                    pass
                finally:
                    os.set_blocking(self.master, True)

    def report(self):
        """The leader's next report on the job: "stopped" or "ended STATUS"."""
        line = read_until(self.report_fd, b"\n").decode().strip()
        self.reports.append(line)
        return line

    def stopped(self):
        """Whether the job stopped, whether the terminal was as before at the
        stop, and what typing the shell found there to read."""
        words = self.report().split(" ") + ["", ""]
        return words[0] == "stopped", words[1] == "True", bytes.fromhex(words[2])

    def fg(self):
        os.write(self.command_fd, b"f")

    def bg(self):
        os.write(self.command_fd, b"b")

    def finish(self):
        """Waits for the job to end; gives its status (None if it never
        ended), standard output and error. The terminal's output is in
        `shown`, its settings at the end in `after`, and what was typed but
        not read in `unread`."""
        ended = self.report()
        if not ended.startswith("ended "):
            os.kill(self.pid, signal.SIGKILL)
            self.report()
        out = b"" if self.out_fd is None else drain(self.out_fd, 0.01)
        err = drain(self.err_fd, 0.01)
        self.shown += drain(self.master, 0.05)
        self.after = termios.tcgetattr(self.slave)
        self.unread = unread_typing(self.slave)
        for fd in (self.master, self.slave, self.err_fd, self.report_fd, self.command_fd,
                   self.out_fd):
            if fd is not None:
                os.close(fd)
        status = int(ended.split()[1]) if ended.startswith("ended ") else None
        return status, out, err
