#!/usr/bin/env python3
"""Draws Tablora's own pictures: the application icon (PNG, 32/48/128/256, and SVG), the two arrow
pictures of the Move Up / Move Down buttons (PNG, 32x32), the hand cursor HAND-M.CUR (Windows
cursor file) and the list's drag pointer drag.ico (Windows icon file).

Run from anywhere:  python3 resources/make_images.py
Only the standard library is used (zlib for PNG)."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png_bytes(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(size, layers, samples=4):
    """layers: list of (inside(u, v) -> bool, colour(u, v) -> (r, g, b, a)); u, v in [0, 1)."""
    rows = []
    n = samples
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) / size
                    v = (y + (sy + 0.5) / n) / size
                    r = g = b = a = 0.0
                    for inside, colour in layers:
                        if inside(u, v):
                            cr, cg, cb, ca = colour(u, v)
                            ca /= 255.0
                            # "over" compositing, premultiplied
                            r = cr * ca + r * (1 - ca)
                            g = cg * ca + g * (1 - ca)
                            b = cb * ca + b * (1 - ca)
                            a = ca + a * (1 - ca)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            k = n * n
            a = acc[3] / k
            if a > 0:
                row += [round(acc[0] / k / a), round(acc[1] / k / a), round(acc[2] / k / a), round(a * 255)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(u, v):
        if u < x0 or u > x1 or v < y0 or v > y1:
            return False
        cx = min(max(u, x0 + radius), x1 - radius)
        cy = min(max(v, y0 + radius), y1 - radius)
        return (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2
    return inside


def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u < x1 and y0 <= v < y1


def polygon(points):
    def inside(u, v):
        c = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def solid(r, g, b, a=255):
    return lambda u, v: (r, g, b, a)


def app_icon(size):
    # A blue tile holding a white sheet with a table on it: rows of cells, a header row.
    def tile_colour(u, v):
        t = (u + v) / 2
        return (int(26 + 40 * t), int(86 + 60 * t), int(178 + 50 * t), 255)

    layers = [(rounded_rect(0.03, 0.03, 0.97, 0.97, 0.18), tile_colour)]
    sheet = (0.17, 0.20, 0.83, 0.84)
    layers.append((rect(sheet[0] + 0.02, sheet[1] + 0.03, sheet[2] + 0.02, sheet[3] + 0.03), solid(0, 0, 40, 70)))
    layers.append((rect(*sheet), solid(255, 255, 255)))
    header = (sheet[0], sheet[1], sheet[2], sheet[1] + 0.13)
    layers.append((rect(*header), solid(255, 176, 32)))
    line = 0.025 if size >= 64 else 0.04
    x_lines = [sheet[0] + (sheet[2] - sheet[0]) * k / 3 for k in (1, 2)]
    y_lines = [header[3] + (sheet[3] - header[3]) * k / 4 for k in (1, 2, 3)]
    for x in x_lines:
        layers.append((rect(x - line / 2, sheet[1], x + line / 2, sheet[3]), solid(36, 96, 190)))
    for y in y_lines:
        layers.append((rect(sheet[0], y - line / 2, sheet[2], y + line / 2), solid(36, 96, 190)))
    layers.append((rect(sheet[0], header[3] - line / 2, sheet[2], header[3] + line / 2), solid(36, 96, 190)))
    return render(size, layers, 4 if size <= 128 else 3)


def app_icon_svg():
    # The same drawing as app_icon, at any size (the desktop's scalable icon).
    def box(x0, y0, x1, y1, fill, extra=""):
        return ('  <rect x="%g" y="%g" width="%g" height="%g" fill="%s"%s/>\n'
                % (x0 * 256, y0 * 256, (x1 - x0) * 256, (y1 - y0) * 256, fill, extra))

    sheet = (0.17, 0.20, 0.83, 0.84)
    header = (sheet[0], sheet[1], sheet[2], sheet[1] + 0.13)
    line, blue = 0.025, "#2460be"
    x_lines = [sheet[0] + (sheet[2] - sheet[0]) * k / 3 for k in (1, 2)]
    y_lines = [header[3] + (sheet[3] - header[3]) * k / 4 for k in (1, 2, 3)] + [header[3]]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n',
             '  <defs><linearGradient id="tile" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="256" y2="256">'
             '<stop offset="0" stop-color="#1a56b2"/><stop offset="1" stop-color="#4292e4"/>'
             '</linearGradient></defs>\n',
             box(0.03, 0.03, 0.97, 0.97, "url(#tile)", ' rx="%g"' % (0.18 * 256)),
             box(sheet[0] + 0.02, sheet[1] + 0.03, sheet[2] + 0.02, sheet[3] + 0.03, "#000028",
                 ' fill-opacity="%.3f"' % (70 / 255)),
             box(*sheet, "#ffffff"), box(*header, "#ffb020")]
    parts += [box(x - line / 2, sheet[1], x + line / 2, sheet[3], blue) for x in x_lines]
    parts += [box(sheet[0], y - line / 2, sheet[2], y + line / 2, blue) for y in y_lines]
    parts.append("</svg>\n")
    return "".join(parts).encode()


def arrow(up):
    # A blue arrow with a darker rim, pointing up (or down), on a transparent 32x32 square.
    head = [(0.5, 0.06), (0.94, 0.52), (0.68, 0.52), (0.68, 0.94), (0.32, 0.94), (0.32, 0.52), (0.06, 0.52)]
    inner = [(0.5, 0.14), (0.84, 0.48), (0.63, 0.48), (0.63, 0.89), (0.37, 0.89), (0.37, 0.48), (0.16, 0.48)]
    if not up:
        head = [(x, 1 - y) for x, y in head]
        inner = [(x, 1 - y) for x, y in inner]

    def fill(u, v):
        t = v if up else 1 - v
        return (int(40 + 60 * t), int(110 + 70 * t), int(230 - 10 * t), 255)

    return render(32, [(polygon(head), solid(16, 58, 140)), (polygon(inner), fill)], 4)


def pixel_art(size, shape, outline=True):
    """Black-outlined white shape, no anti-aliasing (cursors)."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if shape(x + 0.5, y + 0.5):
                row += [255, 255, 255, 255]
            elif outline and any(shape(x + 0.5 + dx, y + 0.5 + dy)
                                 for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                row += [0, 0, 0, 255]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def hand_shape(x, y):
    def rr(x0, y0, x1, y1, r):
        return rounded_rect(x0, y0, x1, y1, r)(x, y)

    finger = rr(10, 2, 14.5, 18, 2.2)
    knuckles = rr(14.5, 10, 18, 18, 1.7) or rr(18, 11, 21.5, 18, 1.7) or rr(21.5, 12.5, 25, 19, 1.7)
    palm = rr(10, 16, 25, 28, 3)
    # the thumb, a slanted rounded bar from the palm towards the lower left
    tx, ty = x - 7.5, y - 18.5
    c, s = math.cos(math.radians(40)), math.sin(math.radians(40))
    ux, uy = tx * c + ty * s, -tx * s + ty * c
    thumb = abs(uy) <= 1.8 and -4 <= ux <= 5
    return finger or knuckles or palm or thumb


def hand_cursor_rows():
    rows = pixel_art(32, hand_shape)
    # knuckle creases
    for x0, y0, y1 in ((14, 12, 17), (18, 13, 17), (21, 14, 18)):
        for y in range(y0, y1):
            rows[y][x0 * 4:x0 * 4 + 4] = [0, 0, 0, 255]
    return rows


def drag_rows():
    # A small sheet with lines on it, drawn around the centre (an icon's hot spot).
    def page(x, y):
        return 9 <= x < 23 and 7 <= y < 25 and not (x >= 19 and y < 11 and (x - 19) > (y - 7))

    rows = pixel_art(32, page)
    for y in (12, 15, 18, 21):
        for x in range(11, 21):
            rows[y][x * 4:x * 4 + 4] = [40, 100, 200, 255]
    return rows


def dib_32(rows):
    """BITMAPINFOHEADER + 32-bit bottom-up BGRA pixels + AND mask, as in .cur/.ico files."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        mask_row = bytearray()
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            pixels += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                mask_row.append(bits)
                bits = 0
        while len(mask_row) % 4:
            mask_row.append(0)
        mask += mask_row
    return header + bytes(pixels) + bytes(mask)


def icon_file(rows, cursor, hot=(0, 0)):
    payload = dib_32(rows)
    size = len(rows)
    d1, d2 = (hot if cursor else (1, 32))
    return (struct.pack("<HHH", 0, 2 if cursor else 1, 1)
            + struct.pack("<BBBBHHII", size, size, 0, 0, d1, d2, len(payload), 22) + payload)


def write(path, data):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)
    print("wrote", path, len(data), "bytes")


def main():
    for size in (32, 48, 128, 256):
        write("icons/tablora-%d.png" % size, png_bytes(size, size, app_icon(size)))
    write("icons/tablora.svg", app_icon_svg())
    write("icons/move-up.png", png_bytes(32, 32, arrow(True)))
    write("icons/move-down.png", png_bytes(32, 32, arrow(False)))
    write("HAND-M.CUR", icon_file(hand_cursor_rows(), True, hot=(12, 2)))
    write("drag.ico", icon_file(drag_rows(), False))


if __name__ == "__main__":
    main()
