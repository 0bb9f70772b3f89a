"""Signals at every step of reading a hidden key: a build of the program
sends itself SIGTSTP, SIGINT or SIGCONT just after the handlers go in, the
terminal is switched, the read ends, the terminal is put back, and the
handlers are put back. Whatever the step, the terminal ends as it was, the
process stops or ends as the signal says, typing is hidden whenever a key is
typed, and no prompt is written once the key has been read.

usage: signal_points_test.py PROGRAM
"""
import os
import signal
import sys
import termios
import time

from terminal_harness import (ALICE_PRIV, BOB_PUB, Checks, drain, echo_is_on, read_until,
                              start_foreground_job)

PROGRAM = sys.argv[1]
PROMPT = b"Sender's private key: "
STEPS = ["handlers installed", "terminal switched", "read ended", "terminal restored",
         "handlers restored"]
BEFORE_READ = 2  # the steps before this one come before the key is read
checks = Checks("signal points")
expect = checks.expect


def type_key(master, slave, name):
    expect(not echo_is_on(termios.tcgetattr(slave)), f"{name}: echo was on as the key was typed")
    os.write(master, ALICE_PRIV.encode() + b"\n")


for step, step_name in enumerate(STEPS):
    for number in (signal.SIGTSTP, signal.SIGINT, signal.SIGCONT):
        name = f"{number.name} at '{step_name}'"
        environment = dict(os.environ, QUORVALINE_SIGNAL_AT=f"{step} {int(number)}")
        master, slave, program, err_fd, report_fd, before = start_foreground_job(
            PROGRAM, ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"],
            environment)
        shown = read_until(master, PROMPT)
        time.sleep(0.05)
        if number == signal.SIGCONT or step >= BEFORE_READ:
            type_key(master, slave, name)
        report = read_until(report_fd, b"\n")
        if number == signal.SIGINT:
            expect(report == f"ended {-signal.SIGINT}\n".encode(), f"{name}: {report!r}")
        elif number == signal.SIGTSTP:
            expect(report == b"stopped\n", f"{name}: did not stop: {report!r}")
            expect(termios.tcgetattr(slave) == before, f"{name}: the terminal was changed at the stop")
            os.kill(program, signal.SIGCONT)
            if step < BEFORE_READ:
                shown += read_until(master, PROMPT)
                time.sleep(0.05)
                type_key(master, slave, name)
            report = read_until(report_fd, b"\n")
            expect(report == b"ended 0\n", f"{name}: after continuing: {report!r}")
        else:
            expect(report == b"ended 0\n", f"{name}: {report!r}")
        shown += drain(master)
        prompts = 2 if number == signal.SIGTSTP and step < BEFORE_READ else 1
        expect(shown.count(PROMPT) == prompts, f"{name}: the terminal showed {shown!r}")
        expect(ALICE_PRIV.encode() not in shown, f"{name}: the key was shown")
        expect(termios.tcgetattr(slave) == before, f"{name}: the terminal was not put back")
        for fd in (master, slave, err_fd, report_fd):
            os.close(fd)

checks.finish(f"SIGTSTP, SIGINT and SIGCONT at each of {len(STEPS)} steps passed")
