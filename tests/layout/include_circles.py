#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when source files include each other round in a circle.

A header and its source file count as one unit, so a.cpp including b.h while
b.cpp includes a.h is a circle too. Usage: include_circles.py SRC [FOLDER...];
with folders, only circles touching them are reported."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(src):
    graph = {}
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.splitext(os.path.relpath(path, src))[0]
            with open(path, encoding="utf-8", errors="replace") as f:
                wanted = {os.path.splitext(i)[0] for i in INCLUDE.findall(f.read())}
            graph.setdefault(unit, set()).update(wanted - {unit})
    return {u: {v for v in out if v in graph} for u, out in graph.items()}


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    sys.setrecursionlimit(10000)

    def visit(u):
        index[u] = low[u] = len(index)
        stack.append(u)
        on.add(u)
        for v in graph[u]:
            if v not in index:
                visit(v)
                low[u] = min(low[u], low[v])
            elif v in on:
                low[u] = min(low[u], index[v])
        if low[u] == index[u]:
            part = []
            while True:
                v = stack.pop()
                on.discard(v)
                part.append(v)
                if v == u:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for u in sorted(graph):
        if u not in index:
            visit(u)
    return found


def main():
    src, folders = sys.argv[1], sys.argv[2:]
    bad = [c for c in circles(units(src))
           if not folders or any(u.split("/")[0] in folders for u in c)]
    for c in bad:
        print("include circle of %d units: %s" % (len(c), " ".join(c)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
