#!/usr/bin/env python3
"""Snow's sway paths as their description reads, in Python's double arithmetic.

Arguments: amplitude and phase of each path (a1 p1 a2 p2 ...). For t = 0..359,
s = int(sin(t * pi / 180 + p) * a); r = -pi/2 rounded to single precision; the point is
(int(t * cos r + s * sin r), int(s * cos r - t * sin r)). Prints one line a path: the 360
points as "x,y" separated by spaces."""
import math
import struct
import sys

r = struct.unpack("f", struct.pack("f", -math.pi / 2))[0]
values = [int(v) for v in sys.argv[1:]]
for a, p in zip(values[0::2], values[1::2]):
    points = []
    for t in range(360):
        s = int(math.sin(t * math.pi / 180 + p) * a)
        points.append(f"{int(t * math.cos(r) + s * math.sin(r))},{int(s * math.cos(r) - t * math.sin(r))}")
    print(" ".join(points))
