#!/usr/bin/env python3
"""Draws the module's menu bitmaps and page icons.

    resources/draw.py             rewrites the .bmp and .ico files beside this script
    resources/draw.py --png DIR   also writes enlarged PNG previews into DIR

Every picture is described on a 16-unit grid and rendered at each size with 4 x 4 samples per
pixel, so that the 16-pixel forms stay sharp where they meet the pixel grid. Menu bitmaps are
24-bit and opaque, on the light grey of a menu, because the menu draws a bitmap loaded from
resources without its alpha channel. Icons are 32-bit with alpha and an AND mask.
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4
MENU_GREY = (240, 240, 240)


class Canvas:
    """Straight (not premultiplied) RGBA pixels in floats, painted shape by shape."""

    def __init__(self, size):
        self.size = size
        self.scale = size / 16.0
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def fill(self, inside, colour, alpha=1.0):
        """Paints `colour` where `inside(x, y)` holds, x and y in grid units."""
        n = self.size
        step = 1.0 / SAMPLES
        for py in range(n):
            for px in range(n):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = (px + (sx + 0.5) * step) / self.scale
                        y = (py + (sy + 0.5) * step) / self.scale
                        hits += inside(x, y)
                if hits:
                    self._over(px, py, colour, alpha * hits / (SAMPLES * SAMPLES))

    def _over(self, px, py, colour, a):
        r, g, b, da = self.pixels[py][px]
        out = a + da * (1 - a)
        if out <= 0:
            return
        mix = [(c / 255.0 * a + d * da * (1 - a)) / out for c, d in zip(colour, (r, g, b))]
        self.pixels[py][px] = (mix[0], mix[1], mix[2], out)

    def rgba(self):
        """Rows top-down of (r, g, b, a) bytes."""
        return [[tuple(round(v * 255) for v in p) for p in row] for row in self.pixels]

    def on(self, background):
        """Rows top-down of opaque (r, g, b) bytes over `background`."""
        rows = []
        for row in self.pixels:
            out = []
            for r, g, b, a in row:
                out.append(tuple(round((c * a + bg / 255.0 * (1 - a)) * 255)
                                 for c, bg in zip((r, g, b), background)))
            rows.append(out)
        return rows


# Shapes: each returns a test of a point in grid units.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def polygon(*points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def stroke(x0, y0, x1, y1, width):
    """A line with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
    return inside


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


OUTLINE = (60, 48, 32)
GOLD = (232, 176, 40)
GOLD_DARK = (130, 88, 10)
STEEL = (96, 96, 108)


def padlock(c, x, y, w):
    """A padlock whose body, w units wide and w - 1 high, has its top left corner at x, y."""
    h = w - 1
    c.fill(minus(rounded(x + 1, y - 3.5, x + w - 1, y + 1, 1.6), rect(x + 2, y - 2.5, x + w - 2, y + 1)),
           STEEL)
    c.fill(rounded(x, y, x + w, y + h, 0.8), GOLD_DARK)
    c.fill(rect(x + 1, y + 1, x + w - 1, y + h - 1), GOLD)
    middle = x + (w - 1) // 2
    c.fill(rect(middle, y + 2, middle + 1, y + h - 2), OUTLINE)


def archive(c):
    """A closed, strapped box: the encrypted archive."""
    c.fill(rect(1, 6, 15, 16), OUTLINE)
    c.fill(rect(2, 7, 14, 15), (222, 170, 100))
    c.fill(rect(0, 2, 16, 7), OUTLINE)
    c.fill(rect(1, 3, 15, 6), (184, 124, 56))
    c.fill(rect(6, 2, 10, 16), OUTLINE)
    c.fill(rect(7, 3, 9, 15), (104, 70, 176))
    c.fill(rect(5, 8, 11, 12), OUTLINE)
    c.fill(rect(6, 9, 10, 11), GOLD)


