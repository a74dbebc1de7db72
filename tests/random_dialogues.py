#!/usr/bin/env python3
"""Every program on thousands of generated inputs: valid dialogues, garbage, truncated
input, huge digit strings, long words, \\r\\n, NUL bytes and no input at all. Each run must
end with status 0, write nothing on standard error (so no sanitizer report) and begin and
end its output with the program's fixed texts.

    random_dialogues.py BINDIR [CASES_PER_PROGRAM] [SEED]

A failure names its seed and case, and `... BINDIR 1 SEED:PROGRAM:CASE` runs that case alone.
"""
import concurrent.futures
import os
import random
import re
import subprocess
import sys

import programs

GREETING2 = rb"ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL\n"
GREETING3 = rb"ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL\n"

# program: (how its output begins, how it may end, how many values a pass reads)
PROGRAMS = {
    "gradepoint": (rb"\nThis program only", rb"QUARVEL UNIVERSITY\.", 8),
    "arithloop": (rb"How much you use this calculator :", rb"(:|=|\n)", 3),
    "durasplit": (GREETING2 + rb"Please enter", rb"\nCongratulation by\.\.\.", 1),
    "factorlist": (GREETING2 + rb"\nHow much", rb"(number\n|\nCongratulation by\.\.\.)", 1),
    "signtest": (GREETING3 + rb"Please enter", rb"\.\.\.\ncongratulation by", 1),
    "lettertri": (rb" \nEnter your targeted number", rb"(reall LOVE|thank you)", 1),
    "sqrtloop": (GREETING3 + rb"How much", rb"(root finding|\nCongratulation by)", 1),
}
# The leak check costs forty times a whole run of a program; the transcript tests keep it.
ENVIRONMENT = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")

LOOPS = {"arithloop", "factorlist", "sqrtloop", "lettertri"}

SEPARATORS = [" ", "\n", "\r\n", "\t", "  \n\n", "\v\f"]
WORDS = ["+", "-", "*", "/", "%", "+plus", "x", "", "%%", "/0", "--"]


def value(rng):
    kind = rng.randrange(12)
    if kind == 0:
        return str(rng.randint(-10, 10))
    if kind == 1:
        return str(rng.choice([2**31 - 1, -(2**31), 2**31, -(2**31) - 1, 0, -1, 2095133040]))
    if kind == 2:
        return rng.choice("+-") + "9" * rng.randint(1, 3000)
    if kind == 3:
        return rng.choice(["3.75", "1e39", "-1e39", "1e", ".", "-", "1e-50", "4.5", "-0", ".5e1"])
    if kind == 4:
        return rng.choice(WORDS)
    if kind == 5:
        return "w" * rng.randint(1, 100000)
    if kind == 6:
        return bytes(rng.randrange(256) for _ in range(rng.randint(1, 20))).decode("latin-1")
    if kind == 7:
        return "\0" * rng.randint(1, 3)
    if kind == 8:
        return "0." + "0" * rng.randint(1, 500) + "1e" + str(rng.randint(-400, 400))
    return str(rng.randint(-(2**31), 2**31 - 1))


def count(rng, program):
    """A first value that keeps the run short: a few passes, or a small triangle."""
    if rng.random() < 0.1:
        return value(rng) if program not in LOOPS else rng.choice(["x", "-", "1e9x", "\0"])
    top = 400 if program == "lettertri" else 6
    number = str(rng.randint(-top, top))
    return number + rng.choice(["", "", ".9", "abc"])


def dialogue(rng, program):
    per_pass = PROGRAMS[program][2]
    values = [count(rng, program)] if program in LOOPS else []
    values += [value(rng) for _ in range(rng.randint(0, per_pass * 7))]
    text = "".join(v + rng.choice(SEPARATORS) for v in values).encode("latin-1")
    if rng.random() < 0.3:
        text = text[: rng.randint(0, len(text))]
    return text


def line_ends(pattern):
    return pattern.replace(rb"\n", re.escape(programs.LINE_END))


def run_case(bindir, seed, program, index):
    rng = random.Random(f"{seed}:{program}:{index}")
    given = dialogue(rng, program)
    run = subprocess.run(programs.command(programs.path(bindir, program)), input=given,
                         capture_output=True, timeout=120, env=ENVIRONMENT)
    begins, ends = (line_ends(pattern) for pattern in PROGRAMS[program][:2])
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    if run.stderr:
        problems.append(f"standard error: {run.stderr[:3000]!r}")
    if not re.match(begins, run.stdout):
        problems.append(f"output begins {run.stdout[:80]!r}")
    if not re.search(ends + rb"\Z", run.stdout):
        problems.append(f"output ends {run.stdout[-80:]!r}")
    if problems:
        return f"FAIL {seed}:{program}:{index} input {given[:200]!r}\n    " + "\n    ".join(problems)
    return None


def main():
    bindir = sys.argv[1]
    per_program = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seed = sys.argv[3] if len(sys.argv) > 3 else "2026"
    if seed.count(":") == 2:
        seed, program, index = seed.split(":")
        jobs = [(program, int(index))]
    else:
        jobs = [(p, i) for p in PROGRAMS for i in range(per_program)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda job: run_case(bindir, seed, *job), jobs))
    failures = [r for r in results if r]
    for failure in failures[:20]:
        print(failure)
    print(f"{len(results) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures or not results else 0


if __name__ == "__main__":
    sys.exit(main())
