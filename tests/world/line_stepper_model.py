#!/usr/bin/env python3
"""The missile line stepper as its description reads, for the C++ test to replay.

Init(x0, y0, x1, y1): |dx| and |dy| with their signs as the steps, step count the larger,
current point the start, errors and steps done 0, active.
Step(n): inactive gives 0, n = 0 gives 1; else n times: while steps done is below the count,
add |dx| and |dy| to the errors; an error that exceeds the count loses the count and moves its
coordinate one step; one step is counted. Once the count is reached the point becomes the end
and the stepper stops (result 0); after n steps the result is 1.

Prints one line a case: x0 y0 x1 y1 n followed by "r x y" for each call until the stepper
stops (at most 64 calls)."""


def sign(v):
    return (v > 0) - (v < 0)


class Stepper:
    def __init__(self, x0, y0, x1, y1):
        self.adx, self.ady = abs(x1 - x0), abs(y1 - y0)
        self.sx, self.sy = sign(x1 - x0), sign(y1 - y0)
        self.count = max(self.adx, self.ady)
        self.x, self.y = x0, y0
        self.end = (x1, y1)
        self.ex = self.ey = 0
        self.done = 0
        self.active = True

    def step(self, n):
        if not self.active:
            return 0, self.x, self.y
        if n == 0:
            return 1, self.x, self.y
        for _ in range(n):
            if self.done < self.count:
                self.ex += self.adx
                self.ey += self.ady
                if self.ex > self.count:
                    self.ex -= self.count
                    self.x += self.sx
                if self.ey > self.count:
                    self.ey -= self.count
                    self.y += self.sy
                self.done += 1
            if self.done >= self.count:
                self.x, self.y = self.end
                self.active = False
                return 0, self.x, self.y
        return 1, self.x, self.y


CASES = [
    # every octant, both ways along each axis, the diagonals
    (0, 0, 10, 4, 1), (0, 0, 4, 10, 1), (0, 0, -4, 10, 1), (0, 0, -10, 4, 1),
    (0, 0, -10, -4, 1), (0, 0, -4, -10, 1), (0, 0, 4, -10, 1), (0, 0, 10, -4, 1),
    (5, 5, 5, 12, 1), (5, 5, 5, -2, 1), (5, 5, 12, 5, 1), (5, 5, -2, 5, 1),
    (0, 0, 7, 7, 1), (3, -3, -4, 4, 2),
    # zero length, n = 0, sixteen steps a frame
    (8, 9, 8, 9, 1), (0, 0, 10, 4, 0), (0, 0, 10, 4, 16), (0, 0, 100, 37, 16), (-50, 20, 300, -90, 16),
    # past what 16 bits hold
    (-40000, 0, 40000, 3, 5000), (0, 0, 70000, 65537, 20000),
]

if __name__ == "__main__":
    for x0, y0, x1, y1, n in CASES:
        s = Stepper(x0, y0, x1, y1)
        calls = []
        for _ in range(64):
            r, x, y = s.step(n)
            calls.append(f"{r} {x} {y}")
            if r == 0 or n == 0 and len(calls) >= 3:
                break
        print(x0, y0, x1, y1, n, "|", " ; ".join(calls))
