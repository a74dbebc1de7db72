#!/usr/bin/env python3
"""Every program on thousands of generated inputs, each output held byte for byte to the
model of the dialogues (model.py): valid dialogues, integers of every length, the
divisors -1, 0 and 1, roots and averages in every decade and at the edges of a power of
ten, garbage, truncated input, huge digit strings, long words, \\r\\n, NUL bytes and no
input at all. Each run must also end with status 0 and write nothing on standard error
(so no sanitizer report). A share of the inputs goes through the pipe in pieces of 1 byte
to 70 KiB, so that values straddle the program's reads and the end of its buffer.

    random_dialogues.py BINDIR [CASES_PER_PROGRAM] [SEED]

A failure names its seed and case, shows the expected and the actual bytes around the
first difference, and `... BINDIR 1 SEED:PROGRAM:CASE` runs that case alone.
"""
import concurrent.futures
import math
import os
import random
import subprocess
import sys
import threading
import time

import model
import programs

# The leak check costs forty times a whole run of a program; the transcript tests keep it.
ENVIRONMENT = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")

# How many values a pass reads, and whether a count of passes comes first.
VALUES_PER_PASS = {"gradepoint": 8, "arithloop": 3, "durasplit": 1, "factorlist": 1,
                   "signtest": 1, "lettertri": 1, "sqrtloop": 1}
LOOPS = {"arithloop", "factorlist", "sqrtloop", "lettertri"}

SEPARATORS = [" ", "\n", "\r\n", "\t", "  \n\n", "\v\f"]
WORDS = ["+", "-", "*", "/", "%", "+plus", "x", "", "%%", "/0", "--"]
EDGES = [2**31 - 1, -(2**31), 2**31, -(2**31) - 1, 0, -1, 1, 2095133040]


def integer(rng):
    """An integer of 1 to 20 digits, signed or not, maybe with leading zeros; most fit in
    32 bits, since a read that fails ends the dialogue's reading."""
    if rng.random() < 0.15:
        number = rng.choice(EDGES) + rng.randint(-2, 2)
        if rng.random() < 0.3:  # the same digits and then more: far beyond 32 bits
            number = number * 10 ** rng.randint(1, 3) + rng.randint(0, 9)
    else:
        digits = rng.randint(11, 20) if rng.random() < 0.1 else rng.randint(1, 10)
        top = min(10**digits - 1, 2**31) if digits < 11 else 10**digits - 1
        number = rng.randint(10 ** (digits - 1), top) * rng.choice([1, 1, -1])
    sign = "-" if number < 0 else rng.choice(["", "", "+"])
    magnitude = str(abs(number))
    if rng.random() < 0.2:
        magnitude = "0" * rng.choice([1, 2, 5, 12, 70000]) + magnitude
    return sign + magnitude


def near_power_of_ten(rng, low, high):
    """A value in a decade from 10^low to 10^high, often just below or above its power."""
    power = 10.0 ** rng.randint(low, high)
    nudge = rng.choice([0, 0, 1e-9, 5e-7, 4.9e-7, 5.1e-7, 1e-6, 1e-5, 1e-3, rng.random()])
    return power * (1 + rng.choice([-1, 1]) * nudge)


def typed_number(rng, number):
    """`number` as a user types it: up to nine significant digits, maybe an exponent."""
    digits = rng.randint(1, 9)
    if rng.random() < 0.5:
        return f"{number:.{digits}g}"
    mantissa, exponent = f"{number:.{digits - 1}e}".split("e")
    shift = rng.randint(-3, 3)
    mantissa = f"{float(mantissa) * 10**shift:.{digits}g}"
    return f"{mantissa}{rng.choice('eE')}{int(exponent) - shift}"


def grade(rng):
    return typed_number(rng, near_power_of_ten(rng, -5, 10) * rng.choice([1, 1, 1, -1]))


def root_operand(rng):
    """An integer whose root falls in any decade, often by a power of ten or a rounding edge."""
    root = near_power_of_ten(rng, 0, 4) * rng.uniform(1, 4.6) if rng.random() < 0.3 else \
        near_power_of_ten(rng, 0, 4)
    return str(min(round(root * root) + rng.randint(-2, 2), 2**31 - 1))


def value(rng):
    kind = rng.randrange(13)
    if kind == 0:
        return str(rng.randint(-10, 10))
    if kind == 1:
        return str(rng.choice(EDGES))
    if kind == 2:
        return rng.choice("+-") + "9" * rng.randint(1, 3000)
    if kind == 3:
        return rng.choice(["3.75", "1e39", "-1e39", "1e", ".", "-", "1e-50", "4.5", "-0", ".5e1",
                           "3.4028235e38", "3.4028236e38", "1.4e-45", "7e-46", "1e+", "1.2.3"])
    if kind == 4:
        return rng.choice(WORDS)
    if kind == 5:
        # Longer than an output block, and never the same after a shift of a few bytes.
        unit = "".join(rng.choices("abcdefghijklmnopqrstuvwxyz", k=17))
        return unit * rng.randint(1, 20000)
    if kind == 6:
        return bytes(rng.randrange(256) for _ in range(rng.randint(1, 20))).decode("latin-1")
    if kind == 7:
        return "\0" * rng.randint(1, 3)
    if kind == 8:
        return "0." + "0" * rng.randint(1, 500) + "1e" + str(rng.randint(-400, 400))
    return integer(rng)


