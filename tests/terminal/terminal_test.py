"""The program at a terminal, through pseudo-terminals and real shells: a
private key is prompted for on the terminal itself and never shown, keygen's
lines may be pasted, nothing typed for a failed command or after a secret
(a key, a typed message) reaches the shell, and the terminal is put back as
it was whatever signal comes and whatever job control does; a sealed text
of any length may be pasted; a typed message is prompted for.

usage: terminal_test.py PROGRAM TEST_BUILD
"""
import multiprocessing
import os
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time

from terminal_harness import (ALICE_PRIV, ALICE_PUB, BOB_PRIV, BOB_PUB, KEYGEN_ALICE, Checks,
                              TerminalRun, children_of, drain, echo_is_on, read_until, sealed,
                              shell_on_terminal, start_foreground_job, wait_until_stopped,
                              Job)

PROGRAM = sys.argv[1]
# The build of the program that reports its signal dispositions at exit and
# can throw at a step of reading (signal_points.cpp).
TEST_BUILD = sys.argv[2]
EMULATED = PROGRAM.endswith("-emulated")
# AddressSanitizer ends the process where an allocation fails, never throws.
SANITIZED = os.environ.get("QUORVALINE_SANITIZED") == "1"
ROW_JOBS = 8
SENDER_PROMPT = b"Sender's private key: "
RECIPIENT_PROMPT = b"Recipient's private key: "
MESSAGE_PROMPT = b"Message (end with Ctrl-D): "
SEALED_PROMPT = b"Sealed message (end with Ctrl-D): "
ENCRYPT_TYPED_KEY = ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"]
checks = Checks("terminal")
expect = checks.expect



def opened_by_bob(ciphertext_line):
    text = ciphertext_line.decode().removeprefix("Ciphertext: ").strip()
    return subprocess.run([PROGRAM, "decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub",
                           ALICE_PUB, "-ciphertext", text], capture_output=True).stdout


def decrypt_typed_key(ciphertext):
    return ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", ciphertext]


# Every prompt against every way out of it, each checked for the terminal's
# whole mode, the signal dispositions and mask at exit (from the test build),
# what was typed ahead and is left for the shell (after a hidden key and a
# typed message, which are secrets, nothing; after a sealed text, what came
# once it was read; after a failure, nothing), what was shown, and the
# status. Rows run in parallel.
OUT_OF_MEMORY = b"Error: out of memory\n"
# Typed while the program is stopped just after the read has ended, before
# the terminal is put back (the test build stops itself there, at the step
# "read ended" of terminal_steps.hpp).
TYPED_AS_READ_ENDS = b"ls\n"
READ_ENDED_STEP = 2


class Prompt:
    """A prompt: its command and text; what typed at it succeeds, with the
    message it gives; what is refused, with the start of its error line;
    Ctrl-D in the middle of a line and after one, each with its message or
    None for a failure; what is typed before a stop, what after it, and what
    is shown again after the prompt that comes again; what is typed ahead
    for the shell after the input, in the same write; and whether typing
    that comes once the input is read is left for the shell."""

    def __init__(self, args, prompt, good, result, bad, refused, eof_mid, eof_after, stop, ahead,
                 ahead_kept):
        self.args, self.prompt, self.good, self.result = args, prompt, good, result
        self.bad, self.refused, self.eof_mid, self.eof_after = bad, refused, eof_mid, eof_after
        self.before_stop, self.after_stop, self.shown_again = stop
        self.ahead, self.ahead_kept = ahead, ahead_kept

    def left_of(self, typed):
        """What the shell gets of `typed`, typed ahead after a success."""
        return typed if self.ahead_kept else b""


