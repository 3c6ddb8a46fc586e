#!/usr/bin/env python3
"""Writes uLowerCase_table.inc: the simple lower-case mapping of Unicode's
Basic Multilingual Plane as ranges, from Python's own Unicode database.

    python3 ui/common/tools/make_lower_case_table.py > ui/common/uLowerCase_table.inc

Each row is {first, last, step, delta}: every step-th code point from first
to last lowers to itself plus delta. The table is committed, so the build
needs no Python; the same table serves Windows and Linux alike.
"""
import unicodedata

mappings = []
for code in range(0x80, 0x10000):
    if 0xD800 <= code <= 0xDFFF:
        continue
    lower = chr(code).lower()
    if code == 0x130:
        lower = "i"  # the simple mapping; the full one adds a combining dot
    if len(lower) == 1 and ord(lower) != code:
        mappings.append((code, ord(lower) - code))

rows = []
for code, delta in mappings:
    if rows:
        first, last, step, d = rows[-1]
        gap = code - last
        if d == delta and ((step == 0 and gap in (1, 2)) or gap == step):
            rows[-1] = (first, code, gap, d)
            continue
    rows.append((code, code, 0, delta))

print("// Made by tools/make_lower_case_table.py from Unicode %s; do not edit." % unicodedata.unidata_version)
for first, last, step, delta in rows:
    print("{0x%04X, 0x%04X, %d, %d}," % (first, last, max(step, 1), delta))
