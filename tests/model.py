"""The seven dialogues, written plainly from what each program must do, to hold the
programs to: the bytes typed on standard input in, the exact bytes on standard output out.

    output = model.run("arithloop", b"1 7 3 +", line_end=b"\\n")

It shares no code with the programs and takes no short cuts: Python's integers for the
32-bit arithmetic, fractions for rounding a typed number to single precision straight from
its decimal text, and Python's own formatting for the six significant digits.

    model.py PROGRAM [crlf] < input > output

runs one dialogue from the command line.
"""
import math
import re
import sys
from fractions import Fraction

SPACE = b" \t\n\v\f\r"
INTEGER = re.compile(rb"[+-]?[0-9]+")
MANTISSA = re.compile(rb"([+-]?)([0-9]*)(?:\.([0-9]*))?")
EXPONENT = re.compile(rb"[eE]([+-]?[0-9]+)?")
WORD = re.compile(rb"[^ \t\n\v\f\r]+")

FLOAT_MAX = float((2**24 - 1) * 2**104)

# Typed digits of any length are numbers here.
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def int32(value):
    """Wrapped modulo 2^32 into -2147483648 to 2147483647."""
    return (value + 2**31) % 2**32 - 2**31


def truncating_div(a, b):
    quotient = abs(a) // abs(b)
    return quotient if (a < 0) == (b < 0) else -quotient


def truncating_rem(a, b):
    return a - b * truncating_div(a, b)


def to_float32(exact):
    """The single-precision value nearest an exact rational, ties to even, as a Python
    float; an infinity beyond the largest finite one."""
    if exact == 0:
        return 0.0
    magnitude = abs(exact)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2) ** exponent > magnitude:
        exponent -= 1
    # 24 significant bits, fewer below the normal range.
    step = Fraction(2) ** (max(exponent, -126) - 23)
    units = magnitude / step
    whole = math.floor(units)
    if units - whole > Fraction(1, 2) or (units - whole == Fraction(1, 2) and whole % 2):
        whole += 1
    nearest = whole * step
    value = math.inf if nearest >= 2**128 else float(nearest)
    return -value if exact < 0 else value


def double_to_float32(value):
    if math.isnan(value) or math.isinf(value) or value == 0:
        return value
    return to_float32(Fraction(value))


def notation(value):
    """Six significant digits, trailing zeros dropped, exponents of three digits or more."""
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "-inf" if value < 0 else "inf"
    text = "%.6g" % value
    mantissa, e, exponent = text.partition("e")
    if e:
        text = mantissa + "e" + exponent[0] + exponent[1:].rjust(3, "0")
    return text


class Input:
    """Formatted reads: white space skipped first; after a failure, or once the input has
    ended, every read fails at once."""

    def __init__(self, data):
        self.data, self.at, self.failed = data, 0, False

    def start(self):
        if not self.failed:
            while self.at < len(self.data) and self.data[self.at] in SPACE:
                self.at += 1
            self.failed = self.at == len(self.data)
        return not self.failed

    def integer(self, old):
        if not self.start():
            return old
        match = INTEGER.match(self.data, self.at)
        if not match or not -(2**31) <= int(match.group()) < 2**31:
            self.failed = True
            return old
        self.at = match.end()
        return int(match.group())

    def number(self, old):
        """A float: the old value when nothing was there to look at, 0 for an incomplete
        number, the largest finite float with its sign for one beyond the range."""
        if not self.start():
            return old
        mantissa = MANTISSA.match(self.data, self.at)
        sign, whole, fraction = mantissa.group(1), mantissa.group(2), mantissa.group(3) or b""
        self.at = mantissa.end()
        exponent = EXPONENT.match(self.data, self.at)
        if exponent:
            self.at = exponent.end()
        if not whole + fraction or (exponent and exponent.group(1) is None):
            self.failed = True
            return 0.0
        digits = int(whole + fraction)
        scale = (int(exponent.group(1)) if exponent else 0) - len(fraction)
        # Far beyond the float range either way, without computing 10 to a huge power.
        places = len(str(digits)) + scale
        if digits == 0 or places < -60:
            value = 0.0
        elif places > 60:
            value = math.inf
        else:
            value = to_float32(digits * Fraction(10) ** scale)
        if sign == b"-":
            value = -value
        if math.isinf(value):
            self.failed = True
            return math.copysign(FLOAT_MAX, value)
        return value

    def word(self):
        """A run of bytes other than white space; None when the read fails."""
        if not self.start():
            return None
        match = WORD.match(self.data, self.at)
        self.at = match.end()
        return match.group()


