#!/usr/bin/python3
"""Checks that every cell of an import's expectation shows whole on the paper of a PDF.

Usage: pdf_cells_whole.py EXPECT.json BBOX.html
EXPECT.json is a workload set's expect-paste.json (its "tables": rows of cell texts); BBOX.html is
what pdftotext -bbox read. Every word must lie inside its page's box, and every line of a cell that
holds no white space must show whole, inside one word (a word may run on into the next cell's
text, never break inside the cell's). Cells with spaces may wrap at them and are not looked for.
Prints "ok N" (N cell lines found) or the first problem, and exits 1 then.
"""
import html
import json
import re
import sys

SPACE = re.compile(r"\s+")
PAGE_OR_WORD = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">|'
                          r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def main():
    expect = json.load(open(sys.argv[1], encoding="utf-8"))
    bbox = open(sys.argv[2], encoding="utf-8").read()
    words = []
    page, width, height = 0, 0.0, 0.0
    for m in PAGE_OR_WORD.finditer(bbox):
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
    for t, table in enumerate(expect["tables"]):
        for r, row in enumerate(table):
            for c, cell in enumerate(row):
                for line in cell.splitlines():
                    if not line or SPACE.search(line):
                        continue
                    if line not in known:
                        joined = joined or "\n".join(words)
                        if line not in joined:
                            print(f"not whole: table {t + 1}, row {r + 1}, column {c + 1}: {line!r}")
                            return 1
                    found += 1
    print(f"ok {found}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
