#!/usr/bin/env python3
"""Fixtures for the resource tests, written from the file layouts with the standard library
only, apart from the C++ writers they check.

  fixtures.py png <path> <width> <height> <r> <g> <b>   an RGB PNG of one colour
  fixtures.py mass <path>                              a zlib-packed map mass behind 16 bytes of
                                                       other data; "offset packed unpacked" goes
                                                       to <path>.sizes
"""
import struct
import sys
import zlib


def png(path, width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def record(code, size, index, word, parent, child, sibling, payload):
    assert len(payload) == size - 32
    return struct.pack("<7I", code, size, index, word, parent, child, sibling) + payload


def mass(path):
    # Map mass info: two words, 32 x 32 signed cells row by row, image byte count, four
    # words, the image buffer slot; then the image bytes.
    image = b"IMAGE"
    cells = [(y * 32 + x) - 512 for y in range(32) for x in range(32)]
    payload = struct.pack("<2I", 0, 0) + struct.pack("<1024h", *cells)
    payload += struct.pack("<I4II", len(image), 0, 0, 0, 0, 0)
    info = record(0x10000009, 2112, 1, 0x77, 0, 0, 2, payload) + image
    # Covering info: entry count, four words, three array slots; then arrays A, B, C.
    payload = struct.pack("<I4I3I", 2, 0, 0, 0, 0, 0, 0, 0)
    covering = record(0x10000008, 64, 2, 0, 0, 0, 0, payload)
    covering += struct.pack("<2I", 10, 11) + struct.pack("<2I", 20, 21) + struct.pack("<2I", 30, 31)
    unpacked = info + covering
    packed = zlib.compress(unpacked)
    with open(path, "wb") as f:
        f.write(b"\xee" * 16 + packed + b"\xee" * 8)
    with open(path + ".sizes", "w") as f:
        f.write("%d %d %d\n" % (16, len(packed), len(unpacked)))


def main(args):
    if args[0] == "png":
        png(args[1], int(args[2]), int(args[3]), [int(v) for v in args[4:7]])
    elif args[0] == "mass":
        mass(args[1])
    else:
        raise SystemExit("unknown fixture " + args[0])


if __name__ == "__main__":
    main(sys.argv[1:])
