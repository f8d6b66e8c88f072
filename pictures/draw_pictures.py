#!/usr/bin/env python3
"""Draws the three page pictures of the tool as 24-bit BMP files, with no library.

    python3 pictures/draw_pictures.py [folder]      (default: the folder of this script)

A.bmp  the Art-Net page: a node with its network jack and four DMX ports A to D
B.bmp  the RDM page, and the opener of the patch window: a small channel map
C.bmp  the VIEW page: incoming levels as bars
"""
import math
import os
import struct
import sys

BACKGROUND = (0x2E, 0x2E, 0x2E)  # the window colour of both language files


class Canvas:
    def __init__(self, width, height, colour=BACKGROUND):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x, y, w, h, fill, outline=None):
        for j in range(y, y + h):
            for i in range(x, x + w):
                edge = i in (x, x + w - 1) or j in (y, y + h - 1)
                self.put(i, j, outline if (edge and outline) else fill)

    def disc(self, cx, cy, r, fill, outline=None):
        for j in range(cy - r - 1, cy + r + 2):
            for i in range(cx - r - 1, cx + r + 2):
                d = math.hypot(i - cx, j - cy)
                if d <= r:
                    self.put(i, j, outline if (outline and d > r - 1.5) else fill)

    def save(self, path):
        row = (3 * self.width + 3) & ~3
        size = 54 + row * self.height
        with open(path, "wb") as out:
            out.write(b"BM" + struct.pack("<IHHI", size, 0, 0, 54))
            out.write(struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0,
                                  row * self.height, 2835, 2835, 0, 0))
            for y in range(self.height - 1, -1, -1):  # bottom-up rows
                line = bytearray()
                for r, g, b in self.pixels[y]:
                    line += bytes((b, g, r))
                out.write(line + b"\0" * (row - len(line)))


def node_picture():
    c = Canvas(160, 112)
    c.rect(8, 20, 144, 72, (0x3C, 0x5A, 0x78), (0xB4, 0xC8, 0xDC))  # the node's case
    c.rect(8, 20, 144, 10, (0x28, 0x40, 0x58), (0xB4, 0xC8, 0xDC))
    c.rect(16, 40, 26, 22, (0x18, 0x18, 0x18), (0xC8, 0xC8, 0xC8))  # network jack
    c.rect(22, 58, 14, 4, (0xC8, 0xC8, 0xC8))
    c.put(19, 43, (0x00, 0xFF, 0x00))
    c.rect(18, 43, 3, 3, (0x00, 0xE0, 0x00))  # link light
    port_colours = [(0xFF, 0x50, 0x50), (0x50, 0xFF, 0x50), (0x50, 0x90, 0xFF), (0xFF, 0xD0, 0x40)]
    for p, colour in enumerate(port_colours):  # DMX ports A..D
        cx = 66 + p * 23
        c.disc(cx, 56, 9, (0x20, 0x20, 0x20), (0xD0, 0xD0, 0xD0))
        for dx, dy in ((-3, -2), (3, -2), (0, 3)):
            c.disc(cx + dx, 56 + dy, 1, (0xE0, 0xE0, 0xE0))
        c.rect(cx - 6, 70, 13, 4, colour)
    for i in range(4):  # cables leaving the ports
        cx = 66 + i * 23
        c.rect(cx - 1, 92, 3, 14, port_colours[i])
    c.rect(27, 92, 4, 14, (0xF0, 0xF0, 0xF0))  # network cable
    return c


def patch_map_picture():
    c = Canvas(160, 112)
    cols, rows, cell = 12, 8, 12
    x0, y0 = (160 - cols * cell) // 2, 8
    occupied = {}
    # Three responders side by side, one overlapping, as the patch window draws them.
    for start, length, colour in ((0, 7, (0x00, 0xFF, 0x00)), (8, 10, (0x00, 0xFF, 0x00)),
                                  (24, 12, (0x80, 0x00, 0x80)), (40, 6, (0x00, 0xFF, 0x00)),
                                  (44, 4, (0xFF, 0x00, 0x00)), (60, 16, (0x00, 0xFF, 0x00))):
        for k in range(start, start + length):
            occupied[k] = colour
        occupied[start] = (0x00, 0x00, 0xFF)
    for k in range(cols * rows):
        x, y = x0 + (k % cols) * cell, y0 + (k // cols) * cell
        c.rect(x, y, cell, cell, occupied.get(k, (0xFF, 0xFF, 0xFF)), (0, 0, 0))
    # A hand pointer over the map: this picture opens the map.
    c.rect(120, 86, 14, 18, (0xFF, 0xE0, 0xB0), (0x30, 0x30, 0x30))
    c.rect(124, 76, 5, 12, (0xFF, 0xE0, 0xB0), (0x30, 0x30, 0x30))
    return c


def levels_picture():
    c = Canvas(128, 40)
    c.rect(0, 0, 128, 40, (0x10, 0x10, 0x10), (0x90, 0x90, 0x90))
    levels = [255, 201, 14, 128, 64, 230, 90, 170, 40, 255, 120, 10, 200, 150, 80, 30]
    for i, level in enumerate(levels):
        h = max(1, level * 32 // 255)
        c.rect(4 + i * 7 + 1, 36 - h, 5, h, (0x00, 0xE0, 0x40))
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, picture in (("A.bmp", node_picture()), ("B.bmp", patch_map_picture()),
                          ("C.bmp", levels_picture())):
        picture.save(os.path.join(folder, name))


if __name__ == "__main__":
    main()
