#!/usr/bin/env python3
"""Writes the drag cursors of the pad's configuration dialog (32 x 32,
monochrome .cur): DRPFIL_SINGLE (an arrow carrying one page), DRPFIL_MULTIPLE
(an arrow carrying two) and DRPFIL_NOTALLOWED (a barred circle).
Run from this folder; the .cur files are kept in the repository."""
import struct

SIZE = 32


def blank():
    return [[None] * SIZE for _ in range(SIZE)]  # None transparent, 0 black, 1 white


def arrow(img):
    # The usual pointer: black outline, white inside, tip at (0, 0).
    for y in range(17):
        for x in range(y + 1):
            if x <= 11 or y < 12:
                img[y][x] = 0 if x in (0, y) or y == 16 else 1
    for y in range(12, 17):
        img[y][min(y, 11)] = 0
    for x in range(12):
        img[16][x] = None if x > 6 else img[16][x]


def page(img, left, top, w=10, h=12):
    for y in range(top, top + h):
        for x in range(left, left + w):
            edge = x in (left, left + w - 1) or y in (top, top + h - 1)
            img[y][x] = 0 if edge else 1
        # text lines on the page
    for y in range(top + 3, top + h - 2, 2):
        for x in range(left + 2, left + w - 2):
            img[y][x] = 0


def barred_circle(img):
    cx = cy = 15.5
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            on_bar = abs((x - cx) - (y - cy)) < 3 and d < 12
            if 10 <= d < 14 or on_bar:
                img[y][x] = 0
            elif d < 15 and (d >= 14 or abs((x - cx) - (y - cy)) < 4):
                img[y][x] = 1


def write(path, img, hotspot):
    xor_rows, and_rows = [], []
    for row in reversed(img):  # bottom-up
        xr = ar = 0
        for x, p in enumerate(row):
            bit = 1 << (31 - x)
            if p is None:
                ar |= bit
            elif p == 1:
                xr |= bit
        xor_rows.append(struct.pack(">I", xr))
        and_rows.append(struct.pack(">I", ar))
    bits = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, 0, 0, 0, 2, 0)
    bits += bytes([0, 0, 0, 0, 255, 255, 255, 0]) + b"".join(xor_rows) + b"".join(and_rows)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hotspot[0], hotspot[1], len(bits), 22)
    with open(path, "wb") as f:
        f.write(head + entry + bits)


single = blank()
arrow(single)
page(single, 14, 16)
write("drpfil_single.cur", single, (0, 0))

multiple = blank()
arrow(multiple)
page(multiple, 18, 13)
page(multiple, 14, 17)
write("drpfil_multiple.cur", multiple, (0, 0))

barred = blank()
barred_circle(barred)
write("drpfil_notallowed.cur", barred, (15, 15))
