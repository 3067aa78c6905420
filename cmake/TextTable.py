#!/usr/bin/env python3
"""Writes a C++ header of CP932 byte arrays from a table of named UTF-8 texts.

A table holds one text a line:

    # a comment
    kErrorVoidCondition = "Error1011: '%s': 条件式が void 型になっています。\\n"

The name is a C++ identifier; the text is UTF-8 between double quotes, with \\n, \\" and \\\\ as
its only escapes. Blank lines and lines starting with # are skipped. Every text goes through
iconv -f UTF-8 -t CP932 and becomes `inline constexpr char kName[]`, so the names stay arrays
(sizeof and concatenation work) and usable as format strings. A line that is not of that form,
a name given twice, or a text CP932 cannot hold stops the build with the table's file and line.

Usage: TextTable.py ICONV TABLE HEADER
"""

import os
import re
import subprocess
import sys

NAME_LINE = re.compile(r'\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*"(.*)"\s*$')
ESCAPES = {"n": "\n", '"': '"', "\\": "\\"}


class TableError(Exception):
    pass


def fail(table, line, message):
    raise TableError(f"{table}:{line}: error: {message}")


def unescape(table, line, body):
    """The text between the quotes with its escapes resolved."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                fail(table, line, "unknown escape (only \\n, \\\" and \\\\ are allowed)")
            out.append(ESCAPES[body[i + 1]])
            i += 2
        elif c == '"':
            fail(table, line, 'a " inside the text must be written \\"')
        elif ord(c) < 0x20 or c == "\x7f":
            fail(table, line, "a control character inside the text")
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_table(table):
    """The (line, name, text) rows of a table, in order."""
    with open(table, "rb") as f:
        raw_lines = f.read().split(b"\n")
    rows = []
    first_line = {}
    for number, raw in enumerate(raw_lines, start=1):
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            fail(table, number, "the line is no UTF-8")
        line = line.rstrip("\r")
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        m = NAME_LINE.fullmatch(line)
        if not m:
            fail(table, number, 'malformed line: expected  kName = "text"')
        name, body = m.group(1), m.group(2)
        text = unescape(table, number, body)
        if name in first_line:
            fail(table, number, f"{name} is given twice (first at line {first_line[name]})")
        first_line[name] = number
        rows.append((number, name, text))
    return rows


def to_cp932(iconv, table, rows):
    """The CP932 bytes of every row's text, through one iconv run (one run per text on failure,
    to name the line)."""

    def convert(data):
        return subprocess.run(
            [iconv, "-f", "UTF-8", "-t", "CP932"], input=data, capture_output=True
        )

    # NUL never occurs in a text nor as a CP932 trail byte, so it can part them.
    done = convert(b"\0".join(text.encode("utf-8") for _, _, text in rows))
    if done.returncode == 0:
        parts = done.stdout.split(b"\0")
        if len(parts) == len(rows):
            return parts
    for number, name, text in rows:
        one = convert(text.encode("utf-8"))
        if one.returncode != 0:
            reason = one.stderr.decode("utf-8", "replace").strip()
            fail(table, number, f"{name}: CP932 cannot hold this text ({reason})")
    fail(table, 1, "iconv failed on the table as a whole")


def c_literal(data):
    """A C++ string literal of the bytes: printable ASCII as it is, everything else escaped."""
    out = ['"']
    after_hex = False
    for b in data:
        c = chr(b)
        if c == "\n":
            out.append("\\n")
            after_hex = False
        elif c in '"\\':
            out.append("\\" + c)
            after_hex = False
        elif 0x20 <= b < 0x7F:
            if after_hex and c in "0123456789abcdefABCDEF":
                out.append('" "')  # a hex escape would swallow the digit
            out.append(c)
            after_hex = False
        else:
            out.append(f"\\x{b:02x}")
            after_hex = True
    out.append('"')
    return "".join(out)


def readable(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace('"', '\\"')


def write_header(table, header, rows, data):
    stem = re.sub(r"[^A-Za-z0-9]", "_", os.path.splitext(os.path.basename(header))[0]).upper()
    lines = [
        f"// Written by the build from {os.path.basename(table)}: edit the table, not this file.",
        "// CP932 bytes of the system's own texts.",
        "#pragma once",
        "",
    ]
    for (_, name, text), cp932 in zip(rows, data):
        lines.append(f'// "{readable(text)}"')
        lines.append(f"inline constexpr char {name}[] = {c_literal(cp932)};")
    lines.append("")
    lines.append("// Every name of the table, for code that walks all of them.")
    lines.append(f"#define KESTU_TEXTS_{stem}(X) \\")
    for _, name, _ in rows:
        lines.append(f"    X({name}) \\")
    lines.append("    /* end */")
    content = "\n".join(lines) + "\n"
    try:
        with open(header, encoding="utf-8") as f:
            if f.read() == content:
                return  # unchanged: leave its time alone so nothing rebuilds for nothing
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(header)), exist_ok=True)
    temp = header + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(temp, header)


def main(argv):
    if len(argv) != 4:
        print("usage: TextTable.py ICONV TABLE HEADER", file=sys.stderr)
        return 2
    iconv, table, header = argv[1:]
    try:
        rows = read_table(table)
        data = to_cp932(iconv, table, rows) if rows else []
    except TableError as e:
        print(e, file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{table}: error: {e}", file=sys.stderr)
        return 1
    write_header(table, header, rows, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
