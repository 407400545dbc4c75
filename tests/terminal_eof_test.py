#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Standard input typed at a terminal ends at one Ctrl-D after the last line, for every way the
# command reads it (the digest of -, a list read from the terminal, an entry - of a list), as
# md5sum's does: both programs are given the same keys on a pseudo-terminal of their own and must
# end with the same output (the program's name aside) and the same exit status.
# Usage: terminal_eof_test.py PROGRAM
import atexit
import hashlib
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import termios
import time

program = os.path.realpath(sys.argv[1])
folder = tempfile.mkdtemp()
os.chdir(folder)
atexit.register(shutil.rmtree, folder)
with open("f", "wb") as file:
    file.write(b"contents of f\n")
digest_f = hashlib.md5(b"contents of f\n").hexdigest()
with open("list", "w") as file:
    file.write(hashlib.md5(b"a b\n").hexdigest() + "  -\n")
EOF = b"\x04"

# md5sum's arguments (zorv-md5 gets --sum before them unless they check), what is typed.
rows = [
    ([], b"a b\n" + EOF),
    (["-"], b"a b\n" + EOF),
    (["-", "-"], b"a\n" + EOF + b"b\n" + EOF),  # the end met is cleared for the next -
    (["f", "-"], b"typed\n" + EOF),
    (["-c"], f"{digest_f}  f\n".encode() + EOF),
    (["-c", "-"], f"{digest_f}  f\n{'0' * 32}  f\n".encode() + EOF),
    (["-c", "list"], b"a b\n" + EOF),
]


def on_terminal(command, typed):
    """Output and exit status of the command typed to on a pseudo-terminal, echo off, or None if
    it is still waiting a minute after all was typed."""
    pid, master = pty.fork()
    if pid == 0:
        os.environ["LC_ALL"] = "C"
        os.execv(command[0], [os.path.basename(command[0])] + command[1:])
    attributes = termios.tcgetattr(master)
    attributes[3] &= ~termios.ECHO  # only the programs' own output is compared
    termios.tcsetattr(master, termios.TCSANOW, attributes)
    os.write(master, typed)
    output = b""
    deadline = time.monotonic() + 60  # a guard against a hang, not a measure
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1)
        if not ready:
            continue
        try:
            piece = os.read(master, 4096)
        except OSError:  # the terminal's other side closed: the program ended
            break
        if not piece:
            break
        output += piece
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)
        return None
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return output, os.waitstatus_to_exitcode(status)


failures = []
for arguments, typed in rows:
    checks = any(a in ("-c", "--check") for a in arguments)
    expected = on_terminal(["/usr/bin/md5sum"] + arguments, typed)
    actual = on_terminal([program] + ([] if checks else ["--sum"]) + arguments, typed)
    label = " ".join(arguments) or "(no arguments)"
    if expected is None:
        failures.append(f"md5sum {label}: md5sum itself did not end")
        continue
    expected = (expected[0].replace(b"md5sum: ", b"PROGRAM: "), expected[1])
    if actual is None:
        failures.append(f"{label}: still reading after the end of what was typed")
        continue
    actual = (actual[0].replace(b"zorv-md5: ", b"PROGRAM: "), actual[1])
    if actual != expected:
        failures.append(f"{label}: {actual!r} where md5sum gives {expected!r}")
    else:
        print(f"PASS {label}: {expected!r}")

for failure in failures:
    print("FAIL", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
