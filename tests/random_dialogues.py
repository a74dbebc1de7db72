#!/usr/bin/env python3
"""Every program on thousands of generated inputs, each output held byte for byte to the
model of the dialogues (model.py): valid dialogues, integers of every length, the
divisors -1, 0 and 1, roots and averages in every decade and at the edges of a power of
ten, garbage, truncated input, huge digit strings, long words, \\r\\n, NUL bytes and no
input at all. Each run must also end with status 0 and write nothing on standard error
(so no sanitizer report). A share of the inputs goes through the pipe in pieces of 1 byte
to 70 KiB, or cut inside numbers (at a sign, between digits, at the point, around the
exponent's e and after its sign), so that values straddle the program's reads and the end
of its buffer; another share comes from a regular file in which such a place falls at the
end of the program's first read, and some inputs end right after their last value.
Grades include exact ties between two floats, written with up to 400 digits, and near
ties.

    random_dialogues.py BINDIR [CASES_PER_PROGRAM] [SEED]

A failure names its seed and case, shows the expected and the actual bytes around the
first difference, and `... BINDIR 1 SEED:PROGRAM:CASE` runs that case alone.
"""
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
import tempfile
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
    if rng.random() < 0.2:
        return tie(rng)
    return typed_number(rng, near_power_of_ten(rng, -5, 10) * rng.choice([1, 1, 1, -1]))


def float_midpoint(rng):
    """The exact midpoint of two adjacent floats, as digits and a power of ten: from the
    subnormals (most often, where one unit shows in six digits) to the one above the
    largest float, which rounds beyond the range."""
    kind = rng.random()
    if kind < 0.5:
        step = -149  # the subnormals and the smallest normals share the step 2^-149
        units = int(math.exp(rng.uniform(0, math.log(2**24 - 1))))
    elif kind < 0.6:
        step, units = 104, 2**24 - 1  # halfway from the largest float to 2^128
    else:
        step = rng.randint(-149, 104)
        units = rng.choice([2**23, 2**24 - 1, rng.randint(2**23, 2**24 - 1)])
    twice = 2 * units + 1  # the midpoint is twice * 2^(step - 1)
    if step >= 1:
        digits, power = twice * 2 ** (step - 1), 0
    else:
        digits, power = twice * 5 ** (1 - step), step - 1
    text = str(digits).rstrip("0")
    return text, power + len(str(digits)) - len(text)


def tie(rng):
    """A decimal exactly halfway between two floats, or just off it: its digits with a
    tail of zeros (to even), with one nonzero digit somewhere in a long tail (away from
    the tie), or rounded to 1 to 400 significant digits and moved a unit of the last
    written place up or down. Written in any notation, with up to 400 digits."""
    digits, power = float_midpoint(rng)
    length = rng.randint(len(digits), 400)
    form = rng.randrange(3)
    if form == 0:
        digits, power = digits + "0" * (length - len(digits)), power - (length - len(digits))
    elif form == 1:
        tail = ["0"] * (length - len(digits) + 1)
        tail[rng.randrange(len(tail))] = rng.choice("123456789")
        digits, power = digits + "".join(tail), power - len(tail)
    else:
        kept = rng.randint(1, 400)
        if kept < len(digits):  # rounded half up to `kept` digits
            cut = len(digits) - kept
            rounded = (int(digits) + 5 * 10 ** (cut - 1)) // 10**cut
            digits, power = str(rounded), power + cut
        else:
            digits, power = digits + "0" * (kept - len(digits)), power - (kept - len(digits))
        written = len(digits)
        digits = str(max(int(digits) + rng.choice([-1, 1]), 0)).zfill(written)
    return rng.choice(["", "", "-", "+"]) + notation(rng, digits, power)


def ties(rng):
    """A dialogue of gradepoint whose average is the sum of its grades (0 theory courses, 1
    lab course): a tie and zeros, so that one unit of a tiny float shows in the result."""
    grades = ["0"] * 6
    grades[rng.randrange(6)] = tie(rng)
    return " ".join(["0", "1"] + grades).encode() + rng.choice([b"", b"\n"])


def notation(rng, digits, power):
    """The number digits * 10^power as a user may write it."""
    digits = digits.lstrip("0") or "0"
    shift = rng.randint(-3, len(digits) + 3) if rng.random() < 0.6 else len(digits) - 1
    exponent = power + shift  # digits with the point after `len(digits) - shift` of them
    point = len(digits) - shift
    if rng.random() < 0.3 and -60 < exponent < 60:
        point, exponent = point + exponent, 0
    if point <= 0:
        text = "0." + "0" * -point + digits
    elif point >= len(digits):
        text = digits + "0" * (point - len(digits)) + rng.choice(["", "."])
    else:
        text = digits[:point] + "." + digits[point:]
    return text + (f"{rng.choice('eE')}{exponent:+d}" if exponent or rng.random() < 0.2 else "")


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
    if program == "gradepoint" and rng.random() < 0.3:
        return ties(rng)
    if program == "gradepoint" and rng.random() < 0.5:
        values = [rng.choice(["4", "4.0", "4e0"]), "2"]
    for _ in range(rng.randint(0, VALUES_PER_PASS[program] * 7)):
        if rng.random() < 0.1:
            values.append(value(rng))
        elif program == "arithloop":
            values += arithloop_pass(rng)
        else:
            values.append(VALUES.get(program, value)(rng))
    text = "".join(v + rng.choice(SEPARATORS) for v in values)
    if values and rng.random() < 0.15:  # the input ends right after its last value
        text = text.rstrip(" \t\r\n\v\f")
    text = text.encode("latin-1")
    if rng.random() < 0.3:
        text = text[: rng.randint(0, len(text))]
    return text


