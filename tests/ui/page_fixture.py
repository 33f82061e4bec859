#!/usr/bin/env python3
"""Writes binary UI pages from the file format alone, for the page reader's tests.

page_fixture.py all OUT    a page of every control type (root, a child, then siblings)
Field values follow value(type, n) = type * 1000 + n so a test can tell every field apart.
"""
import struct
import sys

HEADER = struct.pack('<IIII', 0x1010, 0, 0x316DEF, 0)
SLOTS = {1: 1, 3: 1, 5: 2, 9: 2, 2: 3, 8: 3, 14: 3, 11: 5}


def u8(v): return struct.pack('<B', v & 0xFF)
def u16(v): return struct.pack('<H', v & 0xFFFF)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def i32(v): return struct.pack('<i', v)


def string(text):
    if not text:
        return u32(0)
    return u32(len(text)) + text.encode('utf-16-le') + b'\0\0'


def value(t, n):
    return t * 1000 + n


def slots(t):
    return b''.join(u32(value(t, 900 + i)) for i in range(SLOTS.get(t, 0) * 3))


def class_part(t):
    v = lambda n: value(t, n)
    anim = u32(v(1)) + u32(v(2)) + u32(v(3))
    title = string('T%d' % t)
    if t == 12:
        return title
    if t == 10:
        return anim
    if t == 6:
        return anim + u32(v(10)) + u32(v(11)) + title
    if t == 7:
        cols = b''
        for c in range(3):
            cols += u16(c) + u16(v(20 + c)) + u16(c + 1) + u16(c + 1) + u32(v(30 + c)) + u32(v(40 + c)) + u32(0)
            cols += string('ref%d' % c if c != 1 else '')
        return (anim + u32(v(10)) + u16(11) + u16(12) + u32(v(13)) + u32(v(14)) + u32(v(15)) + u32(v(16)) +
                u16(17) + u16(18) + u16(19) + u8(20) + u8(21) + u16(3) + u8(1) + u8(0) + u32(v(22)) +
                u32(v(23)) + u32(v(24)) + u8(25) + u8(1) + u16(26) + cols)
    if t == 5:
        return anim + u32(v(10)) + u32(v(11)) + slots(t) + title
    if t == 9:
        return anim + u32(v(10)) + u32(v(11)) + u32(v(12)) + u32(v(13)) + slots(t) + title
    if t == 1:
        return anim + u8(1) + u8(2) + u8(3) + u8(4) + u8(5) + u8(6) + u16(7) + u16(8) + slots(t) + title
    if t == 13:
        return anim + u16(10) + u16(11) + title
    if t in (17, 16, 18):
        return anim + u16(10) + u16(11)
    if t == 8:
        return (anim + u32(v(10)) + u32(v(11)) + u32(v(12)) + u32(v(13)) + u32(v(14)) + u16(15) + u16(16) +
                u16(17) + u16(18) + slots(t))
    if t == 2:
        return anim + u32(v(10)) + u32(v(11)) + i32(-1) + i32(-2) + i32(30) + i32(40) + u32(v(12)) + slots(t)
    if t == 11:
        return anim + u32(v(10)) + u32(v(11)) + u32(v(12)) + u32(v(13)) + u32(v(14)) + slots(t)
    if t == 3:
        return anim + u16(10) + u16(11) + u32(v(12)) + slots(t) + title
    if t == 4:
        return anim + u16(10) + u16(11) + title
    if t == 14:
        return anim + u32(v(10)) + u32(v(11)) + slots(t)
    if t == 15:
        return anim + u16(10) + u16(11) + u32(v(12)) + u32(v(13)) + title
    raise ValueError(t)


def block(t, child, sibling):
    v = lambda n: value(t, n)
    out = u32(t) + u32(v(0)) + i32(t) + i32(-t) + i32(t + 100) + i32(t + 50) + u32(v(4))
    out += u16(5) + u16(6) + u16(7) + u16(8) + u16(SLOTS.get(t, 0)) + u8(9) + u8(10) + u16(11)
    out += u32(v(12)) + u32(v(13)) + u32(v(14)) + u32(v(15)) + u32(v(16))
    assert len(out) == 62
    for i in range(15):
        out += string('e%d.%d' % (t, i) if i % 2 == 0 else '')
    out += string('h%d' % t)
    out += u32(child) + u32(sibling)
    return out + class_part(t)


def page_all():
    out = HEADER + u32(7) + u32(8) + u32(0x10003) + u32(4) + u32(5) + u32(6)
    out += string('SendEvt(1,2)') + string('') + string('All types')
    order = list(range(1, 19))
    out += u32(order[0])
    # Root 1 has child 2 (no siblings under it); then 3..18 are siblings of 1.
    out += block(1, 2, 3)
    out += block(2, 0, 0)
    for i, t in enumerate(order[2:]):
        nxt = order[i + 3] if i + 3 < len(order) else 0
        out += block(t, 0, nxt)
    return out


if __name__ == '__main__':
    kind, path = sys.argv[1], sys.argv[2]
    data = {'all': page_all}[kind]()
    with open(path, 'wb') as f:
        f.write(data)