def arithloop_pass(rng):
    i = integer(rng)
    j = rng.choice(["-1", "0", "1", "-0", "+1"]) if rng.random() < 0.4 else integer(rng)
    operator = rng.choice("+-*/%") if rng.random() < 0.8 else rng.choice(WORDS)
    return [i, j, operator if rng.random() < 0.95 else value(rng)]


# program: one value, as the program reads it in a pass.
VALUES = {
    "gradepoint": grade,
    "sqrtloop": root_operand,
    "factorlist": lambda rng: str(rng.randint(-5, 100000)) if rng.random() < 0.5 else integer(rng),
    "durasplit": lambda rng: str(rng.randint(-800, 800)),
}


def count(rng, program):
    """A first value that keeps the run short: a few passes, or a small triangle."""
    if rng.random() < 0.1:
        return rng.choice(["x", "-", "1e9x", "\0", "0", "-2147483648", "2.9", "3abc"])
    top = 400 if program == "lettertri" else 6
    return str(rng.randint(-2, top))


def dialogue(rng, program):
    values = [count(rng, program)] if program in LOOPS else []
    if program == "gradepoint" and rng.random() < 0.5:
        values = [rng.choice(["4", "4.0", "4e0"]), "2"]
    for _ in range(rng.randint(0, VALUES_PER_PASS[program] * 7)):
        if rng.random() < 0.1:
            values.append(value(rng))
        elif program == "arithloop":
            values += arithloop_pass(rng)
        else:
            values.append(VALUES.get(program, value)(rng))
    text = "".join(v + rng.choice(SEPARATORS) for v in values).encode("latin-1")
    if rng.random() < 0.3:
        text = text[: rng.randint(0, len(text))]
    return text


def pieces(rng, text):
    """`text` cut into pieces of 1 byte to 70 KiB, most of them small."""
    cut = []
    while text:
        size = int(math.exp(rng.uniform(0, math.log(70 * 1024))))
        cut.append(text[:size])
        text = text[size:]
    return cut


def run_in_pieces(command, given):
    """Runs `command` with `given` written to its pipe piece by piece, a moment apart."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=ENVIRONMENT)
    typing, process.stdin = process.stdin, None

    def type_pieces():
        try:
            for piece in given:
                typing.write(piece)
                typing.flush()
                time.sleep(0.0005)
        except BrokenPipeError:  # the dialogue may end before its input does
            pass
        finally:
            try:
                typing.close()
            except BrokenPipeError:
                pass

    typist = threading.Thread(target=type_pieces)
    typist.start()
    try:
        stdout, stderr = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        raise
    finally:
        typist.join()
    return process.returncode, stdout, stderr


def run_case(bindir, seed, program, index):
    rng = random.Random(f"{seed}:{program}:{index}")
    given = dialogue(rng, program)
    command = programs.command(programs.path(bindir, program))
    if rng.random() < 0.25:
        returncode, stdout, stderr = run_in_pieces(command, pieces(rng, given))
        how = "in pieces"
    else:
        run = subprocess.run(command, input=given, capture_output=True, timeout=120,
                             env=ENVIRONMENT)
        returncode, stdout, stderr = run.returncode, run.stdout, run.stderr
        how = "at once"
    expected = model.run(program, given, programs.LINE_END)
    problems = []
    if returncode != 0:
        problems.append(f"exit status {returncode}")
    if stderr:
        problems.append(f"standard error: {stderr[:3000]!r}")
    if stdout != expected:
        problems.append("output differs from the model's\n" +
                        programs.first_difference(expected, stdout))
    if problems:
        return (f"FAIL {seed}:{program}:{index} input ({how}) {given[:200]!r}\n    " +
                "\n    ".join(problems))
    return None


def main():
    bindir = sys.argv[1]
    per_program = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seed = sys.argv[3] if len(sys.argv) > 3 else "2026"
    if seed.count(":") == 2:
        seed, program, index = seed.split(":")
        jobs = [(program, int(index))]
    else:
        jobs = [(p, i) for p in VALUES_PER_PASS for i in range(per_program)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda job: run_case(bindir, seed, *job), jobs))
    failures = [r for r in results if r]
    for failure in failures[:20]:
        print(failure)
    print(f"{len(results) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures or not results else 0


if __name__ == "__main__":
    sys.exit(main())
