#!/usr/bin/env python3
"""UI animation pictures for the control tests, written from the PNG layout with the standard
library only, and the resource builder's description that packs them into UI animations.

  ui_fixtures.py <folder>    writes <folder>/pictures/*.png and <folder>/ui.desc; the builder
                             then writes <folder>/resource/ui/%05d.s01

Every picture carries 8 bytes after the PNG: a UI frame's picture is its stored bytes less 8.
"""
import os
import struct
import sys
import zlib


def png(path, width, height, pixel):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data + b"\x00" * 8)


def solid(r, g, b, corners=False, width=0, height=0):
    def pixel(x, y):
        corner = corners and (x in (0, width - 1)) and (y in (0, height - 1))
        return (r, g, b, 0 if corner else 255)
    return pixel


def main(folder):
    pictures = os.path.join(folder, "pictures")
    os.makedirs(pictures, exist_ok=True)
    os.makedirs(os.path.join(folder, "resource", "ui"), exist_ok=True)
    made = {}

    def picture(name, width, height, pixel):
        png(os.path.join(pictures, name + ".png"), width, height, pixel)
        made[name] = "pictures/" + name + ".png"

    picture("base", 20, 12, solid(40, 80, 200, True, 20, 12))
    picture("pressed", 20, 12, solid(200, 60, 40, True, 20, 12))
    picture("hover", 20, 12, solid(60, 200, 60, True, 20, 12))
    picture("red", 4, 4, solid(255, 0, 0))
    picture("green", 4, 4, solid(0, 255, 0))
    picture("blue", 4, 4, solid(0, 0, 255))
    picture("bar", 40, 6, lambda x, y: (250, 200 - 4 * x, 40, 255))
    picture("check", 8, 8, lambda x, y: (255, 255, 0, 255 if x == y or x == 7 - y else 0))
    picture("uncheck", 8, 8, lambda x, y: (120, 120, 120, 255 if x in (0, 7) or y in (0, 7) else 0))
    picture("dot", 8, 8, lambda x, y: (255, 255, 255, 255 if 2 <= x <= 5 and 2 <= y <= 5 else 0))
    picture("box", 240, 200, lambda x, y: (30, 30, 60, 255 if 0 < x < 239 and 0 < y < 199 else 128))
    picture("button", 60, 16, solid(90, 90, 140, True, 60, 16))
    picture("stripe", 30, 10, lambda x, y: (8 * x, 255 - 8 * x, 100, 255))
    picture("half", 10, 10, lambda x, y: (200, 200, 200, 128))

    animations = [
        (90001, [("base", 100)], []),
        (90002, [("pressed", 100)], []),
        (90003, [("hover", 100)], []),
        (90004, [("red", 100), ("green", 100), ("blue", 100)], [(301, 0), (302, 150)]),
        (90005, [("red", 0), ("green", 0), ("blue", 0)], []),
        (90006, [("bar", 100)], []),
        (90007, [("check", 100)], []),
        (90008, [("uncheck", 100)], []),
        (90009, [("dot", 100)], []),
        (90010, [("box", 100)], []),
        (90011, [("button", 100)], []),
        (90012, [("stripe", 100)], []),
        (90013, [("half", 100)], []),
    ]
    with open(os.path.join(folder, "ui.desc"), "w") as f:
        for number, frames, sounds in animations:
            f.write("animation resource/ui/%05d.s01\n" % number)
            for name, ms in frames:
                f.write("  frame %s %d 0 0\n" % (made[name], ms))
            for sound, delay in sounds:
                f.write("  sound %d %d\n" % (sound, delay))
            f.write("end\n")


if __name__ == "__main__":
    main(sys.argv[1])
