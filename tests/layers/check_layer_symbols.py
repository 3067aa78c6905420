#!/usr/bin/env python3
"""Fails when an object of the player refers to a symbol that only a layer above its own defines.

The include check sees what a source names; a body that a lower layer calls can still live in a
higher one, with no include to show it (a method declared in a model header and defined in the
rules). This check reads the built objects instead: every source of a layer (the same layers as
check_layers.py) is found in the build's compile database with its object, and `nm` lists what
each object defines and what it leaves undefined. A reference is upward when every object that
defines the symbol lies in a layer the referring one may not include: above it, or beside it.
Symbols no object of the player defines (the C++ library, the host's libraries) are not the
check's business.

The scenario's records leave the bodies of their behaviour to the program that links them: the
world's, or in a program without the world the neutral ones of scenario/neutral/ (the build
refuses a program with both). So a reference from the scenario to a symbol the neutral bodies
define is the records' own seam; the neutral bodies count for no other reference, since they are
never linked beside the world.

Usage: check_layer_symbols.py NM BUILD SOURCE
  NM      the nm of the build's toolchain
  BUILD   the build tree (its compile_commands.json names the objects)
  SOURCE  the source tree

Every upward reference is printed as `object (source, layer): refers to symbol, defined only in
source (layer), above|beside layer`, and the check exits 1; so does an object that is not built.
Exits 0 with a count otherwise.
"""

import json
import os
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import RANK, layer_of, may_include  # noqa: E402

NEUTRAL = "scenario/neutral/"
REFERENCE_TYPES = ("U", "w", "v")  # undefined, weak undefined


def objects_of(build, source):
    """{object path: (source path below the source tree, layer)} of every source in a layer."""
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"layers: no {database}: configure the build first")
    with open(database, encoding="utf-8") as text:
        entries = json.load(text)
    found = {}
    for entry in entries:
        path = os.path.relpath(entry["file"], source).replace(os.sep, "/")
        layer = layer_of(path)
        if not layer:  # outside the layers, or in a world folder the include check names
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        output = args[args.index("-o") + 1]
        found[os.path.normpath(os.path.join(entry["directory"], output))] = (path, layer)
    return found


def read_symbols(nm, objects):
    """The symbols each object defines and refers to, from one run of nm over all of them."""
    run = subprocess.run([nm, "-A", "-g"] + sorted(objects), capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"layers: {nm} failed: {run.stderr.strip()}")
    defined = {}
    referred = {}
    for line in run.stdout.splitlines():
        path, _, rest = line.partition(":")
        fields = rest.split()
        if path not in objects or len(fields) < 2:
            sys.exit(f"layers: cannot read the line of {nm}: {line}")
        kind, symbol = fields[-2], fields[-1]
        if kind in REFERENCE_TYPES:
            referred.setdefault(path, set()).add(symbol)
        else:
            defined.setdefault(symbol, set()).add(path)
    return defined, referred


def demangled(symbols):
    """{symbol: its demangled form}, from one run of c++filt."""
    symbols = sorted(symbols)
    if not symbols:
        return {}
    run = subprocess.run(["c++filt"], input="\n".join(symbols) + "\n", capture_output=True,
                         text=True)
    names = run.stdout.splitlines() if run.returncode == 0 else symbols
    return dict(zip(symbols, names))


def main():
    nm, build, source = sys.argv[1:4]
    objects = objects_of(build, source)
    missing = sorted(path for path in objects if not os.path.exists(path))
    for path in missing:
        print(f"{os.path.relpath(path, build)} ({objects[path][0]}): not built")
    if missing or not objects:
        print(f"layers: {len(missing)} of {len(objects)} objects not built; build the tree first")
        return 1
    defined, referred = read_symbols(nm, objects)

    upward = []  # (object, symbol, definers)
    references = 0
    for path, symbols in sorted(referred.items()):
        source_path, layer = objects[path]
        for symbol in symbols:
            definers = defined.get(symbol, set())
            if not definers:
                continue
            references += 1
            if layer == "scenario" and any(objects[d][0].startswith(NEUTRAL) for d in definers):
                continue  # a record's body, given by the program
            own = [d for d in definers if not objects[d][0].startswith(NEUTRAL)]
            if own and not any(may_include(layer, objects[d][1]) for d in own):
                upward.append((path, symbol, own))

    names = demangled({symbol for _, symbol, _ in upward})
    problems = []
    for path, symbol, own in upward:
        source_path, layer = objects[path]
        name = names.get(symbol, symbol)
        where = ", ".join(f"{objects[d][0]} ({objects[d][1]})" for d in sorted(own))
        side = "beside" if all(RANK[objects[d][1]] == RANK[layer] for d in own) else "above"
        problems.append(f"{os.path.relpath(path, build)} ({source_path}, {layer}): refers to "
                        f"{name}, defined only in {where}, {side} {layer}")

    for problem in problems:
        print(problem)
    if problems:
        count = len(problems)
        print(f"layers: {count} problem{'' if count == 1 else 's'} in {len(objects)} objects")
        return 1
    print(f"layers: {len(objects)} objects, {references} references between them, none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
