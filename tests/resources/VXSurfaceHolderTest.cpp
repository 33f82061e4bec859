/*
 * Tests the object that holds a drawing surface, fills it from JPEG data, forwards drawing calls
 * and can wrap a surface owned by someone else. Each test creates a display, installs its context
 * for the client code and clears it again at the end. The expected pixels come from the
 * command-line tools cjpeg and djpeg, and the JPEG tests are skipped when these do not run.
 */
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A small picture with distinct colours, written as PPM and compressed by the reference
// encoder; the reference decoder's output is the expected result.
struct JpegFixture {
    std::string folder = std::string(VX_BINARY_DIR) + "/test-output/vx-jpeg-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<uint8_t> jpeg, grey;
    std::vector<uint8_t> decoded; // RGB from the reference decoder
    int width = 0, height = 0;
    // Stays false on every early return, so a test must check it before using the data.
    bool ok = false;

    explicit JpegFixture(int w = 7, int h = 5, const std::string& options = "-quality 95") {
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::string ppm = folder + "/in.ppm";
        {
            // The inner block closes the stream, so the whole picture is on disk before cjpeg
            // reads it.
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << w << " " << h << "\n255\n";
            // Each channel is cut to one byte. Pixel (1, 1) is 36, 60, 216, and in wider pictures
            // the red wraps: x = 8 gives 288, stored as 32.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out << char(x * 36) << char(y * 60) << char(255 - x * 30 - y * 10 + x * y);
        }
        std::string jpg = folder + "/in.jpg", gray = folder + "/grey.jpg", ref = folder + "/ref.ppm";
        // The commands are chained with &&, so one missing or failing tool makes the whole result
        // nonzero.
        if (std::system(("cjpeg " + options + " '" + ppm + "' > '" + jpg + "' && cjpeg -grayscale '" + ppm + "' > '" +
                         gray + "' && djpeg -ppm '" + jpg + "' > '" + ref + "'")
                            .c_str()) != 0)
            return;
        jpeg = ReadAll(jpg);
        grey = ReadAll(gray);
        std::vector<uint8_t> r = ReadAll(ref);
        // "P6\n7 5\n255\n" header from djpeg.
        std::string text(r.begin(), r.begin() + std::min<size_t>(r.size(), 32));
        if (std::sscanf(text.c_str(), "P6 %d %d 255", &width, &height) != 2)
            return;
        size_t header = 0, newlines = 0;
        // Skips the header by counting its three line ends. For the 7 by 5 picture it is 3 + 4 + 4
        // = 11 bytes long, and 105 bytes of colour follow.
        while (header < r.size() && newlines < 3)
            newlines += r[header++] == '\n';
        decoded.assign(r.begin() + long(header), r.end());
        ok = decoded.size() == size_t(width * height * 3);
    }
};

// Reads one raw 16-bit pixel. Both pitches are in bytes, hence the byte pointer, and x and y must
// lie inside the surface because nothing here checks them.
uint16_t NativeAt(CGfxSurface* s, int x, int y) {
    CGfxLockInfo lock;
    s->Lock(&lock);
    uint16_t v = *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(lock.bits) + x * lock.xPitch + y * lock.yPitch);
    s->Unlock();
    return v;
}

} // namespace

TEST(VXSurfaceHolder, JpegMatchesTheReferenceDecoderExactly) {
    // Each pixel is the reference decoder's colour converted as the surface converts colours;
    // sizes off the vector width and the row batches, every chroma sampling, progressive.
    struct Case {
        int width, height;
        const char* options;
    } cases[] = {
        {7, 5, "-quality 95"},
        {37, 29, "-quality 90 -sample 1x1"},
        {37, 29, "-quality 90 -sample 2x1"},
        {61, 43, "-quality 80 -progressive"},
        {300, 17, "-quality 85"},
    };
    for (const Case& c : cases)
        for (uint32_t format : {GFX_FORMAT_565, GFX_FORMAT_555}) {
            GfxTestDisplay display(format);
            ASSERT_EQ(display.result, GFX_OK);
            // Must come before the holder is created, because the holder takes its surface from
            // the installed context.
            VXClientSetGfxContext(&display.context);
            JpegFixture fixture(c.width, c.height, c.options);
            if (!fixture.ok)
                GTEST_SKIP() << "cjpeg/djpeg not available";
            VXSurfaceHolder holder;
            // LoadJpeg reports 1 for success and 0 for failure, unlike the calls that return
            // GFX_OK.
            ASSERT_EQ(holder.LoadJpeg(fixture.jpeg.data(), uint32_t(fixture.jpeg.size())), 1) << c.options;
            ASSERT_EQ(holder.GetWidth(), fixture.width);
            ASSERT_EQ(holder.GetHeight(), fixture.height);
            for (int y = 0; y < fixture.height; ++y)
                for (int x = 0; x < fixture.width; ++x) {
                    const uint8_t* rgb = &fixture.decoded[size_t(y * fixture.width + x) * 3];
                    uint16_t expected = 0;
                    // Red goes into the low byte and blue into the third: 10, 20, 30 becomes
                    // 0x1E140A. The surface does the conversion itself, so one comparison serves
                    // both pixel formats.
                    holder.GetSurface()->ColorToNative(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16), &expected);
                    ASSERT_EQ(NativeAt(holder.GetSurface(), x, y), expected)
                        << c.width << "x" << c.height << " " << c.options << " format " << format << " at " << x
                        << "," << y;
                }
            VXClientSetGfxContext(nullptr);
        }
}

