// Mouse cursor files: animated cursors (RIFF "ACON") and static .cur/.ico files, parsed into
// 32-bit ARGB frames with a hot spot and a display time per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct CursorImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb; // width * height pixels, alpha in the high byte
};

struct CursorAnimation {
    std::vector<CursorImage> frames;
    // One entry a step: the frame shown and for how long (milliseconds). A static cursor has
    // one step of 0 ms.
    std::vector<uint32_t> sequence;
    std::vector<uint32_t> durationsMs;
};

// Parses an animated cursor or a .cur/.ico file. Every size, count and offset is checked
// against the data; false with a reason on anything malformed.
bool ParseCursorFile(const uint8_t* data, size_t size, CursorAnimation& out, std::string* error = nullptr);

// Parses one .cur/.ico image (the largest entry) into image.
bool ParseIconImage(const uint8_t* data, size_t size, CursorImage& image, std::string* error = nullptr);

} // namespace platform
