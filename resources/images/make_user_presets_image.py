#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws UserPresets.png, the picture of the preset browser's "User Presets" folder: a figure
in a ring on a dark ground, 480 x 480. Made here, with the standard library only (no image
package), so the picture is the project's own: `python3 make_user_presets_image.py [out.png]`.
"""
import math
import struct
import sys
import zlib

SIZE = 480
SUB = 3  # samples per pixel along each axis, for smooth edges

GROUND_CENTRE = (36, 38, 62)
GROUND_EDGE = (26, 28, 44)
RING = (0, 174, 239)
FIGURE = (0, 146, 204)


def in_ring(x, y):
    r = math.hypot(x - 240.0, y - 240.0)
    return 150.0 <= r <= 158.0


def in_figure(x, y):
    # The head, and the shoulders as a trapezoid cut off by the ring's inner edge.
    if math.hypot(x - 240.0, y - 200.0) <= 52.0:
        return True
    if 270.0 <= y <= 368.0 and math.hypot(x - 240.0, y - 240.0) <= 150.0:
        t = min(1.0, (y - 270.0) / 58.0)
        half = 60.0 + 34.0 * t
        return abs(x - 240.0) <= half
    return False


def pixel(px, py):
    ring = figure = 0
    for i in range(SUB):
        for j in range(SUB):
            x = px + (i + 0.5) / SUB
            y = py + (j + 0.5) / SUB
            if in_figure(x, y):
                figure += 1
            elif in_ring(x, y):
                ring += 1
    n = SUB * SUB
    d = min(1.0, math.hypot(px + 0.5 - 240.0, py + 0.5 - 240.0) / 340.0)
    ground = [c + (e - c) * d for c, e in zip(GROUND_CENTRE, GROUND_EDGE)]
    rest = n - ring - figure
    return bytes(
        round((g * rest + r * ring + f * figure) / n) for g, r, f in zip(ground, RING, FIGURE)
    )


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else __file__.rsplit("/", 1)[0] + "/UserPresets.png"
    rows = [b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
