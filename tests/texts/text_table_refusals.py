#!/usr/bin/env python3
"""The text table generator refuses a bad table, naming its file and line, and writes no header;
a good table gives the bytes iconv gives.

Usage: text_table_refusals.py PYTHON GENERATOR ICONV
"""

import os
import subprocess
import sys
import tempfile

python, generator, iconv = sys.argv[1:]

# (what, table, the line the refusal must name)
BAD = [
    ("a text CP932 cannot hold", 'kA = "あ"\n# note\nkB = "한국어"\n', 3),
    ("an invalid UTF-8 line", b'kA = "a"\nkB = "\xff\xfe"\n', 2),
    ("a name given twice", 'kA = "a"\n\nkB = "b"\nkA = "c"\n', 4),
    ("no closing quote", 'kA = "a"\nkB = "b\n', 2),
    ("no name", '= "a"\n', 1),
    ("no equals sign", 'kA "a"\n', 1),
    ("text after the closing quote", 'kA = "a" "b"\n', 1),
    ("an escape other than \\n, \\\" and \\\\", 'kA = "a"\nkB = "tab\\there"\n', 2),
    ("a backslash at the end", 'kA = "a\\"\n', 1),
    ("a name that is no identifier", '1kA = "a"\n', 1),
]

failures = 0
with tempfile.TemporaryDirectory() as work:
    for number, (what, table, line) in enumerate(BAD):
        path = os.path.join(work, f"bad{number}.txt")
        header = os.path.join(work, f"bad{number}.h")
        with open(path, "wb") as f:
            f.write(table if isinstance(table, bytes) else table.encode("utf-8"))
        done = subprocess.run([python, generator, iconv, path, header], capture_output=True,
                              text=True)
        said = done.stdout + done.stderr
        if done.returncode == 0 or f"{path}:{line}:" not in said or os.path.exists(header):
            print(f"FAIL {what}: exit {done.returncode}, wanted {path}:{line}: in: {said!r}")
            failures += 1
        else:
            print(f"ok   {what}: {said.strip()}")

    # A good table: escapes, a trail byte 0x5C, a hex digit right after an escaped byte.
    path = os.path.join(work, "good.txt")
    header = os.path.join(work, "good.h")
    with open(path, "w", encoding="utf-8") as f:
        f.write('# comment\n\nkA = "表示: \\"%s\\"\\n"\n  kB = "アイテムA\\\\"\n')
    done = subprocess.run([python, generator, iconv, path, header], capture_output=True, text=True)
    if done.returncode != 0:
        print(f"FAIL good table: {done.stderr}")
        failures += 1
    else:
        with open(header, encoding="utf-8") as f:
            content = f.read()
        wanted = [
            r'inline constexpr char kA[] = "\x95\\\x8e\xa6: \"%s\"\n";',
            r'inline constexpr char kB[] = "\x83" "A\x83" "C\x83" "e\x83\x80" "A\\";',
            "#define KESTU_TEXTS_GOOD(X)",
        ]
        for w in wanted:
            if w not in content:
                print(f"FAIL good table: {w} not in:\n{content}")
                failures += 1

sys.exit(1 if failures else 0)
