#!/usr/bin/env python3
"""Performer animation files for the world's tests, written from the file layout alone.

".s15": nine little-endian u32 file offsets, then the blocks; the block of direction d runs
from offset d to offset d + 1 (an empty block when the end is not above the start).
".s16": a table of 129 u32 offsets (516 bytes), then the blocks; block i (action x 8 +
direction) runs from 516 + offset i to 516 + offset i + 1.

Commands:
  blocks IN KIND OUTDIR        writes each non-empty block of IN as OUTDIR/<index>.blk
  wrap KIND OUT [INDEX=FILE ...]
                               a file of that kind holding the given blocks (others empty)
  damage IN KIND OUT MODE [INDEX]
                               a copy of IN spoiled one way:
                                 cut-table   the file ends inside its table
                                 past-end    block INDEX ends past the end of the file
                                 wrap        block INDEX's end offset is 0xFFFFFFFF (516 + it
                                             wraps in 32 bits)
                                 reversed    block INDEX ends before it starts
                                 cut-block   the file loses the last half of block INDEX's bytes
KIND is s15 or s16.
"""
import os
import struct
import sys

LAYOUT = {"s15": (9, 0), "s16": (129, 516)}


def read_table(data, kind):
    entries, base = LAYOUT[kind]
    if len(data) < entries * 4:
        raise ValueError("file shorter than its table")
    return list(struct.unpack_from("<%dI" % entries, data, 0)), base


def blocks(data, kind):
    table, base = read_table(data, kind)
    out = {}
    for i in range(len(table) - 1):
        start, end = base + table[i], base + table[i + 1]
        if end > start:
            if end > len(data):
                raise ValueError("block %d past the end" % i)
            out[i] = data[start:end]
    return out


def wrap(kind, given):
    entries, base = LAYOUT[kind]
    table = []
    body = b""
    position = entries * 4
    for i in range(entries - 1):
        table.append(position - base)
        chunk = given.get(i, b"")
        body += chunk
        position += len(chunk)
    table.append(position - base)
    return struct.pack("<%dI" % entries, *table) + body


def damage(data, kind, mode, index):
    table, base = read_table(data, kind)
    data = bytearray(data)

    def put(i, value):
        struct.pack_into("<I", data, 4 * i, value & 0xFFFFFFFF)

    if mode == "cut-table":
        return bytes(data[: len(table) * 4 - 3])
    if mode == "past-end":
        put(index + 1, len(data) - base + 1)
    elif mode == "wrap":
        put(index + 1, 0xFFFFFFFF)
    elif mode == "reversed":
        put(index + 1, table[index] - 1)
    elif mode == "cut-block":
        start, end = base + table[index], base + table[index + 1]
        return bytes(data[: start + (end - start) // 2])
    else:
        raise ValueError("unknown mode " + mode)
    return bytes(data)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    command = argv[1]
    if command == "blocks":
        src, kind, outdir = argv[2:5]
        os.makedirs(outdir, exist_ok=True)
        with open(src, "rb") as f:
            found = blocks(f.read(), kind)
        for i, chunk in found.items():
            with open(os.path.join(outdir, "%d.blk" % i), "wb") as f:
                f.write(chunk)
        return 0
    if command == "wrap":
        kind, out = argv[2:4]
        given = {}
        for item in argv[4:]:
            index, path = item.split("=", 1)
            with open(path, "rb") as f:
                given[int(index)] = f.read()
        with open(out, "wb") as f:
            f.write(wrap(kind, given))
        return 0
    if command == "damage":
        src, kind, out, mode = argv[2:6]
        index = int(argv[6]) if len(argv) > 6 else 0
        with open(src, "rb") as f:
            data = f.read()
        with open(out, "wb") as f:
            f.write(damage(data, kind, mode, index))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
