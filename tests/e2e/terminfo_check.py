#!/usr/bin/env python3
"""Checks that bytes written to a terminal use only what its terminfo entry
defines.

usage: terminfo_check.py TERM ROWS COLUMNS FILE

Every escape sequence and control character in FILE must be one that some
string capability of TERM's entry holds, expanded here with the parameters
a screen of ROWS x COLUMNS can take (the database's own tparm), or the pad
character where the entry asks for delays, or, where the entry has the XT
flag, xterm's window title and title stack. An SGR
sequence (ESC [ ... m) passes when each of its parameters is one the
entry's SGR sequences use: the viewer joins the entry's attributes into one
sequence. Prints each sequence the entry lacks and exits 1; exits 0 when
there is none.
"""
import curses
import itertools
import re
import subprocess
import sys

ESC = 0x1B
BEL = 0x07


def tokens(data):
    """The escape sequences and control characters of data, in order."""
    out = []
    i = 0
    while i < len(data):
        b = data[i]
        if b == ESC and i + 1 < len(data):
            j = i + 1
            if data[j] == ord('['):  # CSI: parameters, intermediates, a final byte
                j += 1
                while j < len(data) and 0x30 <= data[j] <= 0x3F:
                    j += 1
                while j < len(data) and 0x20 <= data[j] <= 0x2F:
                    j += 1
                out.append(bytes(data[i:j + 1]))
                i = j + 1
            elif data[j] == ord(']'):  # OSC: up to BEL or ST
                k = j + 1
                while k < len(data) and data[k] != BEL and data[k:k + 2] != b'\x1b\\':
                    k += 1
                out.append(('osc', bytes(data[i:data.find(b';', i, k) + 1 or k])))
                i = k + (1 if k < len(data) and data[k] == BEL else 2)
            else:  # ESC, intermediates, a final byte
                while j < len(data) and 0x20 <= data[j] <= 0x2F:
                    j += 1
                out.append(bytes(data[i:j + 1]))
                i = j + 1
        elif b < 0x20 or b == 0x7F:
            out.append(bytes([b]))
            i += 1
        else:
            i += 1
    return out


def sgr_parameters(token):
    body = token[2:-1].decode('ascii', 'replace')
    return {p if p else '0' for p in body.split(';')}


def expansions(term, rows, columns):
    """Every string the entry's capabilities give, with every parameter a
    screen of this size takes."""
    names = subprocess.run(['infocmp', '-1', '-x', '-I', term], capture_output=True, text=True,
                           check=True).stdout
    caps = set()
    for line in names.splitlines():
        m = re.match(r'\t([A-Za-z0-9_]+)=', line)
        if m:
            caps.add(m.group(1))
    colours = max(curses.tigetnum('colors'), 0)
    counts = range(0, max(rows, columns) + 1)
    out = []
    for cap in sorted(caps):
        s = curses.tigetstr(cap)
        if not s:
            continue
        # The delays the entry asks for, as tputs sends them: pad characters.
        if re.search(rb'\$<[0-9.*/]+>', s) and curses.tigetflag('npc') <= 0:
            out.append(curses.tigetstr('pad') or b'\x00')
        s = re.sub(rb'\$<[0-9.*/]+>', b'', s)
        if b'%' not in s:
            out.append(s)
            continue
        if b'%s' in s:  # a string parameter (the clipboard's Ms): nothing the viewer sends
            continue
        if cap == 'cup':
            params = itertools.product(range(rows), range(columns))
        elif cap == 'csr':
            params = ((t, b) for t in range(rows) for b in range(t, rows))
        elif cap == 'sgr':
            params = itertools.product((0, 1), repeat=9)
        elif cap in ('setaf', 'setab', 'setf', 'setb'):
            params = ((c,) for c in range(min(colours, 256)))
        else:
            params = ((n,) for n in counts)
        for p in params:
            try:
                out.append(re.sub(rb'\$<[0-9.*/]+>', b'', curses.tparm(s, *p)))
            except curses.error:
                pass
    return out


def main():
    term, rows, columns, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    curses.setupterm(term, 1)
    allowed = set()
    osc = set()
    sgr = set()
    for e in expansions(term, rows, columns):
        for t in tokens(e):
            if isinstance(t, tuple):
                osc.add(t[1])
            elif t.endswith(b'm') and t.startswith(b'\x1b['):
                sgr |= sgr_parameters(t)
            else:
                allowed.add(t)
        # A string that ends in an OSC's start (tsl) opens one.
        m = re.search(rb'\x1b\][0-9]*;?$', e)
        if m:
            osc.add(m.group(0))
    # An entry that says it speaks xterm's extensions (the XT flag, as tmux
    # reads it) takes xterm's window title and its title stack.
    if curses.tigetflag('XT') > 0:
        osc.add(b'\x1b]2;')
        allowed |= {b'\x1b[22;0t', b'\x1b[23;0t'}
    with open(path, 'rb') as f:
        data = f.read()
    lacking = {}
    for t in tokens(data):
        if isinstance(t, tuple):
            ok = t[1] in osc
            shown = t[1]
        elif t.startswith(b'\x1b[') and t.endswith(b'm'):
            ok = sgr_parameters(t) <= sgr
            shown = t
        else:
            ok = t in allowed
            shown = t
        if not ok:
            lacking[shown] = lacking.get(shown, 0) + 1
    for t, n in sorted(lacking.items()):
        print(f'{term} has no {t!r} (written {n} times)')
    sys.exit(1 if lacking else 0)


if __name__ == '__main__':
    main()
