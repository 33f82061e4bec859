// The tools' animated cursor files read back by the program's own cursor parser: pixels, the
// transparent ones, the hot spot, frame order and times, and what the writer refuses.
#include "tools/vxres/VXCursorWriter.h"

#include "platform/CursorFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of w x h whose pixel (x, y) is opaque (x, y, seed) unless x + y is a multiple of 3.
CGfxImage Picture(int w, int h, uint8_t seed) {
    CGfxImage p;
    p.width = w;
    p.height = h;
    p.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.Pixel(x, y);
            px[0] = uint8_t(x), px[1] = uint8_t(y), px[2] = seed, px[3] = (x + y) % 3 ? 255 : 0;
        }
    return p;
}

platform::CursorAnimation Parse(const std::vector<uint8_t>& bytes) {
    platform::CursorAnimation animation;
    std::string error;
    EXPECT_TRUE(platform::ParseCursorFile(bytes.data(), bytes.size(), animation, &error)) << error;
    return animation;
}

} // namespace

TEST(CursorWriter, FramesReadBackWithTheirPixelsHotSpotAndTimes) {
    // 33 wide: a mask row that spills into a second 32-bit word.
    std::vector<VXCursorFrame> frames = {{Picture(33, 5, 1), 6}, {Picture(33, 5, 2), 30}};
    platform::CursorAnimation animation = Parse(VXEncodeAnimatedCursor(frames, 32, 4));
    ASSERT_EQ(animation.frames.size(), 2u);
    EXPECT_EQ(animation.sequence, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(animation.durationsMs, (std::vector<uint32_t>{100, 500}));
    for (size_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const platform::CursorImage& image = animation.frames[f];
        ASSERT_EQ(image.width, 33);
        ASSERT_EQ(image.height, 5);
        EXPECT_EQ(image.hotX, 32);
        EXPECT_EQ(image.hotY, 4);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 33; ++x) {
                const uint32_t want =
                    (x + y) % 3 ? 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(f + 1) : 0u;
                const uint32_t got = image.argb[size_t(y) * 33 + size_t(x)];
                ASSERT_EQ(want ? got : got >> 24, want) << x << ", " << y;
            }
    }

    // One frame is a still cursor.
    platform::CursorAnimation still = Parse(VXEncodeAnimatedCursor({{Picture(4, 4, 9), 0}}, 0, 0));
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_EQ(still.sequence, (std::vector<uint32_t>{0}));
}

TEST(CursorWriter, RefusesWhatNoCursorCanHold) {
    CGfxImage empty;
    CGfxImage wide = Picture(257, 2, 0);
    CGfxImage shortData = Picture(4, 4, 0);
    shortData.rgba.resize(8);
    struct Case {
        const char* what;
        std::vector<VXCursorFrame> frames;
        int hotX, hotY;
    };
    const Case cases[] = {
        {"no frame", {}, 0, 0},
        {"an empty picture", {{empty, 0}}, 0, 0},
        {"wider than 256", {{wide, 0}}, 0, 0},
        {"fewer bytes than pixels", {{shortData, 0}}, 0, 0},
        {"hot spot right of the picture", {{Picture(4, 4, 0), 0}}, 4, 0},
        {"hot spot above it", {{Picture(4, 4, 0), 0}}, 0, -1},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(VXEncodeAnimatedCursor(k.frames, k.hotX, k.hotY).empty()) << k.what;
}
