#!/usr/bin/env python3
"""Writes the order in which tildeshow's functions are placed in its code.

The kernel maps an executable's pages around each page a program touches, so
the functions a viewing start runs, scattered through the code, bring most
of it into memory. Placed together they take a few pages. This runs
tildeshow under callgrind in an 80x25 pseudo-terminal (an image shown and
Esc; the image again with a few keys; a text shown with the same keys) and
writes the functions it ran that the binary defines, one symbol a line, in
three groups, each sorted: those up to an image's first frame, with the
tables (named data) read by then (valgrind's lackey), then the functions
its keys add, then those a text adds (making its image in memory), the
later two after a comment line each. An image's first frame so maps only
the first group.

usage: scripts/code_order.py TILDESHOW OUT [TILDESHOW ...]
The profiles of several builds (their optimisers name clones differently)
are joined. After the functions a start runs are renamed, split or removed,
make the file again from the builds of `make` and `make bench`:
  scripts/code_order.py build/tildeshow apps/tildeshow/code_order.txt \
      build-bench/tildeshow

       scripts/code_order.py --check TILDESHOW ORDER
Fails naming each function of ORDER that TILDESHOW no longer has (the test
tildeshow.code_order_names_its_functions). A name is there if the binary
defines it, or a clone of it (.constprop, .isra, .part, .cold: optimisers
name them differently), or another variant of the same constructor or
destructor, or if its debug information holds it (a function this build
inlined everywhere). Without debug information a name not defined cannot
be told from one removed, and the check is skipped (77).
"""
import bisect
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


def profile(tildeshow, document, out, keys, tool=("--tool=callgrind", "--demangle=no")):
    env = {k: v for k, v in os.environ.items() if k not in ("LESS", "COLORTERM", "NO_COLOR")}
    env.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
    target = "--log-file=" if "--tool=lackey" in tool else "--callgrind-out-file="
    cmd = ["valgrind", *tool, target + out, tildeshow, "--commands", "deny", document]
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execvpe(cmd[0], cmd, env)
    drain(fd, 1.0, 30)
    for key in keys:
        os.write(fd, key)
        if not drain(fd, 0.5, 10):
            break
    os.waitpid(pid, 0)


def tables_read(tildeshow, image, folder):
    """The tables (named data) a start reads, by valgrind's lackey, in the
    order first read."""
    sized = subprocess.run(["nm", "-S", "--defined-only", tildeshow], check=True,
                           capture_output=True, text=True).stdout.split("\n")
    tables = sorted((int(f[0], 16), int(f[1], 16), f[3]) for f in
                    (line.split() for line in sized)
                    if len(f) == 4 and f[2] in "rRdDbBvVu" and int(f[1], 16) > 0)
    starts = [t[0] for t in tables]
    log = os.path.join(folder, "lackey.log")
    profile(tildeshow, image, log, [b"\x1b"], ("--tool=lackey", "--trace-mem=yes"))
    # valgrind loads a position-independent program at 0x108000. Reads are
    # counted from the program's entry on: before it, the loader's
    # relocations touch every table that holds an address.
    entry = next((int(f[0], 16) for f in (line.split() for line in sized)
                  if len(f) == 4 and f[3] == "_start"), None)
    elf_type = open(tildeshow, "rb").read(18)[16]
    base = 0x108000 if elf_type == 3 else 0
    read, seen, started = [], set(), False
    access = re.compile(r"^ [LSM] ([0-9a-f]+),")
    with open(log) as f:
        for line in f:
            if not started:
                started = entry is not None and line.startswith(f"I  {entry + base:08x},")
                continue
            m = access.match(line)
            if not m:
                continue
            address = int(m.group(1), 16) - base
            # Data with no name of its own (a library's static tables) is
            # placed with the named table before it, in the same section.
            i = bisect.bisect_right(starts, address) - 1
            if i >= 0 and address < tables[i][0] + max(tables[i][1], 4096) and \
                    tables[i][2] not in seen:
                seen.add(tables[i][2])
                read.append(tables[i][2])
    if not started:
        sys.exit(f"{tildeshow}: its entry not found where valgrind loads the program")
    return read


def plain(symbol):
    """A symbol without its clone suffix, its constructor or destructor
    variant made one (C1, C2, C4 are the same constructor)."""
    if symbol.startswith("_Z"):
        symbol = symbol.split(".", 1)[0]
    return re.sub(r"(C[1-5]|D[0-5])(?=[EI])", lambda m: m.group(1)[0], symbol)


def without_parameters(demangled):
    """tildeshow::f(int) const -> tildeshow::f"""
    name = re.sub(r"( const| volatile| &&| &)+$", "", demangled)
    if not name.endswith(")"):
        return name
    depth = 0
    for i in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[i], 0)
        if depth == 0:
            return name[:i]
    return name


