#!/usr/bin/env python3
"""Fails when a source of the player includes a header of a layer above its own.

The player is built in layers, each using only those below it:

    platform < scenario, script < world/window < world/model < world/view < world/rules
             < world/menus < app

scenario/ and script/ stand side by side: neither includes the other. platform/host/ is part of
platform/. A header directly in world/ (the generated world/WorldTexts.h) sits under every world
layer. Only quoted includes that name one of these folders are read; system headers and the
files of other folders (tests, tools) are not the check's business.

Usage: check_layers.py [ROOT]   (the source tree; the current folder by default)

Every upward include is printed as `file:line: includes "header" (its layer), above <layer>`,
and the check exits 1; a file in a folder of no layer is named too. Exits 0 with a count
otherwise.
"""

import os
import re
import sys

# The tiers from the bottom; the layers of one tier may not include one another.
TIERS = [
    ["platform"],
    ["scenario", "script"],
    ["world"],
    ["world/window"],
    ["world/model"],
    ["world/view"],
    ["world/rules"],
    ["world/menus"],
    ["app"],
]
RANK = {layer: rank for rank, tier in enumerate(TIERS) for layer in tier}
TOP_FOLDERS = ["platform", "scenario", "script", "world", "app"]
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """The layer of a path below the source root; None outside the five folders; "" for a
    folder of the world that is no layer."""
    parts = path.split("/")
    top = parts[0]
    if top not in TOP_FOLDERS or len(parts) < 2:
        return None
    if top != "world":
        return top
    if len(parts) == 2:
        return "world"
    layer = "world/" + parts[1]
    return layer if layer in RANK else ""


def may_include(source, target):
    if source == target:
        return True
    return RANK[target] < RANK[source]


def sources(root):
    for top in TOP_FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    problems = []
    files = 0
    includes = 0
    for path in sources(root):
        files += 1
        source = layer_of(path)
        if source == "":
            problems.append(f"{path}: in a folder of world/ that is no layer")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                target = layer_of(header)
                if target is None:
                    continue
                includes += 1
                if target == "":
                    problems.append(f'{path}:{number}: includes "{header}", in a folder of '
                                    "world/ that is no layer")
                elif not may_include(source, target):
                    where = "beside" if RANK[target] == RANK[source] else "above"
                    problems.append(f'{path}:{number}: includes "{header}" ({target}), {where} '
                                    f"{source}")
    for problem in problems:
        print(problem)
    if problems:
        count = len(problems)
        print(f"layers: {count} problem{'' if count == 1 else 's'} in {files} files")
        return 1
    print(f"layers: {files} files, {includes} includes, none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