ALICE_KEY = ALICE_PRIV.encode()
TYPED_SEALED = sealed(PROGRAM, "y" * 40).encode()
TYPED_LONG = sealed(PROGRAM, "y" * 200).encode()
SEALED_LINES = [TYPED_LONG[i:i + 64] for i in range(0, len(TYPED_LONG), 64)]
LINE_BREAK = b"\r\r\n"  # the reader's "\r\n", the terminal's output turning "\n" into "\r\n"
PROMPTS = {
    # What was typed on the key's line before a stop is thrown away, and the
    # prompt that comes again asks for the key anew.
    "hidden key": Prompt(ENCRYPT_TYPED_KEY, SENDER_PROMPT, ALICE_KEY + b"\n", b"hi", b"5dab\n",
                         b"Invalid sender private key: ", (ALICE_KEY + b"\x04\x04", b"hi"),
                         (b"\x04", None), (b"5dab", ALICE_KEY + b"\n", b""), b"ls\n", False),
    "keygen's block": Prompt(ENCRYPT_TYPED_KEY, SENDER_PROMPT, KEYGEN_ALICE, b"hi",
                             KEYGEN_ALICE.replace(b"Private Key: 7", b"Private Key: z"),
                             b"Invalid sender private key: ",
                             (KEYGEN_ALICE[:-1] + b"\x04\x04", b"hi"),
                             (b"Generated KeyPair:\n\x04", None),
                             (KEYGEN_ALICE[:26], KEYGEN_ALICE, b""), b"ls\n", False),
    # The lines read before a stop are kept, and the one being typed is
    # thrown away, as Ctrl-Z does; nothing is shown again. A message is a
    # secret too: nothing typed after it is left for the shell.
    "typed message": Prompt(["encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub", BOB_PUB,
                             "-msg", "-"], MESSAGE_PROMPT, b"typed\n\x04", b"typed\n", b"\x04",
                            b"Error reading standard input: no message to seal",
                            (b"typed\x04\x04", b"typed"), (b"typed\n\x04", b"typed\n"),
                            (b"typed\npart", b"\x04", b""), b"ls\n", False),
    # The sealed text's reader takes a read at a time: what is typed after
    # Ctrl-D in the same read is dropped, never left for the shell, and what
    # is typed once the text is read is the shell's. What it kept at a stop
    # is shown again, a control as '?'.
    "sealed text": Prompt(["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB,
                           "-ciphertext", "-"], SEALED_PROMPT, TYPED_SEALED + b"\x04", b"y" * 40,
                          b"zz\x04", b"Invalid ciphertext hex: ",
                          (TYPED_SEALED + b"\x04", b"y" * 40),
                          (TYPED_SEALED + b"\n\x04", b"y" * 40),
                          (TYPED_SEALED[:40] + b"\x1b", b"\x7f" + TYPED_SEALED[40:] + b"\x04",
                           TYPED_SEALED[:40] + b"?"), b"", True),
    # A sealed text typed over lines, more of it kept at a stop than the
    # reader writes again in one piece: each line break is shown again as
    # one, and the line being typed goes on after it.
    "sealed text over lines": Prompt(
        ["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB, "-ciphertext", "-"],
        SEALED_PROMPT, b"\n".join(SEALED_LINES) + b"\n\x04", b"y" * 200, None, None, None, None,
        (b"\n".join(SEALED_LINES[:4]) + b"\n\n" + SEALED_LINES[4][:20] + b"\x1b",
         b"\x7f" + SEALED_LINES[4][20:] + b"\n" + b"\n".join(SEALED_LINES[5:]) + b"\n\x04",
         LINE_BREAK.join(SEALED_LINES[:4]) + LINE_BREAK * 2 + SEALED_LINES[4][:20] + b"?"),
        b"", True),
}


def opened(prompt, out, message):
    plaintext = out if prompt.args[0] == "decrypt" else opened_by_bob(out)
    return plaintext == b"Plaintext: " + message + b"\n"


def dispositions_file():
    fd, path = tempfile.mkstemp(prefix="quorvaline-dispositions-")
    os.close(fd)
    os.unlink(path)
    return path


def run_row(row):
    """Runs one row; gives its failures."""
    prompt_name, way, how = row
    p = PROMPTS[prompt_name]
    name = f"{prompt_name}, {way}"
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(f"{name}: {what}")

    path = dispositions_file()
    environment = dict(os.environ, QUORVALINE_DISPOSITIONS=path)
    limit = None
    if how[0] == "throw":
        environment["QUORVALINE_SIGNAL_AT"] = "1 0"
    if how[0] == "late":
        environment["QUORVALINE_SIGNAL_AT"] = f"{READ_ENDED_STEP} {int(signal.SIGSTOP)}"
    if how[0] == "memory" and p.prompt == MESSAGE_PROMPT:
        limit = ADDRESS_SPACE
    job = Job(TEST_BUILD, p.args, environment, address_space=limit,
              closed_output=how[0] == "closed output")
    try:
        result = p.result if how[0] in ("success", "stop", "stops", "bg", "typed", "late") else None
        ahead_left = p.left_of(p.ahead)
        prompts_wanted = 1
        if how[0] != "throw":
            job.wait_for(p.prompt)
        if how[0] in ("success", "closed output"):
            job.type(p.good + p.ahead)
        elif how[0] == "typed":
            job.type(how[1])
        elif how[0] == "late":
            job.type(p.good)
            expect(job.stopped()[0], "did not stop as the read ended")
            job.type(TYPED_AS_READ_ENDS)
            job.wait_for(TYPED_AS_READ_ENDS.replace(b"\n", b"\r\n"))
            job.fg()
            ahead_left = p.left_of(TYPED_AS_READ_ENDS)
        elif how[0] == "refused":
            job.type(p.bad + p.ahead)
        elif how[0] == "signal":
            _, number, typed = how
            job.type(p.good[:4])
            time.sleep(0.05)
            if typed:
                job.type(typed)
            else:
                os.kill(job.pid, number)
            result = -number
        elif how[0] in ("stop", "stops", "bg"):
            stops = 2 if how[0] == "stops" else 1
            job.type(p.before_stop)
            time.sleep(0.05)
            for _ in range(stops):
                if how[1] is None:
                    job.type(b"\x1a")
                else:
                    os.kill(job.pid, how[1])
                stopped, put_back, left = job.stopped()
                expect(stopped, "did not stop")
                # SIGSTOP cannot be caught: what was typed on the line before
                # it is there for the shell, and the terminal stays switched.
                uncaught = how[1] == signal.SIGSTOP
                expect(put_back or uncaught, "the terminal was not put back at the stop")
                expect(left == b"" or uncaught and p.before_stop.endswith(left),
                       f"{left!r} was left for the shell at the stop")
                if how[0] == "bg":
                    job.bg()
                    expect(job.stopped()[0], "did not stop again in the background")
                job.fg()
                if p.prompt != MESSAGE_PROMPT:
                    job.wait_for(p.prompt + p.shown_again)
                    prompts_wanted += 1
                else:
                    time.sleep(0.1)
            job.type(p.after_stop + p.ahead)
        elif how[0] in ("eof mid-line", "eof after a line"):
            typed, result = p.eof_mid if how[0] == "eof mid-line" else p.eof_after
            job.type(typed + p.ahead)
        elif how[0] == "memory" and p.prompt == SEALED_PROMPT:  # limited at the prompt
            resource.prlimit(job.pid, resource.RLIMIT_AS, (address_space(job.pid, "VmSize"),) * 2)
            job.paste(b"ab" * (4 << 20))
        status, out, err = job.finish()
        status_wanted = 0 if isinstance(result, bytes) else 1 if result is None else result
        expect(status == status_wanted, f"status {status}, {err!r}")
        if status_wanted == 0:
            expect(opened(p, out, result), f"the result {out[:80]!r}")
            expect(err == b"", f"standard error {err!r}")
            expect(job.unread == ahead_left,
                   f"{job.unread!r} left for the shell, not {ahead_left!r}")
        elif how[0] != "memory":  # the paste goes on until the job has ended
            expect(job.unread == b"", f"{job.unread[:80]!r} was left for the shell")
            expect(out == b"", f"standard output {out[:80]!r}")
        if how[0] == "refused":
            expect(err.startswith(p.refused), f"standard error {err!r}")
        if how[0] == "closed output":
            expect(err.startswith(b"Error writing output: "), f"standard error {err!r}")
        if how[0] in ("throw", "memory"):
            expect(err == OUT_OF_MEMORY, f"standard error {err!r}")
        expect(job.after == job.before, "the terminal's mode was not put back")
        if how[0] != "signal":
            try:
                with open(path) as f:
                    left = f.read()
            except OSError:
                left = None
            expect(left == DISPOSITIONS, f"dispositions at exit {left!r}, not {DISPOSITIONS!r}")
        if how[0] != "throw":
            expect(job.shown.count(p.prompt) == prompts_wanted,
                   f"{prompts_wanted} prompts wanted, the terminal showed {job.shown[-300:]!r}")
        if p.shown_again and how[0] in ("stop", "stops", "bg") and p.prompt == SEALED_PROMPT:
            expect(job.shown.count(p.prompt + p.shown_again) == prompts_wanted,
                   f"what was kept was not shown again: {job.shown[:300]!r}")
        expect(ALICE_PRIV.encode()[:8] not in job.shown, "the key was shown")
        if how[0] == "typed":
            expect(p.prompt + how[2] in job.shown, f"not shown as {how[2]!r}: {job.shown!r}")
            expect(b"\x1b" not in job.shown, "a control reached the terminal")
        if p.prompt == SEALED_PROMPT and status == 0:
            expect(job.shown.endswith(b"\r\n") and not job.shown.endswith(b"\r\n\r\n"),
                   f"the line was not ended once: {job.shown[-20:]!r}")
    except AssertionError as error:
        failures.append(f"{name}: {error}")
        try:
            os.kill(job.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    finally:
        if os.path.exists(path):
            os.unlink(path)
    return failures


# Editing at the sealed text's prompt, each key with blanks, tabs and line
# starts: what is typed, and how the terminal shows it from the prompt on.
A, B = TYPED_SEALED[:40], TYPED_SEALED[40:] + b"\x04"
ERASED = b"\b \b"
EDITS = [
    ("erase at a line's start", A + b"\n\x7f\x7f" + B, A + LINE_BREAK + B[:8]),
    ("erase of a tab and a byte", A + b"z\t\x7f\x7f" + B, A + b"z " + ERASED * 2 + B[:8]),
    ("word erase of blanks and tabs after a word", A + b" zz \t \x17" + B,
     A + b" zz   " + ERASED * 5 + B[:8]),
    ("word erase up to a tab", A + b"\tzz\x17" + B, A + b" zz" + ERASED * 2 + B[:8]),
    ("word erase at a line's start", A + b"\n\x17" + B, A + LINE_BREAK + B[:8]),
    ("kill of blanks, tabs and bytes", b"z \tz\x15" + TYPED_SEALED + b"\x04",
     b"z  z" + ERASED * 4 + A),
    ("kill at a line's start", A + b"\n\x15" + B, A + LINE_BREAK + B[:8]),
    ("kill of the second line alone", A + b"\nzz\x15" + B,
     A + LINE_BREAK + b"zz" + ERASED * 2 + B[:8]),
    ("bytes after Ctrl-D in the same read", TYPED_SEALED + b"\x04zz\n", TYPED_SEALED + LINE_BREAK),
    ("a control shown in one column", b"\x1b[\x7f\x7f" + TYPED_SEALED + b"\x04",
     b"?[" + ERASED * 2 + A),
]


def signal_name(number):
    known = number in signal.Signals._value2member_map_
    return signal.Signals(number).name if known else str(number)


# Every catchable signal whose default action ends the process, the
# synchronous and real-time ones too.
ENDING = [signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM, signal.SIGALRM,
          signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM,
          signal.SIGPROF, signal.SIGABRT, signal.SIGBUS, signal.SIGSEGV, signal.SIGILL,
          signal.SIGFPE, signal.SIGTRAP, signal.SIGSYS, signal.SIGIO, signal.SIGPWR,
          signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]
# A cross build runs the program under qemu-user, which keeps the host's first
# real-time signal for itself and does not pass it on.
if EMULATED:
    ENDING.remove(signal.SIGRTMIN)
WAYS = [("success", ("success",)), ("refused", ("refused",)),
        ("the result cannot be written", ("closed output",)),
        ("Ctrl-C", ("signal", signal.SIGINT, b"\x03")),
        ("Ctrl-\\", ("signal", signal.SIGQUIT, b"\x1c"))]
WAYS += [(f"kill -{signal_name(n)}", ("signal", n, None)) for n in ENDING]
WAYS += [("Ctrl-Z and fg", ("stop", None))]
WAYS += [(f"kill -{n.name} and fg", ("stop", n))
         for n in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGSTOP)]
WAYS += [("Ctrl-Z twice", ("stops", None)), ("Ctrl-Z, bg, fg", ("bg", None)),
         ("Ctrl-D in the middle of a line", ("eof mid-line",)),
         ("Ctrl-D after a line", ("eof after a line",)),
         ("an exception", ("throw",)), ("out of memory", ("memory",)),
         ("typing as the read ends", ("late",))]
WAYS += [(name, ("typed", typed, shown)) for name, typed, shown in EDITS]


def address_space(pid, field):
    """The address space of `pid` as `field` of its status gives it, with
    6 MiB more: too little for a long paste, or for the room a typed message
    is read into."""
    with open(f"/proc/{pid}/status") as status:
        size = next(int(line.split()[1]) * 1024 for line in status if line.startswith(field + ":"))
    return size + (6 << 20)


def address_space_at_prompt():
    """A limit for a job from its start: the most address space the program
    has taken by the time it waits at a prompt, with 6 MiB more."""
    job = Job(TEST_BUILD, PROMPTS["sealed text"].args)
    job.wait_for(SEALED_PROMPT)
    limit = address_space(job.pid, "VmPeak")
    os.kill(job.pid, signal.SIGKILL)
    job.finish()
    return limit


def dispositions_without_prompt():
    """The signal dispositions at exit of a run that prompts for nothing:
    SIGPIPE ignored, and the sanitizers' own handlers in their build."""
    path = dispositions_file()
    subprocess.run([TEST_BUILD, "keygen"], capture_output=True, check=True,
                   env=dict(os.environ, QUORVALINE_DISPOSITIONS=path))
    with open(path) as f:
        left = f.read()
    os.unlink(path)
    return left


def wanted(prompt_name, how):
    if prompt_name == "sealed text over lines":  # the other ways as for one line
        return how[0] in ("stop", "stops", "bg")
    if how[0] == "throw":
        return PROMPTS[prompt_name].prompt == SENDER_PROMPT
    if how[0] == "typed":  # the terminal's own editing at the other prompts
        return PROMPTS[prompt_name].prompt == SEALED_PROMPT
    # Under qemu-user the emulator maps the guest's memory its own way (for a
    # 32-bit guest it reserves the whole address space at its start), so a
    # limit on the address space does not reliably make the program's own
    # allocations fail: the native runs, i386 among them, take these rows.
    if how[0] == "memory":
        return not SANITIZED and not EMULATED and PROMPTS[prompt_name].prompt in (SEALED_PROMPT,
                                                                                  MESSAGE_PROMPT)
    return True


ADDRESS_SPACE = None if SANITIZED or EMULATED else address_space_at_prompt()
DISPOSITIONS = dispositions_without_prompt()
checks.expect(f"ignored {int(signal.SIGPIPE)}\n" in DISPOSITIONS, f"dispositions {DISPOSITIONS!r}")
ROWS = [(prompt_name, way, how) for prompt_name in PROMPTS for way, how in WAYS
        if wanted(prompt_name, how)]


def run_table():
    """Runs ROWS in processes of their own (forked before any thread), so
    that the rows' waits overlap."""
    with multiprocessing.get_context("fork").Pool(ROW_JOBS) as pool:
        for failures in pool.imap_unordered(run_row, ROWS):
            for failure in failures:
                expect(False, failure)


run_table()

# A private key typed, and keygen's whole output pasted: the prompt is on the
# terminal, not on standard error; typing is hidden; the terminal is put back.
for name, typed in [("a typed key", ALICE_PRIV.encode() + b"\n"),
                    ("keygen's output pasted", KEYGEN_ALICE),
                    ("keygen's output with CR LF", KEYGEN_ALICE.replace(b"\n", b"\r\n")),
                    ("keygen's lines with trailing blanks", KEYGEN_ALICE.replace(b"\n", b" \t\n"))]:
    run = TerminalRun(PROGRAM, ENCRYPT_TYPED_KEY)
    waiting = run.wait_for(SENDER_PROMPT)
    run.type(typed)
    status, out, err = run.finish()
    expect(status == 0 and out.startswith(b"Ciphertext: "), f"{name}: status {status}, {err!r}")
    expect(opened_by_bob(out) == b"Plaintext: hi\n", f"{name}: sealed {out!r}")
    expect(err == b"", f"{name}: standard error {err!r}")
    expect(run.shown == SENDER_PROMPT + b"\r\n", f"{name}: the terminal showed {run.shown!r}")
    expect(echo_is_on(run.before) and not echo_is_on(waiting), f"{name}: echo was not off")
    expect(run.after == run.before, f"{name}: the terminal was not put back")

# A command that fails after a prompt throws away what was typed and not
# read, so that a pasted key file's other lines never reach the shell.
for name, args, typed in [
        ("a wrong key pasted", decrypt_typed_key(sealed(PROGRAM, "x")),
         KEYGEN_ALICE + b"echo not for the shell\n"),
        ("a key line pasted with more", decrypt_typed_key(sealed(PROGRAM, "x")),
         b"Private Key: " + BOB_PRIV.encode() + b"\nPublic Key:  " + BOB_PUB.encode() + b"\n")]:
    run = TerminalRun(PROGRAM, args)
    run.wait_for(RECIPIENT_PROMPT)
    run.type(typed)
    status, out, err = run.finish()
    expect(status == 1 and out == b"", f"{name}: status {status}, {out!r}")
    expect(run.unread == b"", f"{name}: {run.unread!r} was left for the shell")
    expect(ALICE_PRIV.encode()[:8] not in err and BOB_PRIV.encode()[:8] not in err,
           f"{name}: the error line showed the key: {err!r}")

# keygen's lines pasted at the prompt are held to what keygen writes, as a key
# file on standard input is: a public key that is not the private key's own
# is a damaged file, and nothing is sealed with its key.
run = TerminalRun(PROGRAM, ENCRYPT_TYPED_KEY)
run.wait_for(SENDER_PROMPT)
run.type(KEYGEN_ALICE.replace(ALICE_PUB.encode(), BOB_PUB.encode()))
status, out, err = run.finish()
expect(status == 1 and out == b"", f"keygen's lines with another public key: status {status}, {out!r}")
expect(b"is not its private key's own" in err and ALICE_PRIV.encode()[:8] not in err,
       f"keygen's lines with another public key: {err!r}")

# A command that will fail asks for no secret: the values on the command line
# are checked first.
for args, line in [
        (["encrypt", "-sender-priv", "-", "-recipient-pub", "12345", "-msg", "-"],
         b"Invalid recipient public key: odd number of hex digits (5)\n"),
        (["decrypt", "-recipient-priv", "-", "-sender-pub", "zz", "-ciphertext", "-"],
         b"Invalid sender public key: invalid hex character 'z' at position 1\n"),
        (decrypt_typed_key("00zz"),
         b"Invalid ciphertext hex: invalid hex character 'z' at position 3\n")]:
    run = TerminalRun(PROGRAM, args, typed_ahead=b"ls\n")
    status, out, err = run.finish()
    expect(status == 1 and err == line, f"{args}: {status} {err!r}")
    expect(run.shown == b"ls\r\n", f"{args}: prompted although it fails: {run.shown!r}")
    expect(run.unread == b"ls\n", f"{args}: what was typed ahead was thrown away: {run.unread!r}")

# Standard input a terminal that is not the controlling one: the prompt goes
# to standard error, and typing is hidden all the same. Ctrl-D or a line
# break alone gives an empty key.
for typed, status_wanted in [(ALICE_PRIV.encode() + b"\n", 0), (b"\x04", 1), (b"\n", 1)]:
    run = TerminalRun(PROGRAM, ENCRYPT_TYPED_KEY, controlling=typed == b"\n")
    source = None if typed == b"\n" else run.child.stderr.fileno()
    waiting = run.wait_for(SENDER_PROMPT, source=source)
    run.type(typed)
    status, out, err = run.finish()
    expect(status == status_wanted, f"{typed!r} at the prompt: status {status}, {err!r}")
    expect(not echo_is_on(waiting) and run.after == run.before, f"{typed!r}: the terminal")
    if status_wanted:
        expect(err.endswith(b"Invalid sender private key: private key must be 64 hexadecimal "
                            b"digits (32 bytes), got 0\n"), f"{typed!r} at the prompt: {err!r}")

# Ctrl-C while the key is asked for.
run = TerminalRun(PROGRAM, decrypt_typed_key("00"))
waiting = run.wait_for(RECIPIENT_PROMPT)
run.type(b"5dab\x03")
status, out, err = run.finish()
expect(status == -signal.SIGINT, f"Ctrl-C: status {status}")
expect(not echo_is_on(waiting), "echo was not off before Ctrl-C")
expect(run.after == run.before, "the terminal was not put back after Ctrl-C")

# A signal that ends the process throws away what was typed and not read.
run = TerminalRun(PROGRAM, decrypt_typed_key("00"))
run.wait_for(RECIPIENT_PROMPT)
run.type(b"5dab087e")
time.sleep(0.1)
run.child.send_signal(signal.SIGTERM)
status, out, err = run.finish()
expect(status == -signal.SIGTERM and run.unread == b"", f"SIGTERM: {status}, left {run.unread!r}")

# Every ending signal at the prompt of the program as its session's only
# process: the terminal is put back and the process ends by that signal.
for number in ENDING:
    name = signal_name(number)
    run = TerminalRun(PROGRAM, decrypt_typed_key("00"))
    waiting = run.wait_for(RECIPIENT_PROMPT)
    run.child.send_signal(number)
    status, out, err = run.finish()
    expect(status == -number, f"{name} at the prompt: status {status}")
    expect(not echo_is_on(waiting), f"{name}: echo was not off at the prompt")
    expect(run.after == run.before, f"{name}: the terminal was not put back")

# A signal ignored from the start (nohup) stays ignored at the prompt, and a
# closed pipe's SIGPIPE, which the program ignores, leaves the prompt too; a
# SIGCONT with no stop before it writes no second prompt.
# Signals whose default is to do nothing (a window resized, a child ended)
# leave the terminal as the prompt set it.
for number, ignored in [(signal.SIGHUP, (signal.SIGHUP,)), (signal.SIGPIPE, ()),
                        (signal.SIGCONT, ()), (signal.SIGWINCH, ()), (signal.SIGCHLD, ()),
                        (signal.SIGURG, ())]:
    run = TerminalRun(PROGRAM, ENCRYPT_TYPED_KEY, ignored=ignored)
    run.wait_for(SENDER_PROMPT)
    run.child.send_signal(number)
    time.sleep(0.1)
    time.sleep(0.05)
    waiting = termios.tcgetattr(run.slave)
    expect(not echo_is_on(waiting), f"{number.name}: echo came on at the prompt")
    run.type(ALICE_PRIV.encode() + b"\n")
    status, out, err = run.finish()
    expect(status == 0 and out.startswith(b"Ciphertext: "),
           f"{number.name} ended the prompt: status {status}, {err!r}")
    expect(run.shown == SENDER_PROMPT + b"\r\n", f"{number.name}: the terminal showed {run.shown!r}")


def stop_and_continue(name, stop, prompt_again, change_while_stopped=False):
    """At the hidden prompt of a foreground job: `stop` stops it; it is
    continued, and the key typed afterwards must not be shown."""
    master, slave, program, err_fd, report_fd, before = start_foreground_job(
        PROGRAM, ENCRYPT_TYPED_KEY)
    shown = read_until(master, SENDER_PROMPT)
    time.sleep(0.05)
    expect(not echo_is_on(termios.tcgetattr(slave)), f"{name}: echo was not off at the prompt")
    stop(master, program)
    stopped = read_until(report_fd, b"\n")
    expect(stopped == b"stopped\n", f"{name}: the program did not stop: {stopped!r}")
    at_stop = termios.tcgetattr(slave)
    if prompt_again:
        expect(at_stop == before, f"{name}: the terminal was not put back at the stop")
    if change_while_stopped:  # as a shell does while its job is stopped
        termios.tcsetattr(slave, termios.TCSANOW, before)
    os.kill(program, signal.SIGCONT)
    time.sleep(0.2)
    shown += drain(master)
    prompts = 2 if prompt_again or change_while_stopped else 1
    expect(shown.count(SENDER_PROMPT) == prompts,
           f"{name}: after continuing, the terminal showed {shown!r}")
    expect(not echo_is_on(termios.tcgetattr(slave)), f"{name}: echo was not off after continuing")
    os.write(master, ALICE_PRIV.encode() + b"\n")
    ended = read_until(report_fd, b"\n")
    expect(ended == b"ended 0\n", f"{name}: the program {ended!r} after the key was typed")
    shown = drain(master)
    expect(ALICE_PRIV.encode() not in shown, f"{name}: the key typed after continuing was shown")
    expect(termios.tcgetattr(slave) == before, f"{name}: the terminal was not put back at the end")
    expect(drain(err_fd) == b"", f"{name}: the prompt went to standard error")
    for fd in (master, slave, err_fd, report_fd):
        os.close(fd)


# A signal that stops the process at the hidden prompt puts the terminal back
# first; when it continues, typing is hidden and the prompt comes again. A
# SIGSTOP cannot be caught: after it, the prompt comes again only when the
# terminal was changed meanwhile.
stop_and_continue("Ctrl-Z", lambda master, pid: os.write(master, b"\x1a"), True)
for number in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
    stop_and_continue(number.name, lambda master, pid, n=number: os.kill(pid, n), True)
stop_and_continue("SIGSTOP", lambda master, pid: os.kill(pid, signal.SIGSTOP), False)
stop_and_continue("SIGSTOP, the terminal changed", lambda master, pid: os.kill(pid, signal.SIGSTOP),
                  False, change_while_stopped=True)

# Once the hidden line has been read, the handlers are gone: a stop while the
# message is typed is the default one, and writes no key prompt again.
master, slave, program, err_fd, report_fd, before = start_foreground_job(
    PROGRAM, ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "-"])