def debug_names(program):
    """The linkage names in the debug information, and the qualified names
    of the functions declared there (those of internal linkage have no
    linkage name). None where the binary has no debug information."""
    dump = subprocess.Popen(["readelf", "--debug-dump=info", program], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, errors="replace")
    linkage, qualified = set(), set()
    scopes = []  # per depth: (tag, name)
    die = re.compile(r"^ <(\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
    attribute = re.compile(r"^\s+<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (?:\(indirect[^)]*\): )?(.*)$")
    scope_tags = {"DW_TAG_namespace", "DW_TAG_class_type", "DW_TAG_structure_type",
                  "DW_TAG_union_type"}
    seen = False
    for line in dump.stdout:
        m = die.match(line)
        if m:
            seen = True
            depth, tag = int(m.group(1)), m.group(2)
            del scopes[depth:]
            scopes.append([tag, "(anonymous namespace)" if tag == "DW_TAG_namespace" else None])
            continue
        m = attribute.match(line)
        if not m or not scopes:
            continue
        name, value = m.group(1), m.group(2).strip()
        if name in ("DW_AT_linkage_name", "DW_AT_MIPS_linkage_name"):
            linkage.add(plain(value))
        elif name == "DW_AT_name":
            scopes[-1][1] = value
            if scopes[-1][0] == "DW_TAG_subprogram" and all(
                    tag in scope_tags and outer for tag, outer in scopes[1:-1]):
                qualified.add("::".join(outer for _, outer in scopes[1:]))
    dump.wait()
    return (linkage, qualified) if seen else None


def check(program, order_file):
    with open(order_file) as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    nm = subprocess.run(["nm", "--defined-only", program], check=True, capture_output=True,
                        text=True).stdout.split("\n")
    defined = {plain(line.split()[-1]) for line in nm if len(line.split()) >= 3}
    missing = [n for n in names if plain(n) not in defined]
    if missing:
        debug = debug_names(program)
        if debug is None:
            print(f"{program} has no debug information: {len(missing)} names of {order_file} "
                  "it does not define cannot be told from removed ones")
            sys.exit(77)
        linkage, qualified = debug
        demangled = subprocess.run(["c++filt"], input="\n".join(plain(n) for n in missing),
                                   check=True, capture_output=True, text=True).stdout.split("\n")
        missing = [n for n, d in zip(missing, demangled)
                   if plain(n) not in linkage and without_parameters(d) not in qualified]
    for n in missing:
        print(f"{order_file}: {program} has no function {n}")
    if missing:
        print(f"{len(missing)} of {len(names)} names are gone: make the file again "
              "(scripts/code_order.py, see its usage)")
        sys.exit(1)
    print(f"{order_file}: all {len(names)} names are functions of {program}")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        check(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) < 3 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    programs = [sys.argv[1]] + sys.argv[3:]
    # The functions of each way in, each run on every program, in order.
    # The program's entry, and the registration of its unwinding tables
    # that the C runtime's start-up code makes (with libgcc linked in), run
    # first of all, and callgrind names neither.
    first = ["_start", "__register_frame_info"]
    groups = [list(first), [], []]
    seen = set(first)
    with tempfile.TemporaryDirectory() as folder:
        text = os.path.join(folder, "doc.txt")
        with open(text, "w") as f:
            for i in range(800):
                f.write(f"line {i} of a document shown in the viewer, {'word ' * (i % 7)}caf\u00e9\n")
        for n, program in enumerate(programs):
            image = os.path.join(folder, "doc.exe")
            subprocess.run([program, "make", text, "-o", image], check=True)
            symbols = subprocess.run(["nm", "--defined-only", program], check=True,
                                     capture_output=True, text=True).stdout.split("\n")
            defined = {line.split()[-1] for line in symbols if len(line.split()) >= 3}
            # The tables too: a start's reads of them are as scattered.
            for name in tables_read(program, image, folder):
                if name not in seen:
                    seen.add(name)
                    groups[0].append(name)
            runs = ((image, [b"\x1b"]), (image, KEYS), (text, KEYS))
            for g, (group, (document, keys)) in enumerate(zip(groups, runs)):
                out = os.path.join(folder, f"callgrind.{n}.{g}")
                profile(program, document, out, keys)
                with open(out) as f:
                    for line in f:
                        m = re.match(r"c?fn=\(\d+\) (\S+)", line)
                        if not m:
                            continue
                        name = m.group(1)
                        if name in defined and name not in seen:
                            seen.add(name)
                            group.append(name)
    # Sorted within each group: the set is what keeps them together, and a
    # sorted file changes only where the functions run change.
    with open(sys.argv[2], "w") as f:
        f.write("".join(s + "\n" for s in sorted(groups[0])))
        f.write("# What the keys add.\n")
        f.write("".join(s + "\n" for s in sorted(groups[1])))
        f.write("# What a text adds: making its image in memory.\n")
        f.write("".join(s + "\n" for s in sorted(groups[2])))
    print(f"{sys.argv[2]}: {len(groups[0])} functions to the first frame, then "
          f"{len(groups[1])} for the keys, {len(groups[2])} for a text")


if __name__ == "__main__":
    main()