class Output:
    def __init__(self, line_end):
        self.line_end, self.bytes = line_end, bytearray()

    def write(self, value):
        if isinstance(value, bytes):
            self.bytes += value
        elif isinstance(value, float):
            self.bytes += notation(value).encode()
        else:
            self.bytes += str(value).encode()

    def end_line(self):
        self.bytes += self.line_end


def gradepoint(io, out):
    g = h = a = b = c = d = e = f = 0.0
    out.end_line()
    out.write(b"This program only for running curriculum in 'QUARVEL university'")
    out.end_line()
    out.write(b"Now list of the grade point showing the below")
    out.end_line()
    out.write(b"Grade        Grade point        Numerical marking")
    out.end_line()
    for row in [b"  A+              4.00             80% and above",
                b"  A               3.75             75%  to  79%",
                b"  A-              3.50             70%  to  74%",
                b"  B+              3.25             65%  to  69%",
                b"  B               3.00             60%  to  64%",
                b"  B-              2.75             55%  to  59%",
                b"  C+              2.50             50%  to  54%",
                b"  C               2.25             45%  to  49%",
                b"  D               2.00             40%  to  44%",
                b"  F               0.00               Below 40%"]:
        out.end_line()
        out.write(row)
        out.end_line()
    out.end_line()
    out.write(b"  I               ----              Incompleate")
    out.end_line()
    out.write(b"Please type of the number of your theory course :")
    g = io.number(g)
    out.write(b"Please type of the number of your lab course :")
    h = io.number(h)
    out.end_line()
    out.write(b"Please input your first theory course grade point :")
    a = io.number(a)
    out.write(b"Please input your first lab course grade point :")
    b = io.number(b)
    out.write(b"Please input your second theory course grade point :")
    c = io.number(c)
    out.write(b"Please input your second lab course grade point :")
    d = io.number(d)
    out.write(b"Please input your third theory course grade point :")
    e = io.number(e)
    out.write(b"Please input your fourth theory course grade point")
    f = io.number(f)
    out.write(b"Your total CGPA continiously counting,so please wait..........")
    out.end_line()
    # Python's floats are doubles: every step rounds to double, left to right.
    total = double_to_float32(3.0 * a + b + 3.0 * c + d + 3.0 * e + 3.0 * f)
    divisor = 3.0 * g + h
    if divisor != 0:
        average = total / divisor
    elif total == 0:
        average = math.nan
    else:
        average = math.copysign(math.inf, total) * math.copysign(1.0, divisor)
    out.write(b"CGPA :")
    out.write(double_to_float32(average))
    out.write(b"  Up to 4.00")
    out.end_line()
    out.end_line()
    out.write(b"           Designed by :  Zembril")
    out.end_line()
    out.write(b"                                Dept of CSE")
    out.end_line()
    out.write(b"                           QUARVEL UNIVERSITY.")