def wipe(c):
    """A page that goes into a shredder and leaves it in strips."""
    c.fill(rect(3, 0, 13, 8), OUTLINE)
    c.fill(rect(4, 1, 12, 8), (255, 255, 255))
    for line in (3, 5):
        c.fill(rect(5, line, 11, line + 1), (100, 128, 176))
    c.fill(rounded(0, 7, 16, 11, 1), OUTLINE)
    c.fill(rect(1, 8, 15, 10), (214, 40, 40))
    c.fill(rect(3, 11, 12, 15), OUTLINE)
    for strip, end in zip((4, 6, 8, 10), (14, 15, 14, 15)):
        c.fill(rect(strip, 11, strip + 1, end), (255, 255, 255))
        c.fill(rect(strip - 1, 14, strip + 2, 16), OUTLINE) if end == 15 else None


def product(c):
    """A folder with a padlock: the folder to be encrypted."""
    c.fill(polygon((0, 2), (6, 2), (7, 3), (16, 3), (16, 15), (0, 15)), (140, 100, 16))
    c.fill(polygon((1, 3), (5.6, 3), (6.6, 4), (15, 4), (15, 14), (1, 14)), (252, 212, 104))
    c.fill(rect(1, 6, 15, 14), (240, 184, 60))
    c.fill(rect(1, 5, 15, 6), (140, 100, 16))
    padlock(c, 8, 9, 7)


def container(c):
    """A locked drive: the container file and the drive mounted from it."""
    c.fill(rounded(0, 3, 16, 13, 1.5), (36, 52, 86))
    c.fill(rect(1, 4, 15, 12), (90, 130, 192))
    c.fill(rect(1, 8, 15, 12), (64, 98, 154))
    c.fill(rect(2, 9, 4, 11), (110, 230, 110))
    c.fill(rect(5, 9, 8, 10), (180, 200, 230))
    padlock(c, 9, 9, 7)


def render(draw, size):
    c = Canvas(size)
    draw(c)
    return c


def bmp24(rows):
    """A bottom-up 24-bit BITMAPFILEHEADER + BITMAPINFOHEADER file."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    body = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        body += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    return header + info + body


def icon_image(rows):
    """One 32-bit image of an icon: header of double height, colours, then the AND mask."""
    size = len(rows)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colours) + len(mask),
                       0, 0, 0, 0)
    return info + colours + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for rows, image in images:
        size = len(rows)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                               offset + len(data))
        data += image
    return directory + entries + data


def png(rows, zoom):
    """An enlarged RGBA preview."""
    height, width = len(rows) * zoom, len(rows[0]) * zoom
    raw = b""
    for row in rows:
        line = b"\0" + b"".join(bytes(p) * zoom for p in row)
        raw += line * zoom

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6,
                                                                0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BITMAPS = {"archive.bmp": archive, "wipe.bmp": wipe, "product.bmp": product}
ICONS = {"container.ico": container, "archive.ico": archive}
ICON_SIZES = (16, 32, 48)


def main(arguments):
    here = os.path.dirname(os.path.abspath(__file__))
    preview = arguments[1] if len(arguments) == 2 and arguments[0] == "--png" else None
    if arguments and not preview:
        sys.exit(__doc__)

    for name, draw in BITMAPS.items():
        rows = render(draw, 16).on(MENU_GREY)
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp24(rows))
        if preview:
            with open(os.path.join(preview, name + ".png"), "wb") as out:
                out.write(png([[p + (255,) for p in row] for row in rows], 12))

    for name, draw in ICONS.items():
        images = []
        for size in ICON_SIZES:
            rows = render(draw, size).rgba()
            images.append((rows, icon_image(rows)))
            if preview:
                with open(os.path.join(preview, f"{name}.{size}.png"), "wb") as out:
                    out.write(png(rows, max(1, 192 // size)))
        with open(os.path.join(here, name), "wb") as out:
            out.write(ico(images))


if __name__ == "__main__":
    main(sys.argv[1:])
