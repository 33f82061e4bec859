/*
 * Runs the effect resource manager against real files, from building an animation up to the pixels
 * it draws. Each test gets its own directory, a fresh registry installed for its duration and a
 * fake clock; the set-up calls the resource builder once and copies its output under the names the
 * manager looks for. The tests then ask the manager for animations and bitmaps by number and check
 * what is cached and what is tried again. The last one carries a picture through the builder, the
 * manager and a playback control onto a surface, which needs the graphics context set first and
 * released last.
 */
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXEffectResourceManager.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Widens character by character, without decoding, so it suits plain ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class EffectResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(registry.Init(), VX_OK);
        // The registry is initialised before the scope installs it, and the scope is dropped
        // before the registry goes, since it holds a pointer to it.
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        root = std::filesystem::path(VX_BINARY_DIR) / "test-output" /
               (std::string("vx-effects-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run are removed, otherwise a file such as 00103.s01 would
        // already exist and spoil the check of a missing one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "resource" / "effect");
        // One animation file built by the resource builder, copied under two names.
        std::string description = (root / "anim.txt").string();
        // The stream is a temporary, so the file is closed and complete at the end of the
        // statement. The picture it names need only exist by the time the builder runs.
        std::ofstream(description) << "animation anim.s01\n  frame " << (root / "pic.bin").string()
                                   << " 100 0 0\nend\n";
        std::ofstream(root / "pic.bin") << "not decoded here";
        ASSERT_EQ(std::system(("'" VXRES_EXE "' '" + description + "'").c_str()), 0);
        // File names carry the number padded to five digits, followed by a dash and the variant if
        // there is one.
        std::filesystem::copy_file(root / "anim.s01", root / "resource" / "effect" / "00101-2.s01");
        std::filesystem::copy_file(root / "anim.s01", root / "resource" / "effect" / "00101.s01");
        std::ofstream(root / "resource" / "effect" / "00102.s01"); // empty
    }
    void TearDown() override { scope.reset(); }

    platform::FakeClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    std::filesystem::path root;
};

} // namespace

// The cache key is the number together with the variant. Only successful loads are stored, so a
// failure costs a new look at the disk but can recover.
TEST_F(EffectResourcesTest, AnimationsLoadOncePerKey) {
    VXEffectResourceManager manager;
    ASSERT_EQ(manager.Init(), VX_OK);
    manager.SetBasePath((Wide(root.string()) + u"\\").c_str());
    VXResourceAnimation *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(manager.GetAnimation(101, &a, 2), VX_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetChannelFrameCount(0), 1u);
    ASSERT_EQ(manager.GetAnimation(101, &b, 2), VX_OK);
    EXPECT_EQ(a, b);
    ASSERT_EQ(manager.GetAnimation(101, &c, -1), VX_OK); // the file without a variant: its own entry
    EXPECT_NE(c, a);
    EXPECT_EQ(manager.GetAnimationCount(), 2u);

    // A non-null start value proves that a failed request sets the output to null instead of
    // leaving it.
    VXResourceAnimation* missing = reinterpret_cast<VXResourceAnimation*>(1);
    EXPECT_EQ(manager.GetAnimation(103, &missing, -1), VX_E_FILE);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(manager.GetAnimation(102, &missing, -1), VX_E_FILE); // empty file
    EXPECT_EQ(manager.GetAnimationCount(), 2u);
    // A missing file is looked for again on the next request.
    std::filesystem::copy_file(root / "anim.s01", root / "resource" / "effect" / "00103.s01");
    // Had the earlier failure been remembered, this would still return VX_E_FILE.
    EXPECT_EQ(manager.GetAnimation(103, &missing, -1), VX_OK);
}

// Unlike animations, a bitmap without a file still yields a holder, and the second request returns
// that same holder.
TEST_F(EffectResourcesTest, BitmapsAreCachedEvenWhenMissing) {
    VXEffectResourceManager manager;
    ASSERT_EQ(manager.Init(), VX_OK);
    manager.SetBasePath((Wide(root.string()) + u"\\").c_str());
    VXSurfaceHolder *a = nullptr, *b = nullptr;
    EXPECT_EQ(manager.GetBitmap(5, &a), VX_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager.GetBitmap(5, &b), VX_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager.GetBitmapCount(), 1u);
    EXPECT_EQ(CreateSurfaceHolderFromMemory(nullptr, 0, 256), nullptr);
    // Bytes that do not form a picture give a null holder, as empty input does.
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(manager.CreateSurfaceHolderFromMemory(junk, sizeof junk, 256), nullptr);
}

