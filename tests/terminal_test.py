"""The program at a terminal, through a pseudo-terminal: a private key read
from standard input is prompted for, not echoed, and the terminal is put back
as it was whatever signal ends the program, and before it stops; after a
stop, echo goes off again and the prompt is written again. A message typed
at a terminal is prompted for and read to the end of input. Plaintext written
to a terminal has the bytes a terminal would act on escaped, and is written
exactly to a pipe.

usage: terminal_test.py PROGRAM
"""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time

PROGRAM = sys.argv[1]
ALICE_PRIV = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"
ALICE_PUB = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"
BOB_PRIV = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"
BOB_PUB = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"
NOTE = (b"Note: bytes of the plaintext that a terminal would act on are shown as \\xHH; "
        b"redirect standard output to get them exactly\n")

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")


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


def run_with_terminal_input(args, steps, ignored=()):
    """Runs the program with a pseudo-terminal as standard input and
    controlling terminal; `steps` is a list of (text to wait for on standard
    error, bytes to type or a signal to send), and `ignored` the signals it
    starts with ignored. Gives the status, standard output, standard error,
    what the terminal echoed, and the terminal's settings before, while
    waiting and after."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        default_signals()
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)

    child = subprocess.Popen([PROGRAM] + args, stdin=slave, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=take_terminal)
    err = b""
    waiting = None
    for wanted, typed in steps:
        deadline = time.monotonic() + 10
        while wanted.encode() not in err and time.monotonic() < deadline:
            if select.select([child.stderr], [], [], 0.1)[0]:
                err += os.read(child.stderr.fileno(), 4096)
        time.sleep(0.05)  # past the prompt, into the read
        waiting = termios.tcgetattr(slave)
        if isinstance(typed, bytes):
            os.write(master, typed)
        else:
            child.send_signal(typed)
    out, rest = child.communicate(timeout=10)
    echoed = b""
    while select.select([master], [], [], 0)[0]:
        try:
            echoed += os.read(master, 4096)
        except OSError:
            break
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    return child.returncode, out, err + rest, echoed, before, waiting, after


def run_with_terminal_output(args, stdin=b""):
    """Runs the program with a pseudo-terminal as standard output, set to
    pass bytes through unchanged; gives the status, what reached the
    terminal, and standard error."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    child = subprocess.Popen([PROGRAM] + args, stdin=subprocess.PIPE, stdout=slave,
                             stderr=subprocess.PIPE)
    os.close(slave)
    _, err = child.communicate(stdin, timeout=10)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the child has closed its side
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    return child.returncode, shown, err


def sealed(message):
    result = subprocess.run([PROGRAM, "encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub",
                             BOB_PUB, "-msg", message], capture_output=True, check=True)
    return result.stdout.decode().removeprefix("Ciphertext: ").strip()


def echo_is_on(attributes):
    return bool(attributes[3] & termios.ECHO)


# A private key typed at a terminal.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"],
    [("Sender's private key: ", ALICE_PRIV.encode() + b"\n")])
expect(status == 0, f"encrypt with a typed key: status {status}, {err!r}")
expect(out.startswith(b"Ciphertext: "), f"encrypt with a typed key wrote {out!r}")
expect(err == b"Sender's private key: \n", f"encrypt's prompt: {err!r}")
expect(echo_is_on(before) and not echo_is_on(waiting), "echo was not off while the key was typed")
expect(ALICE_PRIV.encode() not in echoed, f"the typed key was echoed: {echoed!r}")
expect(after == before, "the terminal was not put back after the key was read")

# Ctrl-C while the key is asked for.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", "00"],
    [("Recipient's private key: ", b"5dab\x03")])
expect(status == -signal.SIGINT, f"Ctrl-C: status {status}")
expect(not echo_is_on(waiting), "echo was not off before Ctrl-C")
expect(after == before, "the terminal was not put back after Ctrl-C")

# Every signal whose default action ends the process, at the hidden prompt:
# the terminal is put back and the process ends by that signal.
ENDING = [signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM, signal.SIGALRM,
          signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGXFSZ,
          signal.SIGVTALRM, signal.SIGPROF]
for number in ENDING:
    status, out, err, echoed, before, waiting, after = run_with_terminal_input(
        ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", "00"],
        [("Recipient's private key: ", number)])
    expect(status == -number, f"{number.name} at the prompt: status {status}")
    expect(not echo_is_on(waiting), f"{number.name}: echo was not off at the prompt")
    expect(after == before, f"{number.name}: the terminal was not put back")

# A signal ignored from the start (nohup) stays ignored at the prompt.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"],
    [("Sender's private key: ", signal.SIGHUP),
     ("Sender's private key: ", ALICE_PRIV.encode() + b"\n")],
    ignored=(signal.SIGHUP,))
expect(status == 0 and out.startswith(b"Ciphertext: "),
       f"an ignored SIGHUP ended the prompt: status {status}, {err!r}")


