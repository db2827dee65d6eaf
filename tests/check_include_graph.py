#!/usr/bin/env python3
"""Fails on a loop of #include "..." among the files of src/, or on an include
that goes up a layer (core < cli, core < pictures < app; in app: common < dialogs < main window).

A header and its source are one unit for the loop check: when a.cpp includes
b.h and b.cpp includes a.h, the two units call each other, which is a loop too.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_EXTS = ('.h', '.hpp', '.cpp', '.cc')


def layer(rel):
    """Rank and name of the layer that holds a file under src/; a file may include its own layer or lower."""
    parts = rel.split('/')
    if parts[0] == 'core':
        return 0, 'core'
    if parts[0] == 'cli':
        return 1, 'cli'
    if parts[0] == 'pictures':
        return 1, 'pictures'
    if parts[0] == 'app':
        sub = parts[1] if len(parts) > 2 else ''
        if sub == 'common':
            return 1, 'app/common'
        if sub in ('catalogue', 'store', 'details', 'renaming'):
            return 2, 'app/dialogs'
        # The ribbon is a view over the main window's actions: part of the window, so
        # nothing below the window includes it.
        if sub in ('mainwindow', 'ribbon'):
            return 3, 'app/mainwindow'
        return 4, 'app/program'  # main.cpp and what only it uses
    return 5, parts[0]


def same_front_end(a, b):
    # cli and app sit side by side on the core: neither may include the other. The picture
    # library sits on the core too, and only the desktop program includes it: the core and
    # the command-line tool load it.
    fa, fb = a.split('/')[0], b.split('/')[0]
    return fa == fb or fb == 'core' or (fa, fb) == ('app', 'pictures')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
    root = os.path.normpath(root)
    # Where a quoted include is looked for, as the build sets it up: the folder of the
    # including file, then its target's own folder, then the core's.
    search = {'core': ['core'], 'cli': ['cli', 'core'], 'pictures': ['pictures', 'core'],
              'app': ['app', 'pictures', 'core']}
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(SOURCE_EXTS):
                files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/'))
    files.sort()
    known = set(files)

    edges = set()
    for rel in files:
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            candidates = [os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, '/')]
            candidates += [d + '/' + target for d in search.get(rel.split('/')[0], [])]
            hit = next((c for c in candidates if c in known), None)
            if hit and hit != rel:
                edges.add((rel, hit))  # generated headers (version.h) and system headers are not in src/

    problems = []
    upward = sorted((a, b) for a, b in edges
                    if not same_front_end(a, b) or layer(b)[0] > layer(a)[0])
    for a, b in upward:
        problems.append('upward include: %s (%s) includes %s (%s)' % (a, layer(a)[1], b, layer(b)[1]))

    def unit(rel):
        return os.path.splitext(rel)[0]

    file_cycles = cycles(files, edges)
    unit_edges = {(unit(a), unit(b)) for a, b in edges if unit(a) != unit(b)}
    unit_cycles = cycles(sorted({unit(f) for f in files}), unit_edges)
    for c in file_cycles:
        problems.append('include loop of files: ' + ' -> '.join(c + [c[0]]))
    for c in unit_cycles:
        problems.append('include loop of header/source units: ' + ' -> '.join(c + [c[0]]))

    print('include graph of %s: %d files, %d include edges, %d file loops, %d unit loops, %d upward edges'
          % (root, len(files), len(edges), len(file_cycles), len(unit_cycles), len(upward)))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


def cycles(nodes, edges):
    """The strongly connected parts of more than one node (Tarjan), each given as one loop through it."""
    out = {n: [] for n in nodes}
    for a, b in sorted(edges):
        out.setdefault(a, []).append(b)
        out.setdefault(b, [])
    index, low, stack, on_stack, parts = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in out[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                parts.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(out):
        if v not in index:
            visit(v)
    return [loop_through(p, out) for p in sorted(parts)]


def loop_through(part, out):
    # A path from the part's first node back to itself, inside the part.
    members, start = set(part), part[0]
    previous, queue = {start: None}, [start]
    while queue:
        v = queue.pop(0)
        for w in out[v]:
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path))
            if w in members and w not in previous:
                previous[w] = v
                queue.append(w)
    return part


if __name__ == '__main__':
    sys.exit(main())