read_until(master, SENDER_PROMPT)
time.sleep(0.05)
os.write(master, ALICE_PRIV.encode() + b"\n")
read_until(master, MESSAGE_PROMPT)
time.sleep(0.05)
os.kill(program, signal.SIGTSTP)
expect(read_until(report_fd, b"\n") == b"stopped\n", "a stop at the message prompt did not stop")
expect(termios.tcgetattr(slave) == before, "the terminal was changed at the message prompt")
os.kill(program, signal.SIGCONT)
time.sleep(0.2)
expect(SENDER_PROMPT not in drain(master), "the key prompt came again after the key was read")
os.write(master, b"typed\n\x04")
expect(read_until(report_fd, b"\n") == b"ended 0\n", "the message after a stop was not sealed")
for fd in (master, slave, err_fd, report_fd):
    os.close(fd)


# A job in the background writes no message prompt on the terminal, and
# stops when it reads it.
master, slave, program, err_fd, report_fd, before = start_foreground_job(
    PROGRAM, ["encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub", BOB_PUB, "-msg", "-"],
    foreground=False)
expect(read_until(report_fd, b"\n") == b"stopped\n", "a background job read its message")
expect(drain(master) == b"", "a background job wrote its message prompt on the terminal")
os.kill(program, signal.SIGKILL)
for fd in (master, slave, err_fd, report_fd):
    os.close(fd)

