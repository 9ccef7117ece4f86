#!/usr/bin/python3
"""Writes the Excel 2.0-4.0 seeds of fuzz/corpus/xls_fuzz (plain BIFF2 and BIFF4 record streams,
no compound file). Run from the repository's root. Not part of the build."""
import struct


def rec(t, b):
    return struct.pack('<HH', t, len(b)) + b


def bs(s):
    return bytes([len(s)]) + s


def bof(t):
    return rec(t, struct.pack('<HHH', 0, 0x10, 0))


def c2(t, r, c, look, v):
    return rec(t, struct.pack('<HHBBB', r, c, 0, look, 0) + v)


def xf(fmt, four):
    return rec(0x443 if four else 0x243, bytes([0, fmt]) + b'\x00' * 10)


b2 = bof(0x0009) + rec(0x1E, bs(b'General')) + rec(0x1E, bs(b'0.00'))
b2 += rec(0x31, struct.pack('<HH', 200, 1) + bs(b'Arial'))
b2 += c2(2, 0, 0, 0, struct.pack('<H', 42)) + c2(3, 0, 1, 1, struct.pack('<d', 2.5))
b2 += c2(4, 1, 0, 0, bs(b'caf\xe9')) + c2(5, 1, 1, 0, b'\x01\x00')
b2 += c2(6, 1, 30, 0, b'\x00' * 6 + b'\xff\xff\x00') + rec(7, bs(b'ab')) + c2(1, 2, 0, 1, b'')
b2 += rec(0x0A, b'')
open('fuzz/corpus/xls_fuzz/biff2_sheet.xls', 'wb').write(b2)

b4 = bof(0x0409) + rec(0x42, struct.pack('<H', 1251))
b4 += rec(0x41E, b'\x00\x00' + bs(b'General')) + rec(0x41E, b'\x00\x00' + bs(b'0.000'))
b4 += rec(0x231, struct.pack('<HHH', 240, 2, 0x7fff) + bs(b'Times')) + xf(0, 1) + xf(1, 1)
b4 += rec(0x203, struct.pack('<HHHd', 0, 0, 1, 2.5))
b4 += rec(0x204, struct.pack('<HHHH', 0, 1, 0, 2) + b'\xc4\xe0')
b4 += rec(0x27E, struct.pack('<HHHI', 1, 0, 1, (7 << 2) | 2))
b4 += rec(0x406, struct.pack('<HHH', 2, 26, 0) + b'\x00' * 6 + b'\xff\xff' + b'\x00' * 6)
b4 += rec(0x207, struct.pack('<H', 2) + b'\xcc\xe8') + rec(0x0A, b'')
open('fuzz/corpus/xls_fuzz/biff4_sheet.xls', 'wb').write(b4)

# An Excel 4.0 workbook: globals, then each sheet behind a BUNDLEHEADER; the second is active.
def bundle(name, records):
    return rec(0x8F, b'\x00' * 4 + bs(name)) + bof(0x0409) + records + rec(0x0A, b'')


w4 = rec(0x0409, struct.pack('<HHH', 0, 0x100, 0)) + rec(0x42, struct.pack('<H', 1251)) + rec(0x0A, b'')
w4 += bundle(b'First', rec(0x23E, struct.pack('<H', 0x200) + b'\x00' * 8) +
             rec(0x204, struct.pack('<HHHH', 0, 0, 0, 3) + b'one'))
w4 += bundle(b'\xc4\xe0', b4[10:-4] + rec(0x23E, struct.pack('<H', 0x600) + b'\x00' * 8))
open('fuzz/corpus/xls_fuzz/biff4_workbook.xls', 'wb').write(w4)
