#!/usr/bin/env python3
"""Writes the picture fuzzer's seeds: small sound pictures of every format the skins' decoder
reads. The GIFs are written byte by byte here (so that each shows one feature: a global or a
local colour table, interlaced rows, a transparent colour, a frame inside its screen, a second
frame and extensions); the JPEGs are made by ImageMagick's convert, and many-scans.jpg from
progressive.jpg with its last scan repeated. closebox.png and palette-interlaced.png were made
before and are kept as they are; the two text-chunk PNGs are written here: a 16 x 16 picture
with a zTXt of a megabyte of zeros, and the same with the zTXt's length saying 1,445 MB (the
fuzzer's find: libpng allocated and cleared that much before it read the chunk).

    tests/juce/views/make-picture-seeds.py [folder]   (default: tests/fuzz-seeds/picture_fuzz)
"""
import os
import struct
import subprocess
import sys
import zlib


def lzw(indices, min_code_size):
    """The LZW data of the indices, every code a literal: a clear code comes often enough that
    the code size never grows, which every decoder reads the same way."""
    clear = 1 << min_code_size
    size = min_code_size + 1
    codes = []
    for i, index in enumerate(indices):
        if i % max(1, clear - 3) == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(clear + 1)
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code_size])
    for at in range(0, len(out), 255):
        piece = out[at:at + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\x00")


def table(colours):
    """A colour table of 2^n entries (padded with black) and its size field n - 1."""
    n = 1
    while (1 << n) < len(colours):
        n += 1
    padded = list(colours) + [(0, 0, 0)] * ((1 << n) - len(colours))
    return bytes(c for rgb in padded for c in rgb), n - 1


def frame(left, top, width, height, indices, colours=None, interlaced=False, transparent=None):
    """A graphics control block when a colour is transparent, then the frame."""
    out = b""
    if transparent is not None:
        out += b"\x21\xF9\x04" + bytes([1, 0, 0, transparent]) + b"\x00"
    flags = 0x40 if interlaced else 0
    local = b""
    if colours:
        local, n = table(colours)
        flags |= 0x80 | n
    rows = [indices[y * width:(y + 1) * width] for y in range(height)]
    if interlaced:
        order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, height, step)]
        rows = [rows[y] for y in order]
    data = [i for row in rows for i in row]
    out += b"\x2C" + struct.pack("<HHHH", left, top, width, height) + bytes([flags]) + local
    return out + lzw(data, 2 if max(data) < 4 else 8)


def gif(width, height, frames, colours=None, extensions=b""):
    flags = 0
    global_table = b""
    if colours:
        global_table, n = table(colours)
        flags = 0x80 | 0x70 | n
    head = b"GIF89a" + struct.pack("<HH", width, height) + bytes([flags, 0, 0]) + global_table
    return head + extensions + b"".join(frames) + b"\x3B"


def pattern(width, height, count):
    return [(x * 3 + y * 5 + x * y) % count for y in range(height) for x in range(width)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz-seeds", "picture_fuzz")
    four = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (250, 250, 250)]
    many = [(i * 16 % 256, 255 - i * 9 % 256, i * 7 % 256) for i in range(20)]
    seeds = {
        "static.gif": gif(8, 6, [frame(0, 0, 8, 6, pattern(8, 6, 4))], four),
        "interlaced.gif": gif(9, 11, [frame(0, 0, 9, 11, pattern(9, 11, 20), interlaced=True)], many),
        "transparent.gif": gif(7, 5, [frame(0, 0, 7, 5, pattern(7, 5, 4), transparent=1)], four),
        "local-table-offset.gif": gif(10, 8, [frame(2, 1, 6, 5, pattern(6, 5, 20), colours=many)]),
        "two-frames.gif": gif(
            6, 4, [frame(0, 0, 6, 4, pattern(6, 4, 4), transparent=3),
                   frame(1, 1, 3, 2, pattern(3, 2, 4), colours=list(reversed(four)))], four,
            extensions=b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00" + b"\x21\xFE\x05skins\x00"),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    for name, options in (("baseline.jpg", []), ("progressive.jpg", ["-interlace", "JPEG"]),
                          ("grey.jpg", ["-colorspace", "Gray"])):
        subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", *options, "-quality", "80",
                        "-strip", os.path.join(folder, name)], check=True)
    write_many_scans(folder)
    write_text_chunk_pngs(folder)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_text_chunk_pngs(folder):
    """A 16 x 16 RGB picture with a zTXt "Comment" of 1 MB of zeros before its pixels, and the
    same picture with the zTXt's length field saying 1,445 MB (its CRC left as it was)."""
    rows = b"".join(b"\x00" + bytes((x * 16, y * 16, 128)[c] for x in range(16) for c in range(3))
                    for y in range(16))
    ztxt = png_chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(bytes(1 << 20), 9))
    head = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
    tail = png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b"")
    with open(os.path.join(folder, "text-chunk.png"), "wb") as f:
        f.write(head + ztxt + tail)
    with open(os.path.join(folder, "text-chunk-long-length.png"), "wb") as f:
        f.write(head + struct.pack(">I", 1445 << 20) + ztxt[4:] + tail)


def repeat_last_scan(jpeg, scans):
    """The progressive JPEG with its last scan repeated until it holds the number of scans. A scan
    runs from its SOS marker (0xFF 0xDA, which entropy-coded data never holds) to the EOI."""
    assert jpeg.endswith(b"\xff\xd9")
    last = jpeg.rfind(b"\xff\xda")
    count = jpeg.count(b"\xff\xda")
    return jpeg[:-2] + jpeg[last:-2] * max(0, scans - count) + b"\xff\xd9"


def write_many_scans(folder):
    """A progressive JPEG of 300 scans (past the decoder's bound of 256), from progressive.jpg."""
    with open(os.path.join(folder, "progressive.jpg"), "rb") as f:
        jpeg = f.read()
    with open(os.path.join(folder, "many-scans.jpg"), "wb") as f:
        f.write(repeat_last_scan(jpeg, 300))


if __name__ == "__main__":
    main()
