#!/usr/bin/env python3
"""Fails, naming each file and line, when a source holds a hex escape of a Shift-JIS or UTF-8
lead byte (\\x8?, \\x9?, \\xE?): the system's texts are written readable in the text tables.

Usage: check_text_escapes.py FOLDER...
"""

import os
import re
import sys

ESCAPE = re.compile(rb"\\x[89Ee][0-9A-Fa-f]")


def main(folders):
    found = 0
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    for number, line in enumerate(f, start=1):
                        if ESCAPE.search(line):
                            text = line.decode("utf-8", "replace").strip()
                            print(f"{path}:{number}: hex-escaped text: {text}")
                            found += 1
    if found:
        print(f"{found} line(s) spell a text as escaped bytes: put it in the library's text table")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