# A job in the background that cannot be stopped to wait for the foreground
# (SIGTTOU ignored) asks for nothing and changes nothing: it fails.
for args in (ENCRYPT_TYPED_KEY, ["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB,
                                 "-ciphertext", "-"]):
    master, slave, program, err_fd, report_fd, before = start_foreground_job(
        PROGRAM, args, foreground=False)
    ended = read_until(report_fd, b"\n")
    expect(ended == b"ended 1\n", f"{args[0]} in the background: {ended!r}")
    err = drain(err_fd)
    expect(err == b"Error reading standard input: the terminal is another job's: run the command "
           b"in the foreground\n", f"{args[0]} in the background: {err!r}")
    expect(drain(master) == b"", f"{args[0]} in the background wrote on the terminal")
    expect(termios.tcgetattr(slave) == before, f"{args[0]} in the background changed the terminal")
    for fd in (master, slave, err_fd, report_fd):
        os.close(fd)


def in_shell(commands):
    """Runs `commands` (each a callable taking the master side and the
    shell) in an interactive bash on a terminal, then exits the shell."""
    master, shell = shell_on_terminal()
    read_until(master, b"shell> ")
    for command in commands:
        command(master, shell)
    os.write(master, b"exit\n")
    shell.wait(timeout=10)
    os.close(master)


