#!/usr/bin/python3
"""Checks that the text of a PDF holds every cell of an import's expectation, in order.

Usage: pdf_cells_in_order.py EXPECT.json TEXT.txt
EXPECT.json is a workload set's expect-paste.json (its "tables": rows of cell texts); TEXT.txt is
what pdftotext -raw read. Each line of each non-empty cell must be found after the one before.
White space is left out of both sides, since a cell wider than its column wraps onto lines of its
own (at a space or after a hyphen) and its pieces come out as separate lines.
Prints "ok N" (N lines found) or the first cell missing, and exits 1 then.
"""
import json
import re
import sys

SPACE = re.compile(r"\s+")


def main():
    expect = json.load(open(sys.argv[1], encoding="utf-8"))
    text = SPACE.sub("", open(sys.argv[2], encoding="utf-8").read())
    pos = 0
    found = 0
    for t, table in enumerate(expect["tables"]):
        for r, row in enumerate(table):
            for c, cell in enumerate(row):
                for line in cell.splitlines():
                    line = SPACE.sub("", line)
                    if not line:
                        continue
                    at = text.find(line, pos)
                    if at < 0:
                        print(f"missing: table {t + 1}, row {r + 1}, column {c + 1}: {line!r} "
                              f"after {text[max(0, pos - 80):pos]!r}")
                        return 1
                    pos = at + len(line)
                    found += 1
    print(f"ok {found}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
