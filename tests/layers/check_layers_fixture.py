#!/usr/bin/env python3
"""Runs the layering check on the small tree in fixture/ and expects exactly the problems planted
there: an include upward, one into the top, one between the two side-by-side layers, a world
folder of no layer and an include of it. The tree's other includes (platform/host/ within
platform, the world's texts from its lowest layer, a commented include, system headers, a
test header, every include downward) must pass unnamed.

Usage: check_layers_fixture.py PYTHON CHECK FIXTURE
"""

import subprocess
import sys

EXPECTED = [
    'script/Engine.cpp:2: includes "scenario/Data.h" (scenario), beside script',
    "world/extra/Loose.h: in a folder of world/ that is no layer",
    'world/rules/Rules.cpp:2: includes "world/extra/Loose.h", in a folder of world/ that is no '
    "layer",
    'world/view/View.cpp:3: includes "app/App.h" (app), above world/view',
    'world/window/Window.cpp:5: includes "world/rules/Chara.h" (world/rules), above world/window',
    "layers: 5 problems in 12 files",
]


def matches(run, expected):
    """Whether the check's run exited 1 and printed exactly the expected lines, nothing on
    stderr; says what differs."""
    lines = run.stdout.splitlines()
    ok = True
    if run.returncode != 1:
        print(f"the check exited {run.returncode}, not 1")
        ok = False
    for line in expected:
        if line not in lines:
            print(f"missing: {line}")
            ok = False
    for line in lines:
        if line not in expected:
            print(f"unexpected: {line}")
            ok = False
    if run.stderr:
        print(run.stderr, end="")
        ok = False
    print("the fixture's problems, all and only" if ok else "the check's answer differs")
    return ok


def main():
    python, check, fixture = sys.argv[1:4]
    run = subprocess.run([python, check, fixture], capture_output=True, text=True)
    return 0 if matches(run, EXPECTED) else 1


if __name__ == "__main__":
    sys.exit(main())
