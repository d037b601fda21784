#!/usr/bin/env python3
"""Writes the order in which tildeshow's functions are placed in its code.

The kernel maps an executable's pages around each page a program touches, so
the functions a viewing start runs, scattered through the code, bring most
of it into memory. Placed together they take a few pages. This runs
tildeshow under callgrind in an 80x25 pseudo-terminal (an image shown, a few
keys, Esc) and writes the functions it ran that the binary defines, one
symbol a line, sorted.

usage: scripts/code_order.py TILDESHOW OUT [TILDESHOW ...]
The profiles of several builds (their optimisers name clones differently)
are joined.
"""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = [b"\x1b[B", b"\x1b[6~", b"\x1b[A", b"\x1b[5~", b"\x1b[F", b"\x1b[H", b"F", b"\x1b", b"\x1b"]


def drain(fd, quiet, limit):
    """Reads until `quiet` seconds pass without output (at most `limit`)."""
    got, last, start = False, time.time(), time.time()
    while time.time() - start < limit:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                if not os.read(fd, 65536):
                    return False
            except OSError:
                return False
            got, last = True, time.time()
        elif got and time.time() - last > quiet:
            return True
    return True


def profile(tildeshow, image, out):
    env = {k: v for k, v in os.environ.items() if k not in ("LESS", "COLORTERM", "NO_COLOR")}
    env.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
    cmd = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
           tildeshow, "--commands", "deny", image]
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execvpe(cmd[0], cmd, env)
    drain(fd, 1.0, 30)
    for key in KEYS:
        os.write(fd, key)
        if not drain(fd, 0.5, 10):
            break
    os.waitpid(pid, 0)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = [sys.argv[1]] + sys.argv[3:]
    order = []
    seen = set()
    with tempfile.TemporaryDirectory() as folder:
        text = os.path.join(folder, "doc.txt")
        with open(text, "w") as f:
            for i in range(900):
                f.write(f"line {i} of a document shown in the viewer, {'word ' * (i % 8)}\n")
        for n, program in enumerate(programs):
            image = os.path.join(folder, "doc.exe")
            subprocess.run([program, "make", text, "-o", image], check=True)
            defined = set(subprocess.run(["nm", "--defined-only", program], check=True,
                                         capture_output=True, text=True).stdout.split())
            out = os.path.join(folder, f"callgrind.{n}")
            profile(program, image, out)
            with open(out) as f:
                for line in f:
                    m = re.match(r"c?fn=\(\d+\) (\S+)", line)
                    if m and m.group(1) in defined and m.group(1) not in seen:
                        seen.add(m.group(1))
                        order.append(m.group(1))
    # Sorted: the set is what keeps them together, and a sorted file changes
    # only where the functions run change.
    with open(sys.argv[2], "w") as f:
        f.write("".join(s + "\n" for s in sorted(order)))
    print(f"{sys.argv[2]}: {len(order)} functions")


if __name__ == "__main__":
    main()