def typing_after_fg(name, start, stop):
    """Starts the program in bash, stops or backgrounds it, brings it back
    with fg, and types a key with two wrong digits erased first."""
    def run(master, shell):
        os.write(master, start)
        before_fg = read_until(master, b"shell> " if stop is None else SENDER_PROMPT)
        if stop is not None:
            time.sleep(0.05)
            stop(master, shell)
            before_fg = read_until(master, b"shell> ")
        else:  # a person types fg once the job has stopped to wait
            expect(wait_until_stopped(children_of(shell.pid)),
                   f"{name}: the job in the background did not stop")
            before_fg += drain(master)
            expect(SENDER_PROMPT not in before_fg,
                   f"{name}: the job in the background showed its prompt: {before_fg!r}")
        os.write(master, b"fg\n")
        again = read_until(master, SENDER_PROMPT)
        expect(SENDER_PROMPT in again, f"{name}: fg did not bring the prompt: {again!r}")
        time.sleep(0.05)
        os.write(master, b"zz\x7f\x7f" + ALICE_PRIV.encode() + b"\n")
        shown = read_until(master, b"shell> ")
        expect(b"Ciphertext: " in shown, f"{name}: after fg: {shown!r}")
        expect(ALICE_PRIV.encode()[:16] not in shown, f"{name}: the key typed after fg was shown")
    return run


