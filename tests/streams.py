#!/usr/bin/env python3
"""How the programs use their standard streams, beyond the bytes they write.

    streams.py BINDIR

- Driven step by step through a pipe or a terminal, every prompt is visible before the
  program waits for its answer. On a terminal every line is shown as it ends, and one
  Ctrl-D ends the input for good: no later read asks the terminal again.
- Through a pipe, a number that ends the input is read as itself when the last read began
  inside the number before it.
- Through a pipe, a whole dialogue costs a handful of write calls, not one per line; a
  large output goes out in blocks sized for its destination.
- Output that cannot be written ends the program with a message and status 1; a reader
  that went away ends it quietly, a TCP reader that reset the connection too.
- A pipe that the caller widened stays as wide, and however wide and full it is, the
  program's buffer stays small.
"""
import fcntl
import os
import pty
import select
import signal
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

import model
import programs

# program: the answers typed, each after the text the program shows before waiting for it.
DIALOGUES = {
    "gradepoint": [
        ("theory course :", "4"),
        ("lab course :", "2"),
        ("first theory course grade point :", "4"),
        ("first lab course grade point :", "3.75"),
        ("second theory course grade point :", "3.5"),
        ("second lab course grade point :", "3.25"),
        ("third theory course grade point :", "3"),
        ("fourth theory course grade point", "2.75"),
        ("QUARVEL UNIVERSITY.", None),
    ],
    "arithloop": [
        ("calculator :", "2"),
        ("first number....", "7"),
        ("second number....", "3"),
        ("operator..", "+"),
        ("=10", None),
        ("first number....", "-7"),
        ("second number....", "2"),
        ("operator..", "%"),
        ("=-1", None),
    ],
    "durasplit": [("number of the day...", "400"), ("Congratulation by...", None)],
    "signtest": [("confused number...", "-5"), ("congratulation by", None)],
    "factorlist": [
        ("divisor number", "2"),
        ("limit...", "12"),
        ("Congratulation by...Please enter your limit...", "7"),
        ("Congratulation by...", None),
    ],
    "sqrtloop": [
        ("root finding", "2"),
        ("number...", "2"),
        ("Congratulation byPlease enter your number...", "-4"),
        ("nan", None),
        ("Congratulation by", None),
    ],
    "lettertri": [("targeted number....", "4"), ("reall LOVE", None)],
}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def wait_for(fd, seen, text, seconds=15.0):
    """Reads from fd until `text` has appeared; returns the output so far or None."""
    deadline = time.monotonic() + seconds
    while text.encode() not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # a terminal whose other side has closed
            chunk = b""
        if not chunk:
            return None
        seen += chunk
    return seen


def drive(steps, read_fd, write_fd, process, enter="\n", before_typing=lambda: None):
    seen = b""
    for prompt, answer in steps:
        seen = wait_for(read_fd, seen, prompt)
        if seen is None:
            return f"nothing showed {prompt!r} before the program waited"
        seen = seen[seen.index(prompt.encode()) + len(prompt):]
        if answer is not None:
            before_typing()
            os.write(write_fd, (answer + enter).encode())
    return None if process.wait(timeout=10) == 0 else "exit status not 0"


def raw_mode(fd, seconds=10.0):
    """Waits until the terminal is in raw mode, as wine's console puts it once it is up."""
    deadline = time.monotonic() + seconds
    while termios.tcgetattr(fd)[3] & termios.ICANON and time.monotonic() < deadline:
        time.sleep(0.02)


