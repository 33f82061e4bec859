#!/usr/bin/env python3
"""Writes enciphered text containers for the tests, independently of the C++ code.

The cipher here is written from the file format: Blowfish from the digits of pi with the
container's three byte orders (S-box i indexed by byte i from the lowest, little-endian block
halves, key words packed low byte first). `--check` first proves the same code in the standard
byte orders against published Blowfish vectors.

Usage:
  container_fixture.py --check
  container_fixture.py OUT LINE...      one text line per argument, "\\n" written as a line feed
  container_fixture.py --block HEX      prints one block enciphered under the container key
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_cipher_tables as tables  # noqa: E402

KEY = b"wmhggryyjtilfsxz"
MAGIC = 0x1010
KIND_TEXT = 0x314ABC
MASK = 0xFFFFFFFF


def initial_words():
    n = 18 + 4 * 256
    digits = tables.pi_fraction_hex(n * 8 + 16)
    return [int(digits[i * 8:i * 8 + 8], 16) for i in range(n)]


INITIAL = initial_words()


class Cipher:
    def __init__(self, key, standard=False):
        self.standard = standard
        self.p = INITIAL[:18]
        self.s = [INITIAL[18 + 256 * i:18 + 256 * (i + 1)] for i in range(4)]
        j = 0
        for i in range(18):
            b = [key[(j + k) % len(key)] for k in range(4)]
            if standard:
                word = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]
            else:
                word = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24
            self.p[i] ^= word
            j = (j + 4) % len(key)
        l = r = 0
        for i in range(0, 18, 2):
            l, r = self.block(l, r)
            self.p[i], self.p[i + 1] = l, r
        for box in self.s:
            for i in range(0, 256, 2):
                l, r = self.block(l, r)
                box[i], box[i + 1] = l, r

    def f(self, x):
        s = self.s
        b = [(x >> (8 * i)) & 0xFF for i in range(4)]  # b[0] lowest
        if self.standard:
            return (((s[0][b[3]] + s[1][b[2]]) & MASK) ^ s[2][b[1]]) + s[3][b[0]] & MASK
        return (((s[1][b[1]] + s[0][b[0]]) & MASK) ^ s[2][b[2]]) + s[3][b[3]] & MASK

    def block(self, l, r):
        l ^= self.p[0]
        for k in range(1, 17, 2):
            r ^= self.f(l) ^ self.p[k]
            l ^= self.f(r) ^ self.p[k + 1]
        r ^= self.p[17]
        return r, l

    def encrypt(self, data):
        fmt = ">II" if self.standard else "<II"
        out = b""
        for at in range(0, len(data), 8):
            l, r = struct.unpack(fmt, data[at:at + 8])
            out += struct.pack(fmt, *self.block(l, r))
        return out


def check():
    vectors = [
        ("0000000000000000", "0000000000000000", "4ef997456198dd78"),
        ("ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"),
        ("0123456789abcdef", "1111111111111111", "61f9c3802281b096"),
        ("fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"),
    ]
    for key, plain, expected in vectors:
        got = Cipher(bytes.fromhex(key), standard=True).encrypt(bytes.fromhex(plain)).hex()
        if got != expected:
            sys.exit("standard vector failed for key %s: %s" % (key, got))
    print("standard Blowfish vectors: ok")


def padded(text):
    data = text.encode("utf-16-le") + b"\0\0"
    return data + b"\0" * (-len(data) % 8)


def write_container(path, lines):
    cipher = Cipher(KEY)
    out = struct.pack("<IIII", MAGIC, 0, KIND_TEXT, 0)
    for i, line in enumerate(lines):
        plain = padded(line)
        more = 1 if i + 1 < len(lines) else 0
        out += struct.pack("<III", len(plain), 0, more) + cipher.encrypt(plain)
    with open(path, "wb") as f:
        f.write(out)


def main():
    args = sys.argv[1:]
    if args[:1] in (["--help"], ["-h"]):
        print(__doc__.strip())
    elif args == ["--check"]:
        check()
    elif len(args) == 2 and args[0] == "--block":
        print(Cipher(KEY).encrypt(bytes.fromhex(args[1])).hex())
    elif args and not args[0].startswith("-"):
        # Only the first word can be an option: the lines after OUT are any text.
        check()
        write_container(args[0], [a.replace("\\n", "\n") for a in args[1:]])
    else:
        if args:
            sys.stderr.write("container_fixture.py: unknown option '%s'\n" % args[0])
        sys.stderr.write(__doc__.strip() + "\n")
        sys.exit(2)


if __name__ == "__main__":
    main()
