#!/usr/bin/env python3
"""The Windows viewer under wine beside the terminal viewer: start to the
first frame and memory, on the same documents, each program in an 80x25
pseudo-terminal of its own, driven in turn so that both see the same load.

  bench/windows_bench.py TILDESHOW [--starts N] [--prefix DIR]

For each document (the tour and a document that fills an image) it makes a
file with make --native and one with make --windows, then starts each N
times: the time from the start to the first frame (the status line's
"Row=0001,Col=001" in the output) and, at that frame, the resident memory
of the viewer's process (for wine, the Windows program's process), and
apart from it wine's console process conhost.exe, and the wine server and
the prefix's services, which every Windows program under wine shares. Wine is
measured warm (its server and services already running, as for every
program after the first) and cold (the server ended before each start).
Prints the tables in Markdown.
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
FIRST_FRAME = b"Row=0001,Col=001"


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def processes():
    """pid -> (parent, command line) of every process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{name}/cmdline", "rb") as f:
                args = f.read().replace(b"\0", b" ").decode(errors="replace")
            table[int(name)] = (parent, args)
        except OSError:
            continue
    return table


def run_once(argv, env, wine):
    """Seconds to the first frame and the KiB resident then: the viewer's
    process, its console's (wine's conhost.exe; 0 for the terminal viewer)
    and the wine processes every program shares."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    started = time.monotonic()
    child = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env,
                             start_new_session=True)
    os.close(slave)
    seen = b""
    first = None
    deadline = started + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        seen = (seen + data)[-4096:]
        if FIRST_FRAME in seen:
            first = time.monotonic() - started
            break
    if first is None:
        child.kill()
        raise SystemExit(f"no first frame from {argv}: {seen[-200:]!r}")
    time.sleep(0.3)  # the frame written whole, the console settled
    own = rss_kib(child.pid)
    console = 0
    shared = 0
    if wine:
        for pid, (parent, args) in processes().items():
            if "conhost.exe" in args and parent in (child.pid, 1) and "--unix" in args:
                console += rss_kib(pid)
            elif "wineserver" in args or "C:\\windows\\system32\\" in args:
                shared += rss_kib(pid)
    os.write(master, b"\x1b")
    try:
        child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    # Whatever the viewer still had to say.
    while select.select([master], [], [], 0.1)[0]:
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    os.close(master)
    return first, own, console, shared


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tildeshow")
    parser.add_argument("--starts", type=int, default=10)
    parser.add_argument("--prefix", help="the wine prefix (default: a new one, booted here)")
    args = parser.parse_args()
    if not os.access(WINE, os.X_OK):
        raise SystemExit(f"{WINE} is missing: scripts/bootstrap installs wine64")
    work = tempfile.mkdtemp(prefix="windows-bench.")
    prefix = args.prefix or os.path.join(work, "prefix")
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "NO_COLOR")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", WINEPREFIX=prefix,
               WINEDEBUG="-all")
    if not args.prefix:
        subprocess.run([WINE, "wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    documents = {"the tour": os.path.join(root, "docs", "builtin.txt")}
    full = os.path.join(work, "full.txt")
    with open(full, "w") as f:
        for i in range(900):
            f.write(f"Line {i:04d} of a document that fills an image, words to fill the row\n"[:62]
                    + "\n")
    documents["900 lines, 57,600 text bytes"] = full

    print(f"machine: {os.cpu_count()} processors, load average "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}; {args.starts} starts of each\n")
    print("| document | program | file bytes | first frame (median) | ratio | resident KiB "
          "(median) | ratio | its console KiB | wine's shared processes KiB |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, source in documents.items():
        native = os.path.join(work, "doc")
        windows = os.path.join(work, "doc.exe")
        for flag, out in (("--native", native), ("--windows", windows)):
            subprocess.run([args.tildeshow, "make", flag, "-o", out, source], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = {"terminal viewer (--native)": [], "Windows viewer, wine warm": [],
                   "Windows viewer, wine cold": []}
        subprocess.run([WINE, "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for _ in range(args.starts):
            results["terminal viewer (--native)"].append(run_once([native], env, False))
            results["Windows viewer, wine warm"].append(run_once([WINE, windows], env, True))
        for _ in range(args.starts):
            subprocess.run([WINESERVER, "-k"], env=env, stderr=subprocess.DEVNULL)
            subprocess.run([WINESERVER, "-w"], env=env, stderr=subprocess.DEVNULL)
            results["Windows viewer, wine cold"].append(run_once([WINE, windows], env, True))
        base = results["terminal viewer (--native)"]
        base_time = statistics.median(r[0] for r in base)
        base_memory = statistics.median(r[1] for r in base)
        for program, runs in results.items():
            t = statistics.median(r[0] for r in runs)
            m = statistics.median(r[1] for r in runs)
            console = statistics.median(r[2] for r in runs)
            shared = statistics.median(r[3] for r in runs)
            size = os.path.getsize(native if "native" in program else windows)
            print(f"| {name} | {program} | {size:,} | {t * 1000:.1f} ms | {t / base_time:.0f} | "
                  f"{m:,.0f} | {m / base_memory:.1f} | {console:,.0f} | {shared:,.0f} |")
    # Wine's own cost: a Windows program that does nothing, started and
    # ended, warm.
    nothing = os.path.join(work, "nothing.exe")
    if shutil.which("x86_64-w64-mingw32-gcc"):
        source = os.path.join(work, "nothing.c")
        with open(source, "w") as f:
            f.write("int main(void) { return 0; }\n")
        subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", nothing, source], check=True)
        times = []
        for _ in range(args.starts + 1):
            master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            started = time.monotonic()
            subprocess.run([WINE, nothing], stdin=slave, stdout=slave, stderr=slave, env=env,
                           start_new_session=True)
            times.append(time.monotonic() - started)
            os.close(slave)
            os.close(master)
        print(f"\nwine's floor, warm: a Windows program that does nothing, in the same "
              f"pseudo-terminal, runs to its end in {statistics.median(times[1:]) * 1000:.0f} ms "
              f"(median of {args.starts})")
    subprocess.run([WINESERVER, "-k"], env=env, stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