command = f"{PROGRAM} encrypt -sender-priv - -recipient-pub {BOB_PUB} -msg hi".encode()
in_shell([typing_after_fg("Ctrl-Z and fg", command + b"\n",
                          lambda master, shell: os.write(master, b"\x1a"))])
in_shell([typing_after_fg("kill -STOP and fg", command + b"\n",
                          lambda master, shell: [os.kill(pid, signal.SIGSTOP)
                                                 for pid in children_of(shell.pid)])])
in_shell([typing_after_fg("started with & and fg", command + b" &\n", None)])

# A message typed at a terminal: a prompt, echo on, to the end of input; after
# a hidden key when both come from the terminal; the line it ends on is ended
# before the result.
for key, steps, message, shown in [
        (ALICE_PRIV, [(MESSAGE_PROMPT, b"typed\nmessage\n\x04")], b"typed\nmessage\n",
         MESSAGE_PROMPT + b"typed\r\nmessage\r\n"),
        ("-", [(SENDER_PROMPT, ALICE_PRIV.encode() + b"\n"),
               (MESSAGE_PROMPT, b"typed\nmessage\n\x04")], b"typed\nmessage\n",
         SENDER_PROMPT + b"\r\n" + MESSAGE_PROMPT + b"typed\r\nmessage\r\n"),
        (ALICE_PRIV, [(MESSAGE_PROMPT, b"no line break\x04\x04")], b"no line break",
         MESSAGE_PROMPT + b"no line break\r\n"),
        (ALICE_PRIV, [(MESSAGE_PROMPT, b"\n\x04")], b"\n", MESSAGE_PROMPT + b"\r\n"),
        (ALICE_PRIV, [(MESSAGE_PROMPT, b"x\x04\x04")], b"x", MESSAGE_PROMPT + b"x\r\n")]:
    run = TerminalRun(PROGRAM, ["encrypt", "-sender-priv", key, "-recipient-pub", BOB_PUB, "-msg", "-"])
    for wanted, typed in steps:
        waiting = run.wait_for(wanted)
        run.type(typed)
    status, out, err = run.finish()
    expect(status == 0 and out.startswith(b"Ciphertext: "), f"a typed message: {status} {err!r}")
    expect(err == b"", f"a typed message: standard error {err!r}")
    expect(echo_is_on(waiting), "echo was off while the message was typed")
    expect(run.shown == shown, f"a typed message: the terminal showed {run.shown!r}")
    expect(ALICE_PRIV.encode() not in run.shown, "the typed key was shown")
    expect(run.after == run.before, "the terminal was not put back after a typed message")
    opened = opened_by_bob(out)
    expect(opened == b"Plaintext: " + message + b"\n", f"a typed message opened to {opened!r}")

