#!/usr/bin/env python3
"""Compiles the small tree in symbol_fixture/ and runs the symbol check on its objects, expecting
exactly the problems planted there: a reference upward, one between the two side-by-side layers,
and one to a record's body from a layer to which the neutral body does not count. The tree's
other references (downward, the scenario's to the body the neutral objects give) must pass
unnamed.

Usage: check_layer_symbols_fixture.py CXX NM PYTHON CHECK FIXTURE
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers_fixture import matches  # noqa: E402

EXPECTED = [
    "script/Side.cpp.o (script/Side.cpp, script): refers to ScenarioOnly(), defined only in "
    "scenario/Record.cpp (scenario), beside script",
    "world/model/Low.cpp.o (world/model/Low.cpp, world/model): refers to High(), defined only "
    "in world/rules/High.cpp (world/rules), above world/model",
    "world/view/Drawing.cpp.o (world/view/Drawing.cpp, world/view): refers to GivenBody(), "
    "defined only in world/rules/High.cpp (world/rules), above world/view",
    "layers: 3 problems in 8 objects",
]


def main():
    cxx, nm, python, check, fixture = sys.argv[1:6]
    fixture = os.path.abspath(fixture)
    sources = sorted(
        os.path.relpath(os.path.join(folder, name), fixture)
        for folder, _, files in os.walk(fixture) for name in files if name.endswith(".cpp"))
    with tempfile.TemporaryDirectory() as build:
        entries = []
        for source in sources:
            os.makedirs(os.path.join(build, os.path.dirname(source)), exist_ok=True)
            command = [cxx, "-c", os.path.join(fixture, source), "-o", source + ".o"]
            entries.append({"directory": build, "file": os.path.join(fixture, source),
                            "arguments": command})
        compiles = [subprocess.Popen(e["arguments"], cwd=build) for e in entries]
        if any([c.wait() != 0 for c in compiles]):  # every one waited for
            print("the fixture did not compile")
            return 1
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as out:
            json.dump(entries, out)
        run = subprocess.run([python, check, nm, build, fixture], capture_output=True, text=True)
    return 0 if matches(run, EXPECTED) else 1


if __name__ == "__main__":
    sys.exit(main())