#include "resources/VXClientServices.h"
#include "resources/VXScaCtrl.h"
#include "tests/gfx/GfxTestSupport.h"

TEST_F(EffectResourcesTest, PlaybackDrawsTheFramePictureAtItsAnchor) {
    GfxTestDisplay display(GFX_FORMAT_565, 64, 48);
    ASSERT_EQ(display.result, GFX_OK);
    // The context must be in place before the surfaces are made. The inner block ends their lives
    // before the context is withdrawn and the display destroyed.
    VXClientSetGfxContext(&display.context);
    {
        // A 4 x 3 red picture saved as PNG, then an animation of one frame anchored at (1, 2).
        CGfxSurface picture(&display.context);
        ASSERT_EQ(picture.CreateSurface(GFX_SURF_CLEAR, 4, 3), GFX_OK);
        VXRect all{0, 0, 4, 3};
        picture.FillRect(&all, 0x0000FF, 0, nullptr);
        ASSERT_EQ(picture.SaveSurface((root / "red.png").string().c_str(), 2), GFX_OK);
        std::string description = (root / "red.txt").string();
        std::ofstream(description) << "animation red.s01\n  frame " << (root / "red.png").string() << " 100 1 2\nend\n";
        ASSERT_EQ(std::system(("'" VXRES_EXE "' '" + description + "'").c_str()), 0);
        std::filesystem::copy_file(root / "red.s01", root / "resource" / "effect" / "00200.s01");

        VXEffectResourceManager manager;
        ASSERT_EQ(manager.Init(), VX_OK);
        manager.SetBasePath((Wide(root.string()) + u"\\").c_str());
        VXScaCtrl ctrl;
        // The source is set before Load, which fetches the animation through it.
        ctrl.SetSource(&manager);
        ASSERT_EQ(ctrl.Init(), VX_OK);
        ASSERT_EQ(ctrl.Load(200, -1), VX_OK);
        // The anchor (1, 2) lands on (10, 20), so the picture's corner is at (9, 18) and it covers
        // columns 9 to 12 and rows 18 to 20. The four pixels read below lie just inside and just
        // outside.
        ctrl.SetPosition(10, 20);
        ctrl.Play(1);
        VXSurfaceHolder target;
        ASSERT_EQ(target.CreateSurface(GFX_SURF_CLEAR, 64, 48), GFX_OK);
        ctrl.Update(&target, platform::TickCount() + 10);
        EXPECT_EQ(ctrl.GetFrameWidth(0), 4);
        EXPECT_EQ(ctrl.GetFrameHeight(0), 3);
        uint32_t colour = 0;
        ASSERT_EQ(target.GetPixel(9, 18, &colour), GFX_OK); // position less the anchor
        // A 565 surface keeps five bits of red, so the lowest three bits are masked out.
        EXPECT_EQ(colour & 0xF8, 0xF8u);
        ASSERT_EQ(target.GetPixel(12, 20, &colour), GFX_OK);
        EXPECT_EQ(colour & 0xF8, 0xF8u);
        ASSERT_EQ(target.GetPixel(13, 20, &colour), GFX_OK); // right of the picture
        EXPECT_EQ(colour, 0u);
        ASSERT_EQ(target.GetPixel(8, 18, &colour), GFX_OK);
        EXPECT_EQ(colour, 0u);
        // Drawn partly off the target's top-left corner: clipped, nothing else touched.
        ctrl.SetPosition(0, 0);
        // The corner is now at (-1, -2), which leaves only the picture's last row and its right
        // three columns on the surface; (0, 0) shows the picture's pixel (1, 2).
        ctrl.DrawFrame(&target, 0);
        ASSERT_EQ(target.GetPixel(0, 0, &colour), GFX_OK);
        EXPECT_EQ(colour & 0xF8, 0xF8u);
    }
    VXClientSetGfxContext(nullptr);
}
