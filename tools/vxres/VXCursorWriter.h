// Animated cursor files (".ani": RIFF "ACON", each frame a 32-bit cursor image with its mask) made
// from RGBA pictures, for installations whose cursors the tools draw.
#pragma once

#include "gfx/CGfxImageCodec.h"

#include <cstdint>
#include <vector>

struct VXCursorFrame {
    CGfxImage picture; // RGBA; alpha 0 is transparent; at most 256 x 256
    uint32_t jiffies = 0; // sixtieths of a second this frame shows (a single frame: ignored)
};

// The file's bytes; empty when there is no frame, a picture is empty or too large, or the hot
// spot lies outside the first picture.
std::vector<uint8_t> VXEncodeAnimatedCursor(const std::vector<VXCursorFrame>& frames, int hotX, int hotY);
