#!/usr/bin/env python3
"""A program run on a real terminal, for the page's test to hold the page's screen to: a
pseudo-terminal in its first state (canonical mode, echo, Backspace erasing, Ctrl-C
interrupting), each answer typed once its prompt is shown.

    real_terminal.py PROGRAM < steps.json

steps.json is a list of [prompt, keys, more]: wait until the screen ends with `prompt`
(ignoring white space at the end) and the program waits to read the terminal (Linux's
/proc tells), or, where `prompt` is null, until the program has
written `more` bytes since the last step; then type `keys` at once, as the terminal's
keyboard sends them ("\\r" Enter, "\\x7f" Backspace, "\\x04" Ctrl-D, "\\x03" Ctrl-C).
Prints JSON: the exit status (a negative signal number when killed), where in the output
each step was typed ("marks"), the output up to the last mark ("head", base64), and its
last 4 MiB ("tail") with its whole length.
"""
import base64
import json
import os
import pty
import select
import signal
import sys
import time

TAIL = 4 << 20
WAIT = 20.0


def waits_to_read(pid):
    """Whether the program sleeps in a read of its terminal (or any wait of the kind)."""
    with open(f"/proc/{pid}/stat") as stat, open(f"/proc/{pid}/wchan") as wchan:
        return stat.read().rsplit(")", 1)[1].split()[0] == "S" and wchan.read() == "wait_woken"


def main():
    program = sys.argv[1]
    steps = json.load(sys.stdin)
    # Keys typed before the program starts (a first step with no prompt and no bytes to
    # wait for) are echoed before it writes anything: the program starts once they are.
    start_read, start_write = os.pipe()
    ready_read, ready_write = os.pipe()
    pid, terminal = pty.fork()
    if pid == 0:
        signal.signal(signal.SIGINT, signal.SIG_DFL)  # a Ctrl-C typed first ends it, as the program
        os.close(start_write)
        os.close(ready_read)
        os.close(ready_write)  # the terminal is its own now
        os.read(start_read, 1)
        os.execv(program, [program])
    os.close(start_read)
    os.close(ready_write)
    os.read(ready_read, 1)
    os.close(ready_read)
    output = bytearray()

    def read_more(seconds):
        if not select.select([terminal], [], [], seconds)[0]:
            return False
        try:
            chunk = os.read(terminal, 1 << 16)
        except OSError:  # the program has ended and closed the terminal
            chunk = b""
        output.extend(chunk)
        return bool(chunk)

    typed_first = bool(steps) and steps[0][0] is None and steps[0][2] == 0
    if typed_first:
        os.write(terminal, steps[0][1].encode("latin-1"))
        # The terminal echoes in a moment of its own, not as the keys are written.
        while read_more(0.2):
            pass
    os.close(start_write)

    def asks(prompt):
        """Whether the screen ends with `prompt`, and the program waits for the terminal."""
        shown = output[max(since, len(output) - 4096):].replace(b"\r", b"").rstrip()
        return shown.endswith(prompt.encode("latin-1")) and waits_to_read(pid) and \
            not select.select([terminal], [], [], 0)[0]

    marks = [0] if typed_first else []
    since = 0  # where the output that answers the last keys begins
    for prompt, keys, more in steps[1:] if typed_first else steps:
        deadline = time.monotonic() + WAIT
        while not (asks(prompt) if prompt is not None else len(output) - since >= more):
            if time.monotonic() > deadline:
                sys.exit(f"{program}: {prompt!r} not shown; the screen ends {bytes(output[-200:])!r}")
            read_more(0.02)
        marks.append(len(output))
        os.write(terminal, keys.encode("latin-1"))
        since = len(output)
    while read_more(120.0):
        pass
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    head = output[: marks[-1] if marks else 0]
    json.dump({"status": code, "marks": marks, "head": base64.b64encode(head).decode(),
               "tail": base64.b64encode(output[-TAIL:]).decode(), "length": len(output)},
              sys.stdout)


if __name__ == "__main__":
    main()
