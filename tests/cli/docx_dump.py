#!/usr/bin/python3
"""Prints the body of a .docx as python-docx sees it, as JSON: a list of
{"p": text} and {"t": [[cell text, ...], ...]} in document order."""
import json
import sys

import docx
from docx.table import Table
from docx.text.paragraph import Paragraph

d = docx.Document(sys.argv[1])
out = []
for child in d.element.body.iterchildren():
    tag = child.tag.rsplit("}", 1)[-1]
    if tag == "p":
        out.append({"p": Paragraph(child, d).text})
    elif tag == "tbl":
        t = Table(child, d)
        out.append({"t": [[c.text for c in row.cells] for row in t.rows]})
print(json.dumps(out, ensure_ascii=False))