# Ctrl-D alone at the message prompt: the error comes on a line of its own.
run = TerminalRun(PROGRAM, ["encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub", BOB_PUB,
                            "-msg", "-"])
run.wait_for(MESSAGE_PROMPT)
run.type(b"\x04")
status, out, err = run.finish()
expect(status == 1 and err == b"Error reading standard input: no message to seal: standard input "
       b"is empty\n", f"an empty typed message: {status} {err!r}")
expect(run.shown == MESSAGE_PROMPT + b"\r\n", f"an empty typed message: {run.shown!r}")

# A sealed text pasted at the terminal, whatever its length, on one line past
# the terminal's line limit or wrapped over many, with erase and kill.
long_text = sealed(PROGRAM, "x" * 3000)
wrapped = "\n".join(long_text[i:i + 64] for i in range(0, len(long_text), 64))
for name, key_typed, typed in [
        ("one long line", True, b"Ciphertext: " + long_text.encode() + b"\n\x04"),
        ("wrapped lines", True, wrapped.encode() + b"\n\x7f\x7f\n\x04"),
        ("erase and kill", False, b"junk\x15" + long_text[:-1].encode() + b"zz\x7f\x7f" +
         long_text[-1:].encode() + b"\x04"),
        ("word erase", False, b"one two\x17\x17" + long_text.encode() + b"\n\x04"),
        ("a control pasted", False,
         b"\x1b[2J\x1f~" + b"\x7f" * 7 + long_text.encode() + b"\n\x04"),
        ("Ctrl-D on its own", False, long_text.encode() + b"\n")]:
    args = ["decrypt", "-recipient-priv", "-" if key_typed else BOB_PRIV, "-sender-pub",
            ALICE_PUB, "-ciphertext", "-"]
    run = TerminalRun(PROGRAM, args)
    if key_typed:
        run.wait_for(RECIPIENT_PROMPT)
        run.type(BOB_PRIV.encode() + b"\n")
    waiting = run.wait_for(SEALED_PROMPT)
    run.type(typed)
    if name == "Ctrl-D on its own":
        time.sleep(0.2)
        run.type(b"\x04")
    status, out, err = run.finish()
    expect(status == 0 and out == b"Plaintext: " + b"x" * 3000 + b"\n",
           f"a sealed text, {name}: {status} {err!r}")
    expect(long_text[:60].encode() in run.shown, f"a sealed text, {name}: not shown as typed")
    # Printable ASCII is shown as typed; any other byte as one '?', so that
    # a pasted escape sequence cannot drive the terminal.
    expect(b"\x1b" not in run.shown, f"a sealed text, {name}: a control reached the terminal")
    if name == "word erase":
        expect(b"one two\b \b" in run.shown, f"a sealed text, {name}: {run.shown[:60]!r}")
    if name == "a control pasted":
        expect(b"?[2J?~\b \b" in run.shown, f"a sealed text, {name}: {run.shown[:60]!r}")
    # The text's line is ended once, when Ctrl-D did not come at a line's start.
    expect(run.shown.endswith(b"\r\n") and not run.shown.endswith(b"\r\n\r\n"),
           f"a sealed text, {name}: it ended {run.shown[-20:]!r}")
    expect(run.after == run.before, f"a sealed text, {name}: the terminal was not put back")
    expect(BOB_PRIV.encode() not in run.shown, f"a sealed text, {name}: the key was shown")

checks.finish(f"{len(ROWS)} rows of prompts and ways out, prompts, pasted keys and sealed texts, "
              f"{len(ENDING)} ending and 5 stopping signals, job control in bash and typed "
              f"messages passed")