def arithloop(io, out):
    z = i = j = 0
    out.write(b"How much you use this calculator :")
    z = io.integer(z)
    for _ in range(1, z + 1):
        out.write(b"Please enter your first number....")
        i = io.integer(i)
        out.write(b"Please enter your second number....")
        j = io.integer(j)
        out.write(b"Please enter your operator..")
        x = io.word() or b""
        out.write(b"please wait.......")
        out.write(i)
        out.write(x)
        out.write(j)
        out.write(b"=")
        operator = x[:1]
        if operator in (b"/", b"%") and j == 0:
            out.write(b"undefined")
        elif operator == b"+":
            out.write(int32(i + j))
        elif operator == b"-":
            out.write(int32(i - j))
        elif operator == b"*":
            out.write(int32(i * j))
        elif operator == b"/":
            out.write(int32(truncating_div(i, j)))
        elif operator == b"%":
            out.write(int32(truncating_rem(i, j)))
        else:
            continue
        out.end_line()


def durasplit(io, out):
    i = 0
    out.write(b"ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL")
    out.end_line()
    out.write(b"Please enter your number of the day...")
    i = io.integer(i)
    if i > 364:
        out.write(b"year :")
        out.write(i // 365)
        out.end_line()
        out.write(b"month :")
        out.write(i % 365 // 30)
        out.end_line()
        out.write(b"days :")
        out.write(i % 365 % 30)
    else:
        out.write(b"year : 1" if i > 359 else b"year : 0")
        out.end_line()
        out.write(b"month :")
        out.write(truncating_div(i, 30))
        out.end_line()
        out.write(b"day :")
        out.write(truncating_rem(i, 30))
    out.end_line()
    out.write(b"Congratulation by...")


def divisors(limit):
    """Every positive divisor of `limit`, in increasing order (none below 1)."""
    small = [i for i in range(1, math.isqrt(max(limit, 0)) + 1) if limit % i == 0]
    large = [limit // i for i in reversed(small) if i * i != limit]
    return small + large


def factorlist(io, out):
    y = j = 0
    out.write(b"ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL")
    out.end_line()
    out.end_line()
    out.write(b"How much you calculate divisor number")
    out.end_line()
    y = io.integer(y)
    for _ in range(1, y + 1):
        out.write(b"Please enter your limit...")
        j = io.integer(j)
        for i in divisors(j):
            out.write(i)
            out.end_line()
        out.end_line()
        out.write(b"Congratulation by...")


def signtest(io, out):
    x = 0
    out.write(b"ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL")
    out.end_line()
    out.write(b"Please enter your confused number...")
    x = io.integer(x)
    if x == 0:
        out.write(b"This number is Neutral...")
    elif x < 0:
        out.write(b"This number is negetive...")
    else:
        out.write(b"This number is positive...")
    out.end_line()
    out.write(b"congratulation by")


def lettertri(io, out):
    x = 0
    out.write(b" ")
    out.end_line()
    out.write(b"Enter your targeted number....")
    x = io.integer(x)
    if x & 1:
        out.end_line()
        out.write(b"Odd number is not accepted..try again.thank you")
        return
    for i in range(1, x + 1):
        out.write((b"S" if i % 2 else b"Z") * i)
        out.end_line()
    out.end_line()
    out.write(b"Zembril is the CLEARLY AHEAD.this is the evidence of the reall LOVE")


def sqrtloop(io, out):
    j = x = 0
    out.write(b"ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL")
    out.end_line()
    out.write(b"How much you calculate mathmatical root finding")
    j = io.integer(j)
    for _ in range(1, j + 1):
        out.write(b"Please enter your number...")
        x = io.integer(x)
        out.write(b"your expectant root is :")
        out.write(math.sqrt(x) if x >= 0 else math.nan)
        out.end_line()
        out.write(b"Congratulation by")


DIALOGUES = {f.__name__: f for f in
             [gradepoint, arithloop, durasplit, factorlist, signtest, lettertri, sqrtloop]}


def run(program, typed, line_end=b"\n"):
    out = Output(line_end)
    DIALOGUES[program](Input(typed), out)
    return bytes(out.bytes)


if __name__ == "__main__":
    end = b"\r\n" if sys.argv[2:] == ["crlf"] else b"\n"
    sys.stdout.buffer.write(run(sys.argv[1], sys.stdin.buffer.read(), end))
