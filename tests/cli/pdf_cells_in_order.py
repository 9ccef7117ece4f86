#!/usr/bin/python3
"""Checks that the text of a PDF holds every cell of an import's expectation, in order or whole.

Usage: pdf_cells_in_order.py EXPECT.json TEXT.txt
       pdf_cells_in_order.py --whole EXPECT.json BBOX.html
EXPECT.json is a workload set's expect-paste.json (its "tables": rows of cell texts).

TEXT.txt is what pdftotext -raw read. Each line of each non-empty cell must be found after the one
before. White space is left out of both sides, since a cell wider than its column wraps onto lines
of its own (at a space or after a hyphen) and its pieces come out as separate lines.

With --whole, BBOX.html is what pdftotext -bbox read: every word must lie inside its page's box,
and every line of a cell that holds no white space must show whole, inside one word (a word may
run on into the next cell's text, never break inside the cell's).

Prints "ok N" (N lines found) or the first problem, and exits 1 then.
"""
import html
import json
import re
import sys

SPACE = re.compile(r"\s+")
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">')
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def cell_lines(expect):
    for t, table in enumerate(expect["tables"]):
        for r, row in enumerate(table):
            for c, cell in enumerate(row):
                for line in cell.splitlines():
                    yield f"table {t + 1}, row {r + 1}, column {c + 1}", line


def whole(expect, bbox):
    words = []
    page, width, height = 0, 0.0, 0.0
    for m in re.finditer(f"{PAGE.pattern}|{WORD.pattern}", bbox):
        if m.group(1):
            page, width, height = page + 1, float(m.group(1)), float(m.group(2))
            continue
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(3, 7))
        word = html.unescape(m.group(7))
        if x0 < 0 or y0 < 0 or x1 > width or y1 > height:
            print(f"outside page {page}: {word!r} at {x0:.1f},{y0:.1f} to {x1:.1f},{y1:.1f}")
            return 1
        words.append(word)
    known = set(words)
    joined = None
    found = 0
    for where, line in cell_lines(expect):
        if not line or SPACE.search(line):
            continue
        if line not in known:
            joined = joined or "\n".join(words)
            if line not in joined:
                print(f"not whole: {where}: {line!r}")
                return 1
        found += 1
    print(f"ok {found}")
    return 0


def main():
    if sys.argv[1] == "--whole":
        return whole(json.load(open(sys.argv[2], encoding="utf-8")), open(sys.argv[3], encoding="utf-8").read())
    expect = json.load(open(sys.argv[1], encoding="utf-8"))
    text = SPACE.sub("", open(sys.argv[2], encoding="utf-8").read())
    pos = 0
    found = 0
    for where, line in cell_lines(expect):
        line = SPACE.sub("", line)
        if not line:
            continue
        at = text.find(line, pos)
        if at < 0:
            print(f"missing: {where}: {line!r} after {text[max(0, pos - 80):pos]!r}")
            return 1
        pos = at + len(line)
        found += 1
    print(f"ok {found}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