def through_pipes(binary, steps):
    process = subprocess.Popen(programs.command(binary), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    problem = drive(steps, process.stdout.fileno(), process.stdin.fileno(), process)
    process.kill()
    return problem


def through_terminal(binary, steps):
    controller, terminal = pty.openpty()
    process = subprocess.Popen(programs.command(binary), stdin=terminal, stdout=terminal,
                               close_fds=True)
    os.close(terminal)
    try:
        if programs.WINE:  # wine's console reads keys: Enter is a carriage return
            return drive(steps, controller, controller, process, "\r", lambda: raw_mode(controller))
        return drive(steps, controller, controller, process)
    finally:
        process.kill()
        os.close(controller)


def traced_writes(binary, run):
    """The program's write calls to standard output, as strace lists them, while
    `run(command, env)` runs the command that starts it under strace."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "trace")
        # LeakSanitizer cannot work under a tracer; the sanitizer build runs without it here.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        # qemu makes one system call for each of the program's; wine does not.
        run(["strace", "-e", "trace=write", "-e", "abbrev=all", "-o", log]
            + programs.command(binary), env)
        return [line for line in open(log) if line.startswith("write(1,")]


def terminal_writes(binary, typed):
    """The program's write calls to a terminal, with `typed` typed on it at once."""
    def on_a_terminal(command, env):
        controller, terminal = pty.openpty()
        process = subprocess.Popen(command, stdin=terminal, stdout=terminal, env=env,
                                   close_fds=True)
        os.close(terminal)
        try:
            os.write(controller, typed)
            while wait_for(controller, b"", "never shown", 10.0) is not None:
                pass
            process.wait(timeout=10)
        finally:
            process.kill()
            os.close(controller)
    return traced_writes(binary, on_a_terminal)


def check_lines_shown_as_they_end(bindir):
    """factorlist lists 1600 divisors of 2095133040: a write for each line on a terminal,
    so that a long listing shows line by line, not in bursts."""
    calls = len(terminal_writes(programs.path(bindir, "factorlist"), b"1\n2095133040\n"))
    check(calls >= 1600, f"factorlist: {calls} write calls on a terminal for 1600 lines")


# program, what it shows before it waits, what is typed there (EOF: Ctrl-D), and what it
# must then write without waiting again. The first Ctrl-D after "4" sends the line without
# its end; the number then ends only with the end of the input, and nothing may ask the
# terminal once more, whether for the rest of the number or for the next value.
EOF = b"\x04"
ONE_END_OF_INPUT = [
    ("arithloop", "calculator :", b"2\n" + EOF,
     "Please enter your first number....Please enter your second number....Please enter your"
     " operator..please wait.......00=" * 2),
    ("gradepoint", "theory course :", b"4" + EOF + EOF,
     "fourth theory course grade pointYour total CGPA continiously counting,so please"
     " wait..........\r\nCGPA :0  Up to 4.00\r\n\r\n"),
]


def check_one_end_of_input(bindir):
    """One Ctrl-D ends the input for good: every later read fails at once, and the rest of
    the dialogue is written without waiting for the terminal again."""
    for program, prompt, typed, rest in ONE_END_OF_INPUT:
        controller, terminal = pty.openpty()
        process = subprocess.Popen(programs.command(programs.path(bindir, program)),
                                   stdin=terminal, stdout=terminal, close_fds=True)
        os.close(terminal)
        try:
            seen = wait_for(controller, b"", prompt)
            os.write(controller, typed.replace(EOF, termios.tcgetattr(controller)[6][termios.VEOF]))
            ended = seen is not None and wait_for(controller, seen, rest) is not None
            ended = ended and process.wait(timeout=10) == 0
        except subprocess.TimeoutExpired:
            ended = False
        finally:
            process.kill()
            os.close(controller)
        check(ended, f"{program}: one Ctrl-D on a terminal ends the input for good ({typed!r})")


def check_last_read_begun_inside_a_number(bindir):
    """Through a pipe, the last read begins inside a number ("1" then "e5 7"), and the input
    ends right after the number that follows: once the input has ended, nothing of that
    read's first bytes may count again (a stale "e" would make 7 into 7e5)."""
    typed = b"1 0 0 0 0 0 1", b"e5 7"
    process = subprocess.Popen(programs.command(programs.path(bindir, "gradepoint")),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    os.write(process.stdin.fileno(), typed[0])
    # The prompt shows once the program has taken all of the first piece and waits for more.
    seen = wait_for(process.stdout.fileno(), b"", "third theory course grade point :")
    os.write(process.stdin.fileno(), typed[1])
    process.stdin.close()
    output = (seen or b"") + process.stdout.read()
    expected = model.run("gradepoint", b"".join(typed), programs.LINE_END)
    check(seen is not None and process.wait(timeout=10) == 0 and output == expected,
          "gradepoint: a number ending the input after a read begun inside the one before "
          f"({programs.first_difference(expected, output) if output != expected else 'CGPA :100007'})")


def whole_input(steps):
    return "".join(answer + "\n" for _, answer in steps if answer is not None).encode()


def write_sizes(binary, typed, destination, typed_from):
    """The sizes of the program's writes to standard output, which goes to `destination`
    ("pipe" or "file"), with `typed` coming from `typed_from` ("pipe" or "file")."""
    with tempfile.TemporaryDirectory() as scratch:
        typed_file = os.path.join(scratch, "in")
        with open(typed_file, "wb") as file:
            file.write(typed)
        with open(os.path.join(scratch, "out"), "wb") as out, open(typed_file, "rb") as given:
            output = subprocess.PIPE if destination == "pipe" else out
            if typed_from == "pipe":
                run = lambda command, env: subprocess.run(command, input=typed, stdout=output,
                                                          check=True, env=env)
            else:
                run = lambda command, env: subprocess.run(command, stdin=given, stdout=output,
                                                          check=True, env=env)
            calls = traced_writes(binary, run)
        return [int(line.rsplit("=", 1)[1]) for line in calls]


def check_block_sizes(bindir):
    """2000 rows of lettertri (2 MB) into a pipe and into a file. Typed through a pipe, the
    prompt goes out alone before the program waits; read from a file, nothing waits."""
    binary = programs.path(bindir, "lettertri")
    with open("/proc/sys/fs/pipe-max-size") as limit:
        pipe_block = max(64 << 10, min(int(limit.read()), 1 << 20) // 4)
    if programs.WASI:  # WASI cannot widen a pipe
        pipe_block = 64 << 10
    for destination, block in (("pipe", pipe_block), ("file", 1 << 20)):
        for typed_from, whole_blocks in (("pipe", slice(1, -1)), ("file", slice(0, -1))):
            sizes = write_sizes(binary, b"2000\n", destination, typed_from)
            check(sizes[whole_blocks] and all(size == block for size in sizes[whole_blocks]),
                  f"lettertri: blocks of {block} bytes into a {destination}, typed from a "
                  f"{typed_from} (got {sizes})")


MIB = 1 << 20
SIGNTEST_OUTPUT = (b"ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL\n"
                   b"Please enter your confused number...This number is negetive...\n"
                   b"congratulation by")


PIPE_MAX_SIZE = "/proc/sys/fs/pipe-max-size"


def wide_pipe(size):
    """A pipe widened to `size` bytes, or None where this process may not. Beyond the
    system's pipe-max-size that takes root: the limit is raised for as long as it takes to
    widen the pipe, then restored."""
    reader, writer = os.pipe()
    with open(PIPE_MAX_SIZE) as limit:
        old_limit = limit.read().strip()
    try:
        if int(old_limit) < size:
            with open(PIPE_MAX_SIZE, "w") as limit:
                limit.write(str(size))
        fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, size)
        return reader, writer
    except PermissionError:
        os.close(reader)
        os.close(writer)
        print(f"skip: a pipe of {size >> 20} MiB needs root (pipe-max-size is {old_limit})")
        return None
    finally:
        if int(old_limit) < size:
            try:
                with open(PIPE_MAX_SIZE, "w") as limit:
                    limit.write(old_limit)
            except PermissionError:
                pass


def read_all(fd):
    received = bytearray()
    while chunk := os.read(fd, MIB):
        received += chunk
    os.close(fd)
    return bytes(received)


def check_callers_pipes(bindir):
    """signtest writing into a pipe that its caller widened to 16 MiB, and into a 256 MiB
    pipe that already holds 2 MiB (too full to be set to any smaller size) under a 64 MiB
    address-space cap."""
    binary = programs.path(bindir, "signtest")
    expected = programs.with_line_ends(SIGNTEST_OUTPUT)
    if pipe := wide_pipe(16 * MIB):
        reader, writer = pipe
        run = subprocess.run(programs.command(binary), input=b"-5", stdout=writer,
                             stderr=subprocess.PIPE)
        os.close(writer)
        size = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
        output = read_all(reader)
        check(run.returncode == 0 and output == expected and size == 16 * MIB,
              f"signtest: leaves its caller's 16 MiB pipe as wide (now {size >> 10} KiB)")
    if pipe := wide_pipe(256 * MIB):
        reader, writer = pipe
        before = b"x" * (2 * MIB)
        os.write(writer, before)
        cap = programs.address_space_cap(64 * MIB)
        run = subprocess.run(programs.command(binary), input=b"-5", stdout=writer,
                             stderr=subprocess.PIPE, preexec_fn=cap)
        os.close(writer)
        output = read_all(reader)
        check(run.returncode == 0 and output == before + expected and not run.stderr,
              f"signtest: a full 256 MiB pipe in a 64 MiB address space "
              f"(got {run.returncode}, {run.stderr[-200:]!r})")


def check_reset_connection(bindir):
    """lettertri writing to a TCP reader that closes with data unread, which resets the
    connection: the program ends as for any reader gone, quietly."""
    server = socket.create_server(("127.0.0.1", 0))
    writer = socket.create_connection(server.getsockname())
    reader, _ = server.accept()
    server.close()
    process = subprocess.Popen(programs.command(programs.path(bindir, "lettertri")),
                               stdin=subprocess.PIPE, stdout=writer.fileno(),
                               stderr=subprocess.PIPE)
    writer.close()
    process.stdin.write(b"20000\n")
    process.stdin.close()
    reader.recv(65536)
    time.sleep(0.05)
    # Closed at once with data unread: the connection is reset, not shut down.
    reader.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    reader.close()
    error = process.stderr.read()
    status = process.wait(timeout=60)
    check(status in (1, -signal.SIGPIPE) and error == b"",
          f"lettertri: a reset TCP connection ends it quietly (got {status}, {error!r})")


def main():
    bindir = sys.argv[1]
    for program, steps in DIALOGUES.items():
        binary = programs.path(bindir, program)
        problem = through_pipes(binary, steps)
        check(problem is None, f"{program}: prompts through a pipe {problem or ''}")
        problem = through_terminal(binary, steps)
        check(problem is None, f"{program}: prompts on a terminal {problem or ''}")

        if programs.WINE:
            print(f"skip {program}: write calls cannot be counted under wine")
        elif shutil.which("strace"):
            calls = len(write_sizes(binary, whole_input(steps), "pipe", "pipe"))
            check(1 <= calls <= 3, f"{program}: {calls} write calls for a whole piped dialogue")
        else:
            check(False, f"{program}: no strace to count write calls")

        with open("/dev/full", "wb") as full:
            run = subprocess.run(programs.command(binary), input=whole_input(steps), stdout=full,
                                 stderr=subprocess.PIPE)
        expected = programs.with_line_ends(
            f"{program}: write error: No space left on device\n".encode())
        check(run.returncode == 1 and run.stderr == expected,
              f"{program}: disk full gives status 1 and one message "
              f"(got {run.returncode}, {run.stderr!r})")

        for ignored in (False, True):
            reader, writer = os.pipe()
            os.close(reader)
            hook = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignored else None
            run = subprocess.run(programs.command(binary), input=whole_input(steps), stdout=writer,
                                 stderr=subprocess.PIPE, preexec_fn=hook)
            os.close(writer)
            # Windows and WASI have no SIGPIPE: there a reader that has gone is always status 1.
            no_signal = programs.WINDOWS or programs.WASI
            expected_status = 1 if ignored or no_signal else -signal.SIGPIPE
            check(run.returncode == expected_status and run.stderr == b"",
                  f"{program}: closed pipe ends quietly, SIGPIPE {'ignored' if ignored else 'default'}"
                  f" (got {run.returncode}, {run.stderr!r})")

    check_callers_pipes(bindir)
    check_last_read_begun_inside_a_number(bindir)
    # Wine fails a write to a reset socket at times with no error code at all, only EINVAL,
    # which no program can tell from a real fault; Windows says the connection is gone.
    if programs.WINE:
        print("skip a reset TCP connection: wine's write gives no error code for it")
    else:
        check_reset_connection(bindir)

    # A Windows console has no Ctrl-D, and wine's drops the Ctrl-Z that stands for it.
    if programs.WINE:
        print("skip one end of input on a terminal: wine's console has none to type")
    else:
        check_one_end_of_input(bindir)
    if programs.WINE:
        print("skip lines shown as they end: write calls cannot be seen under wine")
    elif shutil.which("strace"):
        check_lines_shown_as_they_end(bindir)
    else:
        check(False, "no strace to count write calls on a terminal")

    if programs.WINE:
        print("skip block sizes: write calls cannot be seen under wine")
    elif shutil.which("strace"):
        check_block_sizes(bindir)

    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
