// Small value types shared by every subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// Text is UTF-16 throughout the program.
using VXChar = char16_t;

// Rectangle with exclusive right and bottom edges.
struct VXRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const VXRect&) const = default;
};

struct VXPoint {
    int32_t x = 0, y = 0;
    bool operator==(const VXPoint&) const = default;
};

struct VXSize {
    int32_t width = 0, height = 0;
    bool operator==(const VXSize&) const = default;
};