TEST(VXSurfaceHolder, GreyTruncatedAndDamagedJpegsFailAndLeaveTheSurface) {
    GfxTestDisplay display;
    VXClientSetGfxContext(&display.context);
    JpegFixture fixture;
    if (!fixture.ok)
        GTEST_SKIP() << "cjpeg/djpeg not available";
    VXSurfaceHolder holder;
    // A 3 by 3 surface differs from the 7 by 5 picture, so the width shows whether a failed load
    // replaced it.
    ASSERT_EQ(holder.CreateSurface(0, 3, 3), GFX_OK);
    // The grey file is a complete JPEG that is refused for its single channel; the others are cut
    // short or are not JPEG at all.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"grey", fixture.grey},
        {"half", std::vector<uint8_t>(fixture.jpeg.begin(), fixture.jpeg.begin() + long(fixture.jpeg.size() / 2))},
        {"header only", std::vector<uint8_t>(fixture.jpeg.begin(), fixture.jpeg.begin() + 20)},
        {"garbage", std::vector<uint8_t>(100, 0x5A)},
    };
    std::vector<uint8_t> flipped = fixture.jpeg;
    for (size_t i = 200; i < flipped.size() && i < 260; ++i)
        flipped[i] ^= 0xFF;
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(holder.LoadJpeg(bytes.data(), uint32_t(bytes.size())), 0) << name;
        EXPECT_EQ(holder.GetWidth(), 3) << name;
    }
    // Comes after the size checks, and its result is ignored, because inverted picture data may
    // still decode to something and replace the surface.
    holder.LoadJpeg(flipped.data(), uint32_t(flipped.size())); // damaged entropy data: no crash
    EXPECT_EQ(holder.LoadJpeg(nullptr, 10), 0);
    VXClientSetGfxContext(nullptr);
}

TEST(VXSurfaceHolder, ForwardsToItsSurface) {
    GfxTestDisplay display;
    VXClientSetGfxContext(&display.context);
    VXSurfaceHolder holder;
    // The holder already has a surface object before CreateSurface gives it a size.
    ASSERT_NE(holder.GetSurface(), nullptr);
    EXPECT_EQ(holder.GetSurface()->GetContext(), &display.context);
    ASSERT_EQ(holder.CreateSurface(GFX_SURF_CLEAR, 8, 8), GFX_OK);
    VXRect r{1, 1, 3, 3};
    EXPECT_EQ(holder.FillRect(&r, 0x0000FF, 0, 255), GFX_OK);
    uint32_t colour = 0;
    EXPECT_EQ(holder.GetPixel(1, 1, &colour), GFX_OK);
    // Red is in the low byte, and 16-bit formats keep five bits of it, so only the top five are
    // compared.
    EXPECT_EQ(colour & 0xF8, 0xF8u);
    EXPECT_EQ(holder.SetColorKey(0x00FF00), GFX_OK);
    EXPECT_EQ(holder.GetSurface()->GetColorKey(), 0x00FF00u);
    EXPECT_EQ(holder.CreateEmpty(), holder.GetSurface()->CreateSurface(0, 0, 0));
    VXClientSetGfxContext(nullptr);
}

TEST(VXSurfaceHolder, AWrappedBackBufferIsDrawnOnButNeverFreed) {
    GfxTestDisplay display;
    VXClientSetGfxContext(&display.context);
    CGfxSurface* back = display.display->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    {
        VXSurfaceHolder holder;
        // The holder only borrows this surface, so the end of the block must leave it alive for
        // the display.
        holder.WrapSurface(back);
        EXPECT_TRUE(holder.IsBorrowed());
        EXPECT_EQ(holder.GetSurface(), back);
        VXRect r{0, 0, 2, 2};
        EXPECT_EQ(holder.FillRect(&r, 0xFFFFFF, 0, 255), GFX_OK);
    }
    // The display still owns a live back buffer (a freed one would fail under the sanitizers).
    VXRect r{0, 0, 4, 4};
    EXPECT_EQ(back->FillRect(&r, 0, 0, nullptr), GFX_OK);
    // The display is destroyed when the test ends, so the installed pointer to its context is
    // cleared first.
    VXClientSetGfxContext(nullptr);
}