NUMBER = re.compile(rb"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]*)?")


def number_places(text):
    """Where a read may be cut inside a typed number, by kind: {kind: [offsets]}, an offset
    being where the second part starts."""
    places = {}
    for found in NUMBER.finditer(text):
        start, end = found.span()
        # In a long run of digits every place is alike: the first and the last few will do.
        for at in sorted(set(range(start + 1, min(end, start + 24) + 1)) | set(range(max(start + 1, end - 8), end + 1))):
            before, after = text[at - 1:at], text[at:at + 1]
            kind = ("after the sign" if at == start + 1 and before in b"+-" else
                    "before e" if after in b"eE" and after else
                    "after e" if before in b"eE" else
                    "after the exponent's sign" if before in b"+-" else
                    "before the point" if after == b"." else
                    "after the point" if before == b"." else
                    "between digits" if after.isdigit() else "at the end")
            places.setdefault(kind, []).append(at)
        if text[start:start + 1] in (b"+", b"-"):
            places.setdefault("before the sign", []).append(start)
    return places


def number_place(rng, places):
    """One of `places` (number_places), of a kind picked first; None where there is none."""
    return rng.choice(places[rng.choice(sorted(places))]) if places else None


def pieces(rng, text):
    """`text` cut into pieces of 1 byte to 70 KiB, most of them small; or, half the time,
    cut at places inside its numbers."""
    if rng.random() < 0.5:
        places = number_places(text)
        cuts = sorted({number_place(rng, places) or 0 for _ in range(rng.randint(1, 8))} | {0, len(text)})
        return [text[a:b] for a, b in zip(cuts, cuts[1:]) if b > a]
    cut = []
    while text:
        size = int(math.exp(rng.uniform(0, math.log(70 * 1024))))
        cut.append(text[:size])
        text = text[size:]
    return cut


def last_read_inside_a_number(rng):
    """A gradepoint input that ends right after its last grade, in pieces the last of which
    begins inside the grade before it, at a place of a kind picked first: after its sign,
    between digits, at its point, at its e or E, after its exponent's sign. A reader that
    looked at the last read's stale first byte once the input has ended would go wrong."""
    before = (rng.choice("+-") + str(rng.randint(0, 999)) + "." + str(rng.randint(0, 999)) +
              rng.choice("eE") + rng.choice("+-") + str(rng.randint(0, 9)))
    values = [rng.choice(["4", "4.0", "4e0", "1"]), rng.choice(["2", "0"])]
    values += [typed_number(rng, near_power_of_ten(rng, -5, 10)) for _ in range(4)] + [before]
    head = "".join(v + rng.choice(SEPARATORS) for v in values[:-1])
    last = grade(rng).rstrip()
    text = (head + before + rng.choice(SEPARATORS) + last).encode("latin-1")
    inside = {kind: at for kind, at in number_places(before.encode()).items()
              if kind not in ("before the sign", "at the end")}
    place = len(head) + number_place(rng, inside)
    cuts = sorted({rng.randint(0, place) for _ in range(rng.randint(0, 3))} | {0, place, len(text)})
    return text, [text[a:b] for a, b in zip(cuts, cuts[1:]) if b > a]


def aligned_file(rng, text):
    """`text` in a regular file, after as many spaces as put a place inside one of its
    numbers at the file's 65,536th byte, where the program's first read of it ends."""
    place = number_place(rng, number_places(text[:65536]))
    padded = b" " * (65536 - (place if place is not None else rng.randint(0, min(len(text), 65536)))) + text
    given = tempfile.TemporaryFile()
    given.write(padded)
    given.seek(0)
    return given, padded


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
    way = rng.random()
    if way < 0.25 or (program == "gradepoint" and way < 0.45):
        if way >= 0.25:
            given, cut = last_read_inside_a_number(rng)
        else:
            cut = pieces(rng, given)
        returncode, stdout, stderr = run_in_pieces(command, cut)
        how = "in pieces"
    elif way < 0.35:
        file, given = aligned_file(rng, given)
        with file:
            run = subprocess.run(command, stdin=file, capture_output=True, timeout=120,
                                 env=ENVIRONMENT)
        returncode, stdout, stderr = run.returncode, run.stdout, run.stderr
        how = "from a file, 65,536 bytes into a number"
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
