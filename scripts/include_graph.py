#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include graph of src/: which modules reach each other through #include "..." lines.

A module is a header and the source of the same name (src/panel/list.h and src/panel/list.cpp);
with --folders, a module is a whole folder (src/panel). Module A depends on module B when a file
of A includes a header of B. A circle is a set of modules that all reach each other; the script
prints every circle of more than one module, the number of files in it, and, with --edges, the
arrows inside it.

With --without=MODULE, that module and its arrows are left out: --folders --without=app shows
how the subsystems reach each other apart from the controller that holds them all.

    scripts/include_graph.py [--folders] [--without=MODULE] [--edges] [SRC_DIR]
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def modules(src):
    files = defaultdict(list)
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(folder, name), src)
                files[os.path.splitext(path)[0]].append(path)
    return files


def edges(src, files):
    arrows = defaultdict(set)
    for module, paths in files.items():
        for path in paths:
            with open(os.path.join(src, path), encoding="utf-8") as text:
                for target in INCLUDE.findall(text.read()):
                    other = os.path.splitext(target)[0]
                    if other in files and other != module:
                        arrows[module].add(other)
    return arrows


def circles(nodes, arrows):
    """Tarjan's strongly connected components, iteratively."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(arrows[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(arrows[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found, key=len, reverse=True)


def by_folder(files, arrows):
    folders = defaultdict(list)
    for module, paths in files.items():
        folders[os.path.dirname(module) or "."].extend(paths)
    joined = defaultdict(set)
    for module, targets in arrows.items():
        for target in targets:
            a, b = os.path.dirname(module) or ".", os.path.dirname(target) or "."
            if a != b:
                joined[a].add(b)
    return folders, joined


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    files = modules(src)
    arrows = edges(src, files)
    if "--folders" in sys.argv:
        files, arrows = by_folder(files, arrows)
    for option in sys.argv[1:]:
        if option.startswith("--without="):
            left_out = option.split("=", 1)[1]
            files.pop(left_out, None)
            arrows.pop(left_out, None)
            for targets in arrows.values():
                targets.discard(left_out)
    total = sum(len(a) for a in arrows.values())
    found = circles(files.keys(), arrows)
    print(f"{len(files)} modules, {total} arrows, {len(found)} circle(s)")
    for component in found:
        members = set(component)
        inside = sorted((a, b) for a in component for b in arrows[a] if b in members)
        count = sum(len(files[m]) for m in component)
        print(f"circle of {len(component)} modules ({count} files, {len(inside)} arrows):")
        for module in component:
            print(f"  {module}")
        if "--edges" in sys.argv:
            for a, b in inside:
                print(f"    {a} -> {b}")


if __name__ == "__main__":
    main()
