#!/usr/bin/env python3
"""Runs a program on each case of a .cases file and compares the bytes it writes.

A .cases file is a table, one case a line:

    name | input | expected output

Input and output are strings in double quotes with C escapes (\\n \\r \\t \\0 \\\\ \\" \\xHH),
names of earlier definitions (NAME = ...), and "text" * N for N copies, all joined
together. A line that starts with white space continues the line before it; # starts a
comment line. Input goes to the program through a pipe; the case passes when standard
output is exactly the expected bytes, standard error is empty and the exit status is 0.
Expected output is written with "\\n" line ends; a program whose system ends lines
otherwise is held to its own line end. Every case holds the model of the dialogues
(model.py) too: where the table and the model disagree, one of the two is wrong, and the
failure says which side differs and where.
"""
import os
import re
import subprocess
import sys

import model
import programs

TOKEN = re.compile(r'\s*(?:("(?:[^"\\]|\\.)*")|(\|)|(=)|(\*)|([A-Za-z0-9_.+-]+))')
ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"'}


def unescape(literal):
    out = bytearray()
    body = literal[1:-1]
    i = 0
    while i < len(body):
        if body[i] != "\\":
            out += body[i].encode()
            i += 1
        elif body[i + 1] == "x":
            out.append(int(body[i + 2 : i + 4], 16))
            i += 4
        else:
            out += ESCAPES[body[i + 1]]
            i += 2
    return bytes(out)


def tokens(line):
    pos, found = 0, []
    while pos < len(line.rstrip()):
        match = TOKEN.match(line, pos)
        if not match:
            raise ValueError(f"cannot read: {line[pos:]!r}")
        string, bar, equals, star, word = match.groups()
        found.append(("str", unescape(string)) if string else
                     ("|", None) if bar else ("=", None) if equals else
                     ("*", None) if star else ("word", word))
        pos = match.end()
    return found


def value(parts, names):
    out, i = b"", 0
    while i < len(parts):
        kind, text = parts[i]
        piece = text if kind == "str" else names[text]
        if i + 1 < len(parts) and parts[i + 1][0] == "*":
            piece *= int(parts[i + 2][1])
            i += 2
        out += piece
        i += 1
    return out


def logical_lines(path):
    lines = []
    for raw in open(path, encoding="utf-8"):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        if raw[0] in " \t" and lines:
            lines[-1] += " " + raw.strip()
        else:
            lines.append(raw.rstrip("\n"))
    return lines


def read_cases(path):
    names, cases = {}, []
    for line in logical_lines(path):
        parts = tokens(line)
        if len(parts) > 1 and parts[1][0] == "=":
            names[parts[0][1]] = value(parts[2:], names)
            continue
        bars = [i for i, part in enumerate(parts) if part[0] == "|"]
        if len(bars) != 2:
            raise ValueError(f"a case needs name | input | output: {line}")
        name = " ".join(text for _, text in parts[: bars[0]])
        cases.append((name, value(parts[bars[0] + 1 : bars[1]], names),
                      value(parts[bars[1] + 1 :], names)))
    return cases


def main():
    program, path = sys.argv[1], sys.argv[2]
    name_of_program = os.path.splitext(os.path.basename(program))[0]
    passed = failed = 0
    for name, given, expected in read_cases(path):
        modelled = model.run(name_of_program, given, programs.LINE_END)
        expected = programs.with_line_ends(expected)
        run = subprocess.run(programs.command(program), input=given, capture_output=True,
                             timeout=60)
        problems = []
        if run.stdout != expected:
            problems.append("  the program differs from the table:\n" +
                            programs.first_difference(expected, run.stdout))
        if modelled != expected:
            problems.append("  the model (model.py) differs from the table:\n" +
                            programs.first_difference(expected, modelled))
        if run.returncode != 0:
            problems.append(f"    exit status {run.returncode}")
        if run.stderr:
            problems.append(f"    standard error: {run.stderr[:2000]!r}")
        if problems:
            failed += 1
            print(f"FAIL {name}")
            print("\n".join(problems))
        else:
            passed += 1
            print(f"ok   {name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