def start_foreground_job(args):
    """Starts the program as the foreground job of a new session on a
    pseudo-terminal, under a leader process that stays, as a shell with job
    control would: so the program can stop and continue. Gives the master
    and slave of the terminal, the program's pid, its standard error, and
    the pipe on which the leader reports each status of the program as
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
            program = os.fork()
            if program == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(slave, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                os.dup2(slave, 0)
                os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
                os.dup2(err_write, 2)
                os.execv(PROGRAM, [PROGRAM] + args)
            os.write(pid_write, f"{program}\n".encode())
            while True:
                _, status = os.waitpid(program, os.WUNTRACED)
                if os.WIFSTOPPED(status):
                    os.write(report_write, b"stopped\n")
                else:
                    os.write(report_write, f"ended {os.waitstatus_to_exitcode(status)}\n".encode())
                    break
        finally:
            os._exit(0)
    os.close(err_write)
    os.close(report_write)
    program = int(os.read(pid_read, 64))
    return master, slave, program, err_read, report_read, before


def read_until(fd, wanted, timeout=10):
    """Reads `fd` until `wanted` has arrived; gives all that was read."""
    got = b""
    deadline = time.monotonic() + timeout
    while wanted not in got and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.1)[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            got += chunk
    return got


# A signal that stops the process at the hidden prompt puts the terminal back
# first; when the process continues, echo goes off and the prompt comes again.
PROMPT = b"Sender's private key: "
for number, how in [(signal.SIGTSTP, "Ctrl-Z"), (signal.SIGTSTP, None), (signal.SIGTTIN, None),
                    (signal.SIGTTOU, None)]:
    name = how or number.name
    master, slave, program, err_fd, report_fd, before = start_foreground_job(
        ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"])
    err = read_until(err_fd, PROMPT)
    time.sleep(0.05)
    expect(not echo_is_on(termios.tcgetattr(slave)), f"{name}: echo was not off at the prompt")
    if how:
        os.write(master, b"\x1a")
    else:
        os.kill(program, number)
    stopped = read_until(report_fd, b"\n")
    expect(stopped == b"stopped\n", f"{name}: the program did not stop: {stopped!r}")
    expect(termios.tcgetattr(slave) == before, f"{name}: the terminal was not put back at the stop")
    os.kill(program, signal.SIGCONT)
    err += read_until(err_fd, PROMPT)  # the prompt again
    time.sleep(0.05)
    expect(err == PROMPT + PROMPT, f"{name}: after continuing, standard error was {err!r}")
    expect(not echo_is_on(termios.tcgetattr(slave)), f"{name}: echo was not off after continuing")
    os.write(master, ALICE_PRIV.encode() + b"\n")
    ended = read_until(report_fd, b"\n")
    expect(ended == b"ended 0\n", f"{name}: the program {ended!r} after the key was typed")
    echoed = b""
    while select.select([master], [], [], 0.1)[0]:
        echoed += os.read(master, 4096)
    expect(ALICE_PRIV.encode() not in echoed, f"{name}: the key typed after continuing was shown")
    expect(termios.tcgetattr(slave) == before, f"{name}: the terminal was not put back at the end")
    for fd in (master, slave, err_fd, report_fd):
        os.close(fd)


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


# Ctrl-Z and then fg in a shell: the prompt comes again, and what is typed
# after fg is not shown.
master, shell = shell_on_terminal()
read_until(master, b"shell> ")
os.write(master, f"{PROGRAM} encrypt -sender-priv - -recipient-pub {BOB_PUB} -msg hi\n".encode())
read_until(master, PROMPT)
time.sleep(0.05)
os.write(master, b"\x1a")
stopped = read_until(master, b"shell> ")
expect(b"Stopped" in stopped, f"Ctrl-Z in a shell: {stopped!r}")
os.write(master, b"fg\n")
again = read_until(master, PROMPT)
expect(PROMPT in again, f"fg in a shell: the prompt did not come again: {again!r}")
time.sleep(0.05)
os.write(master, ALICE_PRIV.encode() + b"\n")
shown = read_until(master, b"shell> ")
expect(b"Ciphertext: " in shown, f"after fg in a shell: {shown!r}")
expect(ALICE_PRIV.encode() not in shown, "the key typed after fg in a shell was shown")
os.write(master, b"exit\n")
shell.wait(timeout=10)
os.close(master)

# A message typed at a terminal: a prompt, echo on, to the end of input; after
# a hidden key when both come from the terminal.
for key, steps in [
        (ALICE_PRIV, [("Message (end with Ctrl-D): ", b"typed\nmessage\n\x04")]),
        ("-", [("Sender's private key: ", ALICE_PRIV.encode() + b"\n"),
               ("Message (end with Ctrl-D): ", b"typed\nmessage\n\x04")])]:
    status, out, err, echoed, before, waiting, after = run_with_terminal_input(
        ["encrypt", "-sender-priv", key, "-recipient-pub", BOB_PUB, "-msg", "-"], steps)
    prompts = "".join(wanted for wanted, _ in steps)
    if key == "-":
        prompts = prompts.replace("Message", "\nMessage")
    expect(status == 0 and out.startswith(b"Ciphertext: "), f"a typed message: {status} {err!r}")
    expect(err == prompts.encode(), f"a typed message: the prompts were {err!r}")
    expect(echo_is_on(waiting), "echo was off while the message was typed")
    expect(b"typed\r\nmessage" in echoed, f"the typed message was not shown: {echoed!r}")
    expect(ALICE_PRIV.encode() not in echoed, "the typed key was shown")
    expect(after == before, "the terminal was not put back after a typed message")
    opened = subprocess.run([PROGRAM, "decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub",
                             ALICE_PUB, "-ciphertext", out.decode().removeprefix("Ciphertext: ").strip()],
                            capture_output=True)
    expect(opened.stdout == b"Plaintext: typed\nmessage\n\n", f"a typed message opened to {opened.stdout!r}")

# Both secrets from a terminal: the key hidden, then the sealed message.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", "-"],
    [("Recipient's private key: ", BOB_PRIV.encode() + b"\n"),
     ("Sealed message (end with Ctrl-D): ", b"Ciphertext: " + sealed("typed").encode() + b"\n\x04")])
expect(status == 0 and out == b"Plaintext: typed\n", f"both at a terminal: {status} {out!r} {err!r}")
expect(err == b"Recipient's private key: \nSealed message (end with Ctrl-D): ",
       f"both at a terminal: the prompts were {err!r}")
expect(BOB_PRIV.encode() not in echoed, "the typed key was echoed")
expect(after == before, "the terminal was not put back after both were read")

# Plaintext to a terminal: what is shown, and whether the note is written.
SHOWN = [
    ("hello", "hello", False),
    ("caf\u00e9, \u00a0non-breaking, \U0001F600 emoji", None, False),
    ("tab\there, lines\nand \r\n", None, False),
    ("\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", True),
    ("\x1b]0;title\x07", "\\x1b]0;title\\x07", True),
    ("\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07", True),
    ("hidden\roverwritten", "hidden\\x0doverwritten", True),
    ("ends in\r", "ends in\\x0d", True),
    ("\x08\x7f", "\\x08\\x7f", True),
    ("\u009b31m C1", "\\xc2\\x9b31m C1", True),
    ("\u0085", "\\xc2\\x85", True),
    ("\u009f|\u00a0", "\\xc2\\x9f|\u00a0", True),  # the last C1 control, the first shown
    ("\u00a0\u00ff\u0600\u061b\u061d", None, False),  # beside U+061C
    ("a\u061cb", "a\\xd8\\x9cb", True),
    ("\u200d\u2010\u2029\u202f\u2065\u206a", None, False),  # beside the ranges
    ("\u200e\u200f", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f", True),
    ("\u202a\u202e", "\\xe2\\x80\\xaa\\xe2\\x80\\xae", True),
    ("\u2066x\u2069", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9", True),
    ("\x1f\x20\x7e\x7f", "\\x1f ~\\x7f", True),
]
RAW = [  # bytes that are not valid UTF-8, sealed through surrogate escapes
    (b"\xff\xfe", b"\\xff\\xfe"),
    (b"\xe0\x80\x80", b"\\xe0\\x80\\x80"),         # overlong
    (b"\xed\xa0\x80", b"\\xed\\xa0\\x80"),         # a surrogate
    (b"\xf4\x90\x80\x80", b"\\xf4\\x90\\x80\\x80"),  # above U+10FFFF
    (b"\xc3", b"\\xc3"),                           # cut short
]
cases = [(m.encode(), (s if s is not None else m).encode(), n) for m, s, n in SHOWN]
cases += [(m, s, True) for m, s in RAW]
for message, shown_text, noted in cases:
    sealed_text = sealed(message.decode("utf-8", "surrogateescape"))
    args = ["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB, "-ciphertext",
            sealed_text]
    status, shown, err = run_with_terminal_output(args)
    expect(status == 0 and shown == b"Plaintext: " + shown_text + b"\n",
           f"{message!r} was shown as {shown!r}")
    expect(err == (NOTE if noted else b""), f"{message!r}: standard error {err!r}")
    piped = subprocess.run([PROGRAM] + args, capture_output=True)
    expect(piped.stdout == b"Plaintext: " + message + b"\n" and piped.stderr == b"",
           f"{message!r} through a pipe: {piped.stdout!r}")

if failures:
    print(f"terminal: {len(failures)} cases failed")
    sys.exit(1)
print(f"terminal: prompts, hidden keys, {len(ENDING)} ending and 3 stopping signals, typed "
      f"messages and {len(cases)} plaintexts all passed")
