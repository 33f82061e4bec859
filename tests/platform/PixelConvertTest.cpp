#include "platform/PixelConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace platform;

namespace {

// Written from the formats: the three channels of a 16-bit pixel, each moved to the top of a byte.
uint32_t Expected(uint16_t v, PixelFormat format, const Pixel32Layout& l) {
    uint32_t r, g, b;
    if (format == PixelFormat::Rgb565) {
        r = (v >> 11 & 0x1F) << 3;
        g = (v >> 5 & 0x3F) << 2;
    } else {
        r = (v >> 10 & 0x1F) << 3;
        g = (v >> 5 & 0x1F) << 3;
    }
    b = (v & 0x1F) << 3;
    return r << l.redShift | g << l.greenShift | b << l.blueShift | l.fill;
}

} // namespace

// Every 16-bit value, both formats, the surface layouts X servers and SDL hand out, both
// instruction sets; starts and ends off the vector width so that the single-pixel edges count.
TEST(PixelConvert, EveryPixelValueConvertsExactlyOnEveryLevel) {
    struct Layout {
        const char* name;
        Pixel32Layout layout;
    };
    const Layout layouts[] = {
        {"XRGB", {16, 8, 0, 0}},
        {"ABGR", {0, 8, 16, 0xFF000000u}},
        {"RGBX", {24, 16, 8, 0}},
    };
    std::vector<uint16_t> all(65536 + 64);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i * 40503u); // every value, scrambled
    const int before = PixelSimdLevelInUse();
    for (int level : {int(kPixelSse2), int(kPixelAvx2)}) {
        if (level > PixelBestSimdLevel()) continue;
        PixelSetSimdLevel(level);
        ASSERT_EQ(PixelSimdLevelInUse(), level);
        for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555})
            for (const Layout& l : layouts)
                for (size_t start : {size_t(0), size_t(1), size_t(7)}) {
                    const size_t count = 65536 + 64 - start - 3;
                    std::vector<uint32_t> out(count + 2, 0xDEADBEEFu);
                    ConvertPixels16To32(out.data() + 1, all.data() + start, count, format, l.layout);
                    size_t wrong = 0;
                    for (size_t i = 0; i < count; ++i)
                        if (out[i + 1] != Expected(all[start + i], format, l.layout) && wrong++ < 3)
                            ADD_FAILURE() << l.name << " level " << level << " 565=" << (format == PixelFormat::Rgb565)
                                          << " pixel " << std::hex << all[start + i] << " gave " << out[i + 1];
                    EXPECT_EQ(wrong, 0u);
                    EXPECT_EQ(out[0], 0xDEADBEEFu); // nothing written outside
                    EXPECT_EQ(out[count + 1], 0xDEADBEEFu);
                }
    }
    PixelSetSimdLevel(before);
}
