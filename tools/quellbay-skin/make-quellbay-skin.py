#!/usr/bin/env python3
"""Draws the pictures of Ferrule's default skin "Quellbay" and writes them as PNG files.

Usage: make-quellbay-skin.py [SYSTEM_FOLDER]   (default: apps/ferrule/System of this tree)

Everything is computed from fixed numbers with the standard library only (zlib for the PNG
stream), so the same script always writes the same bytes. Run it after changing a picture
here and commit the PNGs with it.
"""
import os
import struct
import sys
import zlib


def png_bytes(width, height, pixel):
    """A PNG of 8-bit RGBA pixels; pixel(x, y) answers (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(bytes(clamp(c) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


# ---- window ----

def strip_texture(x, y):
    # Slate with fine diagonal strips, tileable at 32 x 32.
    base = (58, 63, 74)
    stripe = ((x + y) % 8) < 2
    grain = ((x * 7 + y * 13) % 5) - 2
    c = mix(base, (70, 76, 90), 1.0 if stripe else 0.0)
    return (c[0] + grain, c[1] + grain, c[2] + grain, 255)


TITLE_H = 28


def title_shade(y):
    top, bottom = (112, 126, 156), (48, 56, 76)
    c = mix(top, bottom, y / (TITLE_H - 1))
    if y == 0:
        c = mix(c, (200, 210, 230), 0.6)
    if y == TITLE_H - 1:
        c = (24, 28, 38)
    return c


def title_left(x, y):
    c = title_shade(y)
    if x == 0:
        c = mix(c, (20, 22, 30), 0.7)
    # a small round badge of the installer
    dx, dy = x - 14, y - 14
    if dx * dx + dy * dy <= 36:
        c = mix((220, 170, 60), (160, 110, 30), (dy + 6) / 12)
    return (*c, 255)


def title_mid(x, y):
    return (*title_shade(y), 255)


def title_right(x, y):
    c = title_shade(y)
    if x == 31:
        c = mix(c, (20, 22, 30), 0.7)
    return (*c, 255)


# ---- giga buttons: three parts, 34 pixels high ----

BTN_H = 34


def giga(part, up):
    hi, lo = ((150, 170, 205), (62, 76, 108)) if up else ((70, 80, 104), (118, 134, 168))

    def pixel(x, y):
        width = 12 if part != "mid" else 8
        c = mix(hi, lo, y / (BTN_H - 1))
        edge = (30, 34, 46)
        a = 255
        # rounded ends: corners of radius 6 cut off
        if part in ("left", "right"):
            ex = x if part == "left" else width - 1 - x
            for cy in (6, BTN_H - 7):
                if ex < 6 and ((y < 6 and cy == 6) or (y > BTN_H - 7 and cy == BTN_H - 7)):
                    d2 = (6 - ex) ** 2 + (cy - y) ** 2
                    if d2 > 36:
                        a = 0
                    elif d2 > 25:
                        c = edge
            if ex == 0 and 6 <= y <= BTN_H - 7:
                c = edge
        if y == 0 or y == BTN_H - 1:
            c = edge
        if y == 1 and a:
            c = mix(c, (235, 240, 250), 0.5 if up else 0.15)
        return (*c, a)

    return (12 if part != "mid" else 8), BTN_H, pixel


def close_box(lit):
    def pixel(x, y):
        dx, dy = x - 9.5, y - 9.5
        r2 = dx * dx + dy * dy
        if r2 > 90:
            return (0, 0, 0, 0)
        body = mix((230, 96, 80), (150, 40, 30), y / 19) if lit else mix((150, 156, 170), (80, 86, 100), y / 19)
        if r2 > 72:
            body = (30, 32, 40)
        if abs(dx - dy) < 1.2 and abs(dx) < 4.5 or abs(dx + dy) < 1.2 and abs(dx) < 4.5:
            body = (250, 250, 250) if lit else (36, 38, 46)
        return (*body, 255)

    return 20, 20, pixel


def pictures():
    yield "Widgets/windowBg/StripTexture.png", (32, 32, strip_texture)
    yield "Widgets/windowBg/titleBarLeft.png", (32, TITLE_H, title_left)
    yield "Widgets/windowBg/titleBarMid.png", (8, TITLE_H, title_mid)
    yield "Widgets/windowBg/titleBarRight.png", (32, TITLE_H, title_right)
    for up, state in ((True, "Up"), (False, "Down")):
        for part, name in (("left", "Left"), ("mid", "Mid"), ("right", "Right")):
            yield "Widgets/genericButton/gigaButton%s%s.png" % (name, state), giga(part, up)
    yield "Widgets/genericButton/closeBoxDim.png", close_box(False)
    yield "Widgets/genericButton/closeBoxLit.png", close_box(True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    system = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "apps", "ferrule", "System")
    images = os.path.join(system, "Skins", "Quellbay", "Images")
    for name, (w, h, pixel) in pictures():
        path = os.path.join(images, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png_bytes(w, h, pixel))
        print(path)


if __name__ == "__main__":
    main()
