#!/usr/bin/env python3
"""The programs at the limits of memory, stack and stream state (POSIX only).

    limits.py BINDIR

- A 300 MB operator word, or the 300 MB unread tail of a number, runs under a 64 MiB
  address-space cap with status 0, under 16 MiB of peak memory, and is echoed whole.
  Under an emulator, which needs more address space than that for itself, the cap is
  left out and the peak is counted above the emulator's own.
- Standard input and output left non-blocking by another program are waited on: nothing
  is taken as the end of input, nothing is lost.
- Every program runs a whole dialogue within a 64 KiB stack.
"""
import fcntl
import os
import resource
import subprocess
import sys
import threading
import time

import programs

MIB = 1 << 20
HUGE = 300 * MIB
GREETING3 = b"ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL\n"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def limited_stack(stack):
    return lambda: resource.setrlimit(resource.RLIMIT_STACK, (stack, stack))


def feed(pipe, head, repeated, count, tail):
    """Writes head, `count` copies of the byte `repeated`, then tail, without holding them."""
    chunk = repeated * MIB
    try:
        pipe.write(head)
        for _ in range(count // MIB):
            pipe.write(chunk)
        pipe.write(tail)
        pipe.close()
    except BrokenPipeError:
        pass


def peak_kib(pid):
    """The process's peak resident memory so far (since it started the program)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    except (OSError, StopIteration):
        return 0  # it has just ended


def emulator_peak_kib(bindir):
    """What the emulator itself takes, with a program started and waiting; 0 without one."""
    if not programs.EMULATED:
        return 0
    process = subprocess.Popen(programs.command(programs.path(bindir, "signtest")),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    process.stdout.read1(4096)  # the greeting: it has started and waits for its number
    peak = peak_kib(process.pid)
    process.communicate(b"")
    return peak


def huge_run(binary, head, repeated, tail):
    """Runs under a 64 MiB cap; returns (status, peak KiB, output length, output's end)."""
    process = subprocess.Popen(programs.command(binary), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE,
                               preexec_fn=programs.address_space_cap(64 * MIB))
    writer = threading.Thread(target=feed, args=(process.stdin, head, repeated, HUGE, tail))
    writer.start()
    peaks = [0]

    def sample():  # the high-water mark only grows: the last sample is close to the peak
        while process.poll() is None:
            peaks.append(peak_kib(process.pid))
            time.sleep(0.01)
    sampler = threading.Thread(target=sample)
    sampler.start()
    length, end = 0, b""
    while chunk := process.stdout.read(MIB):
        length += len(chunk)
        end = (end + chunk)[-200:]
    writer.join()
    sampler.join()
    return process.returncode, max(peaks), length, end


def huge_values(bindir):
    arithloop = programs.path(bindir, "arithloop")
    own = emulator_peak_kib(bindir)
    before = len(b"How much you use this calculator :Please enter your first number...."
                 b"Please enter your second number....Please enter your operator..please wait.......")
    # name, input before the huge run, its byte, input after it, output after the run
    cases = [
        ("operator word", b"1 7 3 +", b"x", b" ", b"3=10\n"),
        ("number tail", b"1 7 3.", b"7", b" ", b"3="),
    ]
    for name, head, repeated, tail, after in cases:
        status, peak, length, end = huge_run(arithloop, head, repeated, tail)
        expected_length = before + len("7") + len("+") + HUGE + len(after)
        check(status == 0 and peak > 0 and peak - own < 16 * 1024 and length == expected_length
              and end.endswith(repeated * 20 + after),
              f"arithloop: 300 MB {name} in little memory (status {status}, peak {peak} KiB, "
              f"{length} of {expected_length} bytes)")

    status, peak, length, end = huge_run(programs.path(bindir, "gradepoint"), b"4 2 3.", b"7",
                                         b" 1 1 1 1 1")
    # An emulator's own peak moves from run to run (Node.js by its collector): more room.
    room = 32 * 1024 if programs.EMULATED else 16 * 1024
    check(status == 0 and peak > 0 and peak - own < room
          and end.endswith(b"QUARVEL UNIVERSITY."),
          f"gradepoint: 300 MB of digits in little memory (status {status}, peak {peak} KiB)")
    if programs.EMULATED:
        print(f"     (peaks above the emulator's own {own} KiB)")


def non_blocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def non_blocking_input(bindir):
    reader, writer = os.pipe()
    non_blocking(reader)
    process = subprocess.Popen(programs.command(programs.path(bindir, "signtest")), stdin=reader,
                               stdout=subprocess.PIPE)
    os.close(reader)
    time.sleep(0.3)  # the program reaches its read with nothing there yet
    os.write(writer, b"-5\n")
    os.close(writer)
    output = process.communicate(timeout=30)[0]
    check(process.returncode == 0 and b"This number is negetive..." in output,
          f"signtest: waits on a non-blocking input (got {output[-60:]!r})")


def non_blocking_output(bindir):
    rows = 2000
    expected = b"".join((b"S" if i % 2 else b"Z") * i + b"\n" for i in range(1, rows + 1))
    reader, writer = os.pipe()
    non_blocking(writer)
    process = subprocess.Popen(programs.command(programs.path(bindir, "lettertri")),
                               stdin=subprocess.PIPE,
                               stdout=writer, stderr=subprocess.PIPE)
    os.close(writer)
    process.stdin.write(b"%d\n" % rows)
    process.stdin.close()
    received = bytearray()
    with os.fdopen(reader, "rb", buffering=0) as slow:
        while chunk := slow.read(4096):
            received += chunk
            if len(received) < 256 * 1024:
                time.sleep(0.002)  # a slow reader: the pipe fills up again and again
    process.wait(timeout=60)
    error = process.stderr.read()
    check(process.returncode == 0 and expected in received and not error,
          f"lettertri: loses nothing through a non-blocking output "
          f"({len(received)} bytes, status {process.returncode}, {error!r})")


def small_stack(bindir):
    dialogues = {
        "gradepoint": b"4 2 4 3.75 3.5 3.25 3 2.75",
        "arithloop": b"2 7 3 + 9 0 /",
        "durasplit": b"400",
        "factorlist": b"2 2095133040 12",
        "signtest": b"-5",
        "lettertri": b"300",
        "sqrtloop": b"2 2 -4",
    }
    for program, given in dialogues.items():
        binary = programs.path(bindir, program)
        free = subprocess.run(programs.command(binary), input=given, capture_output=True)
        # qemu gives the program a stack of its own, of the size it is told; a WebAssembly
        # module has its own, of the 64 KiB it was linked with, and traps beyond it.
        limit = None if programs.QEMU or programs.WASI else limited_stack(64 * 1024)
        small = subprocess.run(programs.command(binary, stack=64 * 1024), input=given,
                               capture_output=True, preexec_fn=limit)
        check(small.returncode == 0 and small.stdout == free.stdout and free.stdout,
              f"{program}: a whole dialogue within a 64 KiB stack (status {small.returncode})")


def main():
    bindir = sys.argv[1]
    huge_values(bindir)
    non_blocking_input(bindir)
    non_blocking_output(bindir)
    small_stack(bindir)
    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
