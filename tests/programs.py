"""How the test scripts start a program: directly, or under an emulator (wine for a
Windows build), and the line end its output uses. CTest passes these in the environment:

    TEST_EMULATOR    command that runs a program of the target system, if not this one
    TEST_EXE_SUFFIX  ending of a program's file name (".exe" on Windows, ".wasm" for WASI)
    TEST_LINE_END    "crlf" when the programs end lines with \\r\\n
    TEST_SANITIZED   "1" when the programs are built with the sanitizers
"""
import os
import resource
import shlex

EMULATOR = shlex.split(os.environ.get("TEST_EMULATOR", ""))
SUFFIX = os.environ.get("TEST_EXE_SUFFIX", "")
LINE_END = b"\r\n" if os.environ.get("TEST_LINE_END") == "crlf" else b"\n"
EMULATED = bool(EMULATOR)
WINDOWS = SUFFIX == ".exe"
# WebAssembly modules, run under Node.js: no signals, no pipe widening, a stack of their own.
WASI = SUFFIX == ".wasm"
# The sanitizers reserve terabytes of address space: no cap on it can hold them.
SANITIZED = os.environ.get("TEST_SANITIZED") == "1"
# qemu-user runs Linux programs of another processor; wine runs Windows programs.
QEMU = EMULATED and os.path.basename(EMULATOR[0]).startswith("qemu-")
WINE = EMULATED and any(os.path.basename(word).startswith("wine") for word in EMULATOR)


def path(bindir, name):
    return os.path.join(bindir, name + SUFFIX)


def command(binary, stack=None):
    """The command that starts `binary`. Under qemu a `stack` limit, in bytes, must be given
    to the emulator, since qemu gives the program a stack of its own."""
    if stack and QEMU:
        return EMULATOR + ["-s", str(stack), binary]
    return EMULATOR + [binary]


def with_line_ends(text):
    """Output written with "\\n" for a line end, as the target system writes it."""
    return text.replace(b"\n", LINE_END)


def address_space_cap(size):
    """A preexec_fn that caps the program's address space at `size` bytes; None, saying so,
    under an emulator or the sanitizers, which need more than that for themselves."""
    if EMULATED or SANITIZED:
        print(f"skip the {size >> 20} MiB address-space cap: the emulator or the sanitizers"
              " need more for themselves")
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (size, size))


def first_difference(expected, actual):
    """Where two outputs part, with the expected and actual bytes around that place."""
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    start = max(0, at - 40)
    return (f"    first difference at byte {at} (expected {len(expected)} bytes, got {len(actual)})\n"
            f"    expected: {expected[start:at + 40]!r}\n"
            f"    actual:   {actual[start:at + 40]!r}")
