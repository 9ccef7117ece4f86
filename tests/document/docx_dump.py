#!/usr/bin/python3
"""Lists a .docx body as python-docx sees it, one line per item, for the document tests.

  P <json text>                  a body paragraph
  T <rows> <cols>                a table, then its rows:
  R <json list of cell texts>    one row, by grid column (a merged cell's text in every column it covers)
  M <r1> <c1> <r2> <c2>          a merged area of the table (after its rows)
"""
import json
import sys

import docx
from docx.oxml.ns import qn

d = docx.Document(sys.argv[1])
body = d.element.body
tables = iter(d.tables)
paras = iter(d.paragraphs)
for el in body.iterchildren():
    if el.tag == qn("w:p"):
        print("P " + json.dumps(next(paras).text, ensure_ascii=False))
    elif el.tag == qn("w:tbl"):
        t = next(tables)
        rows = len(t.rows)
        cols = len(t.columns)
        print(f"T {rows} {cols}")
        seen = {}
        keep = []  # keeps the elements alive, so their ids stay unique
        for r in range(rows):
            texts = []
            for c in range(cols):
                cell = t.cell(r, c)
                texts.append(cell.text)
                keep.append(cell._tc)
                key = id(cell._tc)
                if key in seen:
                    a = seen[key]
                    a[2], a[3] = max(a[2], r), max(a[3], c)
                else:
                    seen[key] = [r, c, r, c]
            print("R " + json.dumps(texts, ensure_ascii=False))
        for a in sorted(seen.values()):
            if a[0] != a[2] or a[1] != a[3]:
                print("M %d %d %d %d" % tuple(a))
