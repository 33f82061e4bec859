// Speech bubbles (on DejaVu Sans 12 pt, with goldens) and numbers over heads drawn from the
// digit pool of the effect folder that vxres draws.
#include "EffectTestKit.h"

#include "gfx/CGfxImageCodec.h"
#include "resources/TextLines.h"
#include "resources/VXFontManager.h"
#include "tools/vxres/VXEffectFolder.h"
#include "world/effects/VXOverheadEffects.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace effecttest;

namespace {

// Glyph shapes, line heights and text widths all come from this font file, so the bubble tests are
// skipped on a machine that lacks it instead of failing on other metrics.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A path that cannot be opened gives an empty vector and no error, so a missing golden only shows
// up when ExpectGolden asserts that the bytes decode.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture for the bubble tests: it installs a font folder holding only DejaVu Sans and registers
// its manager for the whole client, because a bubble takes no font manager of its own.
class Bubbles : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "DejaVu fonts are not installed";
        // The running test's name is part of the folder, so two bubble tests do not copy a font
        // over the one the other has loaded.
        fontRoot = std::filesystem::path(VX_BINARY_DIR) / "test-output" /
                   (std::string("bubble-fonts-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(fontRoot / "resource" / "font");
        // The folder outlives a run, and without overwrite_existing copy_file would throw as soon
        // as the file from the previous run is found.
        std::filesystem::copy_file(kDejaVu, fontRoot / "resource" / "font" / "00001.fnt",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(fonts.LoadFonts(Widen(fontRoot.string()).c_str()), 1);
        VXClientSetFontManager(&fonts);
        ASSERT_GT(fonts.GetHeight(0), 0);
    }
    void TearDown() override {
        // fonts is a member and is destroyed with the fixture, so the client-wide pointer is
        // cleared first. This also runs after a skipped SetUp, where clearing it has no effect on
        // later tests.
        VXClientSetFontManager(nullptr);
        EffectTest::TearDown();
    }

    // Makes a bubble bound to object 40 that lives 3000 ms; tests that draw it must add performer
    // 40 themselves, while tests that only measure it need no object. A frame of 0 gives the text
    // without its border pieces.
    std::unique_ptr<VXHubbleBubbleBox> Bubble(VXEffectResourceManager* source, const VXChar* text,
                                              uint32_t frame = 1) {
        auto bubble = std::make_unique<VXHubbleBubbleBox>();
        EXPECT_EQ(bubble->Setup(source), VX_OK);
        bubble->SetTarget(back.get());
        bubble->SetStyle(frame, 1, 32, 8);
        bubble->SetDuration(3000);
        bubble->SetParam(1, 0xFFFFFF);
        bubble->SetParam(2, 0x503020);
        EXPECT_EQ(bubble->SetTextParam(3, text), VX_OK);
        bubble->BindToObject(40);
        return bubble;
    }

    // Compares a region of the back buffer with tests/world/goldens/<name>.png (decoded pixels);
    // VX_UPDATE_GOLDENS=1 writes the golden from this run.
    void ExpectGolden(const std::string& name, VXRect region) {
        std::filesystem::path out = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "world";
        std::filesystem::create_directories(out);
        // The surface is exactly as large as the region, so the saved image holds nothing of the
        // back buffer outside it and a golden's size is the region's size.
        VXSurfaceHolder crop;
        ASSERT_EQ(crop.CreateSurface(0, region.Width(), region.Height()), 0);
        ASSERT_EQ(crop.BltFast(0, 0, back.get(), &region, 0, nullptr), 0);
        std::string written = (out / (name + ".png")).string();
        ASSERT_EQ(crop.SaveSurface(written.c_str(), 2), 0);
        std::string golden = std::string(VX_WORLD_GOLDENS) + "/" + name + ".png";
        // In update mode the fresh image is copied over the golden and the comparison still runs,
        // so such a run passes as long as the file can be written and decoded.
        if (const char* update = std::getenv("VX_UPDATE_GOLDENS"); update && *update == '1') {
            std::filesystem::create_directories(VX_WORLD_GOLDENS);
            std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
        }
        CGfxImage want, got;
        // The image just written is read back from disk instead of being compared in memory, so
        // both sides have gone through the same encoder and decoder.
        std::vector<uint8_t> wantBytes = ReadAll(golden), gotBytes = ReadAll(written);
        ASSERT_EQ(DecodeImageData(wantBytes.data(), wantBytes.size(), want), 0) << golden << " is missing";
        ASSERT_EQ(DecodeImageData(gotBytes.data(), gotBytes.size(), got), 0);
        // The loop below indexes want with got's size, so both dimensions have to match before it
        // starts.
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        size_t differing = 0;
        // This counts colour channels and not pixels: one pixel that is off in red, green and blue
        // adds 3.
        for (size_t i = 0; i < got.rgba.size(); ++i)
            differing += got.rgba[i] != want.rgba[i];
        EXPECT_EQ(differing, 0u) << name << " differs from its golden; see " << written;
    }

    std::filesystem::path fontRoot;
    VXFontManager fonts;
};

// The duration is inclusive: at 3000 ms the bubble still runs, and at 3001 ms it is finished.
TEST_F(Bubbles, LivesForItsDuration) {
    AddPerformer(40, 300, 300, 0, 0);
    auto bubble = Bubble(&resources, u"Hello");
    clock.Advance(3000);
    EXPECT_EQ(bubble->GetStatus(), VX_EFFECT_RUNNING);
    clock.Advance(1);
    EXPECT_EQ(bubble->GetStatus(), VX_EFFECT_FINISHED);
    // Parameter 3 was accepted as text by the helper but is refused as a number, and a text
    // parameter 4 is out of range.
    EXPECT_EQ(bubble->SetParam(3, 1), VX_E_RANGE);
    EXPECT_EQ(bubble->SetTextParam(4, u"x"), VX_E_RANGE);
}

TEST_F(Bubbles, SizeFollowsLinesAndStaysInItsSurfaces) {
    const int32_t h = fonts.GetHeight(0);
    // The narrowest frame: two top edges, the tail and 24, plus 24.
    const int32_t minimum = 2 * VXEffectFolder::kPieceWidth[4] + VXEffectFolder::kPieceWidth[8] + 24 + 24;
    // 300 letters without a space leave the wrapper no word boundary, so the line has to be broken
    // inside the word.
    std::u16string ten, sixty, word(300, u'W');
    for (int i = 0; i < 10; ++i)
        ten += u"line " + Widen(std::to_string(i)) + u" of ten words that wrap ";
    for (int i = 0; i < 60; ++i)
        sixty += u"Sixty lines make a very tall bubble indeed ";
    struct Case {
        const char16_t* text;
        bool capped;
    } cases[] = {{u"Hi", false}, {ten.c_str(), false}, {sixty.c_str(), true}, {word.c_str(), true}};
    // The bounds hold for all four texts, while the line count is compared with TextLines in two
    // ways: equal where the whole text fits, and at most equal where the height cap may drop
    // lines.
    for (const Case& c : cases) {
        auto bubble = Bubble(&resources, c.text);
        EXPECT_LE(bubble->GetBubbleWidth(), 200);
        EXPECT_GE(bubble->GetBubbleWidth(), minimum);
        EXPECT_LE(bubble->GetBubbleHeight(), 300);
        // The height is one font height more than the lines need, plus 36. With a font height of
        // 15, one line gives 2 * 15 + 36 = 66, and 16 lines give 291, the last count that stays
        // within 300.
        EXPECT_EQ(bubble->GetBubbleHeight(), int32_t(bubble->GetLineCount() + 1) * h + 36);
        TextLines lines;
        // Wrapping the same text at the bubble's own wrap width gives the expected line count
        // without going through the bubble.
        lines.Wrap(c.text, 0, VXHubbleBubbleBox::kWrapWidth);
        if (!c.capped) {
            EXPECT_EQ(bubble->GetLineCount(), lines.GetLineCount());
        } else {
            EXPECT_LE(bubble->GetLineCount(), lines.GetLineCount());
        }
    }
    // Two letters are narrower than the frame allows, so here the frame's minimum sets the width
    // and not the text.
    EXPECT_EQ(Bubble(&resources, u"Hi")->GetBubbleWidth(), minimum);
    // Framed lines wrap inside the cap; a line drawn without the frame is cut at it.
    EXPECT_LE(Bubble(&resources, sixty.c_str())->GetBubbleWidth(), 200);
    EXPECT_EQ(Bubble(&resources, sixty.c_str(), 0)->GetBubbleWidth(), 200);
    EXPECT_EQ(Bubble(&resources, u"Hi")->GetLineCount(), 1u);
}

TEST_F(Bubbles, DrawsOverItsObjectOnDejaVu) {
    AddPerformer(40, 200, 220, 0, 0);
    SetView(20, 30); // screen point (180, 190)
    auto bubble = Bubble(&resources, u"Well met, traveller! The gate opens at dawn.");
    Clear(0x404040);
    ASSERT_EQ(bubble->Draw(), VX_OK);
    const int32_t W = bubble->GetBubbleWidth(), H = bubble->GetBubbleHeight();
    // The bubble is centred on x = 180 and its lower edge is 15 pixels above the object's point,
    // at y = 175. The two checks below therefore allow no changed pixel above top or from 175
    // down.
    const int32_t left = 180 - W / 2, top = 190 - H - 15;
    EXPECT_EQ(CountChanged({0, 0, 1024, top}, 0x404040), 0);
    EXPECT_EQ(CountChanged({0, 190 - 15, 1024, 768}, 0x404040), 0);
    // More than half of the rectangle must be painted, which a bubble showing only its text or
    // only its border would not reach.
    EXPECT_GT(CountChanged({left, top, left + W, top + H}, 0x404040), W * H / 2);
    // The crop adds 4 pixels around the bubble and runs down to y = 194, past the gap over the
    // object. Its width follows W, so a changed bubble width already fails on the image size.
    ExpectGolden("bubble_dejavu", {left - 4, top - 4, left + W + 4, 194});

    // Without the frame: one line at (12, 16), no pieces.
    auto plain = Bubble(&resources, u"Plain line", 0);
    Clear(0x404040);
    ASSERT_EQ(plain->Draw(), VX_OK);
    ExpectGolden("bubble_plain_dejavu", {0, 0, 360, 194});
}

TEST_F(Bubbles, MissingPiecesAndObjects) {
    AddPerformer(40, 500, 500, 0, 0);
    // An effect folder without any piece: the body alone, no endless edge loops.
    std::filesystem::path empty = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "bubble-no-pieces";
    std::filesystem::create_directories(empty / "resource" / "effect");
    VXEffectResourceManager bare;
    bare.Init();
    bare.SetBasePath((Widen(empty.string()) + u"/").c_str());
    auto bubble = Bubble(&bare, u"No frame pieces here");
    // Without pieces the edges and the tail add no width: what is left is the text, at least 24,
    // plus 24. A text 130 pixels wide gives a bubble of 154.
    EXPECT_EQ(bubble->GetBubbleWidth(), std::max(24, fonts.GetTextWidth(u"No frame pieces here", 0)) + 24);
    Clear();
    ASSERT_EQ(bubble->Draw(), VX_OK);
    EXPECT_GT(CountChanged({0, 0, 1024, 768}), 0);
    // The object gone: nothing drawn that frame.
    RemoveObject(40);
    Clear();
    EXPECT_EQ(bubble->Draw(), VX_E_NOT_FOUND);
    EXPECT_EQ(CountChanged({0, 0, 1024, 768}), 0);
    // The object is still gone at this point, so getting VX_E_BAD_ARG and not VX_E_NOT_FOUND shows
    // that the target is checked before the object is looked up.
    bubble->SetTarget(nullptr);
    EXPECT_EQ(bubble->Draw(), VX_E_BAD_ARG);
}

TEST_F(Bubbles, LongLinesStayInsideTheFrame) {
    // A chat line of 130 characters wraps into the widest bubble. Drawn without frame pieces,
    // every glyph pixel shows; each must lie inside the side pieces the framed bubble puts at
    // its left and right edges (pieces 7 and 5), or the frame would cover the ends of lines.
    const std::u16string chat = u"Anyone heading to the northern pass tonight? I need two more for the caves, "
                                u"bring potions and rope, then meet me at the old well!!";
    ASSERT_EQ(chat.size(), 130u);
    std::filesystem::path empty = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "bubble-long-line";
    std::filesystem::create_directories(empty / "resource" / "effect");
    VXEffectResourceManager bare;
    bare.Init();
    bare.SetBasePath((Widen(empty.string()) + u"/").c_str());
    auto framed = Bubble(&resources, chat.c_str());
    auto text = Bubble(&bare, chat.c_str());
    const int32_t W = framed->GetBubbleWidth(), H = framed->GetBubbleHeight();
    ASSERT_LE(W, 200);
    // The edges are measured on the bubble without pieces and judged by the framed one's, which
    // only makes sense if both have the same size.
    ASSERT_EQ(text->GetBubbleWidth(), W);
    ASSERT_EQ(text->GetBubbleHeight(), H);
    ASSERT_GE(text->GetLineCount(), 3u);

    VXSurfaceHolder* surface = text->GetBubbleSurface();
    // The ground colour is sampled at the bottom centre, two rows up from the edge and below the
    // last line of text. Whatever differs from it counts as a glyph, softened edge pixels
    // included.
    uint32_t ground = 0;
    surface->GetPixel(W / 2, H - 2, &ground);
    // The starting values lie outside the surface on the far side, so the first glyph pixel
    // replaces all of them.
    int32_t left = W, right = -1, bottom = -1, glyphs = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint32_t c = 0;
            surface->GetPixel(x, y, &c);
            if (c == ground)
                continue;
            ++glyphs;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    // Without this check an empty surface would pass: left would still be W and right and bottom
    // still -1, which satisfies all three limits below.
    ASSERT_GT(glyphs, 500);
    EXPECT_GE(left, VXEffectFolder::kPieceWidth[7]);
    // The right piece covers the last columns. If W is 200 and the piece is 12 wide, the rightmost
    // glyph pixel may be at x = 187.
    EXPECT_LT(right, W - VXEffectFolder::kPieceWidth[5]);
    EXPECT_LT(bottom, H - std::max(VXEffectFolder::kPieceHeight[6], VXEffectFolder::kPieceHeight[8]));
}

class Numbers : public EffectTest {
protected:
    // Makes a number bound to object 50, drawn from the fixture's resources unless another source
    // is given. A test that expects pixels has to add performer 50 first.
    std::unique_ptr<VXNumOverHead> Number(int32_t value, VXEffectResourceManager* source = nullptr) {
        auto number = std::make_unique<VXNumOverHead>();
        number->SetSource(source ? source : &resources);
        number->SetTarget(back.get());
        number->SetNumber(value);
        number->BindTo(50, 1);
        number->SetFrames(1);
        return number;
    }
    std::vector<int32_t> Digits(const VXNumOverHead& n) {
        std::vector<int32_t> out;
        for (const auto& d : n.GetDigits())
            out.push_back(d.digit);
        return out;
    }
};

// The sign is dropped and zero still gives one digit. INT_MIN has no positive counterpart in 32
// bits, so its magnitude 2147483648 has to be formed without negating it as an int32_t.
TEST_F(Numbers, DigitsAndLayout) {
    EXPECT_EQ(Digits(*Number(-125)), (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(Digits(*Number(INT_MIN)), (std::vector<int32_t>{2, 1, 4, 7, 4, 8, 3, 6, 4, 8}));
    EXPECT_EQ(Digits(*Number(0)), (std::vector<int32_t>{0}));
    // Each digit is its frame width + 2 wide: "1" 8, the others 12; total 32, centred.
    auto n = Number(125);
    std::vector<int32_t> offsets;
    for (const auto& d : n->GetDigits())
        offsets.push_back(d.offset);
    // An offset is the middle of a digit measured from the middle of the number. The widths 8, 12
    // and 12 start at 0, 8 and 20, which gives -12, -2 and 10.
    EXPECT_EQ(offsets, (std::vector<int32_t>{4 - 16 + 0, 6 - 16 + 8, 6 - 16 + 20}));
    VXNumOverHead none;
    EXPECT_EQ(none.GetStatus(), VX_EFFECT_NOT_STARTED);
    EXPECT_EQ(none.SetParam(4, 0), VX_E_RANGE);
}

TEST_F(Numbers, DelayPeriodAndTint) {
    AddPerformer(50, 400, 300, 0, 0);
    auto number = Number(7);
    // For a number this value is a delay before it appears and not its lifetime: nothing is drawn
    // at 499 ms and the digit shows at 500 ms. Draw still returns VX_OK while it waits.
    number->SetDuration(500);
    number->SetColor(1, 0x0000FF); // red, as 0x00BBGGRR
    Clear();
    ASSERT_EQ(number->Draw(), VX_OK);
    EXPECT_EQ(CountChanged({0, 0, 1024, 768}), 0);
    clock.Advance(499);
    number->Draw();
    EXPECT_EQ(CountChanged({0, 0, 1024, 768}), 0);
    clock.Advance(1);
    ASSERT_EQ(number->Draw(), VX_OK);
    EXPECT_EQ(number->GetStatus(), VX_EFFECT_RUNNING);
    // A lone digit's offset is its half width less half the total: 0. White blocks tinted red.
    int red = 0, other = 0;
    for (int32_t y = 300; y < 314; ++y)
        for (int32_t x = 400; x < 410; ++x) {
            // Black is skipped, so neither the untouched ground nor the digit's outline enters a
            // count. A tinted outline would no longer be black and would be counted.
            uint32_t c = Pixel(x, y);
            if (c == 0)
                continue;
            ((c & 0xFF) > 0xC0 && (c & 0xFFFF00) == 0 ? red : other) += 1;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0); // the outline stays black under the tint
    // One period (the digit's two frames) after the delay, the number is done.
    clock.Advance(2 * VXEffectFolder::kDigitFrameMs);
    number->Draw();
    EXPECT_EQ(number->GetStatus(), VX_EFFECT_RUNNING);
    clock.Advance(1);
    EXPECT_EQ(number->Draw(), VX_E_DATA);
    EXPECT_EQ(number->GetStatus(), VX_EFFECT_FINISHED);
}

TEST_F(Numbers, TwoNumbersShareThePool) {
    AddPerformer(50, 300, 300, 0, 0);
    AddPerformer(51, 600, 300, 0, 0);
    auto red = Number(8);
    red->SetColor(1, 0x0000FF);
    // Built by hand because the helper binds to object 50, and this number has to stand over
    // object 51 to be told apart on screen.
    auto plain = std::make_unique<VXNumOverHead>();
    plain->SetSource(&resources);
    plain->SetTarget(back.get());
    plain->SetNumber(8);
    plain->BindTo(51, 1);
    plain->SetFrames(1);
    clock.Advance(VXEffectFolder::kDigitFrameMs + 50); // the second frame of the digit, and it is still the first period
    Clear();
    // The tinted number is drawn first on purpose: a tint left behind on the shared digit control
    // would colour the plain one drawn after it.
    red->Draw();
    plain->Draw();
    uint32_t left = 0, right = 0;
    // The scan stops at the first pixel of the row that is not black, so the outline is passed
    // over and the digit's fill is compared.
    for (int32_t x = 300; x < 310 && !left; ++x)
        left = Pixel(x, 303);
    for (int32_t x = 600; x < 610 && !right; ++x)
        right = Pixel(x, 303);
    EXPECT_EQ(left & 0xFFFF00, 0u) << std::hex << left;
    EXPECT_NE(right & 0xFFFF00, 0u) << std::hex << right;
    // Neither number played the shared controls: each keeps its own count.
    EXPECT_EQ(red->GetCounter(), 0);
    EXPECT_EQ(plain->GetCounter(), 0);
    // A control's index is digit * 10 + style, so 80 is style 0 of the digit 8.
    EXPECT_EQ(resources.GetNumberControl(8 * 10)->GetPlayCounter(), 0);
}

TEST_F(Numbers, PoolLoadsOnceAndAnEmptyPoolEndsTheNumber) {
    AddPerformer(50, 300, 300, 0, 0);
    std::filesystem::path empty = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "number-no-digits";
    std::filesystem::create_directories(empty / "resource" / "effect");
    VXEffectResourceManager bare;
    bare.Init();
    bare.SetBasePath((Widen(empty.string()) + u"/").c_str());
    // A folder without digit files is no error: the load succeeds, the pool counts as loaded, and
    // it simply holds no animation.
    ASSERT_EQ(bare.LoadNumberAnimations(), VX_OK);
    EXPECT_TRUE(bare.IsNumberPoolLoaded());
    EXPECT_EQ(bare.GetAnimationCount(), 0u);
    // A second load opens no file, even where the files now are.
    bare.SetBasePath(Widen(EffectInstall()).c_str());
    ASSERT_EQ(bare.LoadNumberAnimations(), VX_OK);
    EXPECT_EQ(bare.GetAnimationCount(), 0u);
    // A period of 0 ends the number instead of dividing by it.
    auto number = Number(42, &bare);
    EXPECT_EQ(number->Draw(), VX_E_DATA);
    EXPECT_EQ(number->GetStatus(), VX_EFFECT_FINISHED);

    // The real pool: 100 controls, style 9 the whole animation.
    ASSERT_EQ(resources.LoadNumberAnimations(), VX_OK);
    // Ten digits in ten styles fill the indexes 0 to 99. Index 34 is digit 3 in style 4 and plays
    // variant 4; index 39 has variant -1 for the whole animation; index 100 is past the end and
    // gives a null pointer.
    EXPECT_EQ(resources.GetAnimationCount(), 100u);
    EXPECT_EQ(resources.GetNumberControl(3 * 10 + 9)->GetVariant(), -1);
    EXPECT_EQ(resources.GetNumberControl(3 * 10 + 4)->GetVariant(), 4);
    EXPECT_EQ(resources.GetNumberControl(3 * 10 + 4)->GetAnimationId(), 33u);
    EXPECT_EQ(resources.GetNumberControl(100), nullptr);
}

} // namespace
