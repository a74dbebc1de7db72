#!/usr/bin/env python3
"""factorlist against a plain computation of the divisors, for limits of every size.

    divisors.py FACTORLIST
"""
import random
import subprocess
import sys

import programs

HEAD = b"ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL\n\nHow much you calculate divisor number\n"


def divisors(n):
    small = [d for d in range(1, int(n**0.5) + 2) if d * d <= n and n % d == 0]
    return small + [n // d for d in reversed(small) if d * d != n]


def main():
    random.seed(7)
    limits = [1, 2, 3, 4, 720720, 46340 * 46340, 46340 * 46340 - 1, 2147483647, 2147483646,
              2095133040, 2147483644, 1073741824]
    limits += [random.randint(1, 2**31 - 1) for _ in range(40)]
    limits += [random.randint(1, 10000) for _ in range(40)]
    expected = HEAD
    for n in limits:
        expected += b"Please enter your limit..."
        expected += b"".join(b"%d\n" % d for d in divisors(n))
        expected += b"\nCongratulation by..."
    given = f"{len(limits)}\n" + "".join(f"{n}\n" for n in limits)
    expected = programs.with_line_ends(expected)
    run = subprocess.run(programs.command(sys.argv[1]), input=given.encode(), capture_output=True,
                         timeout=120)
    ok = run.stdout == expected and run.returncode == 0
    print(f"{'ok  ' if ok else 'FAIL'} divisors of {len(limits)} limits up to 2147483647")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
