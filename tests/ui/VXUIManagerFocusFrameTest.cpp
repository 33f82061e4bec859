// The manager's frame: the highlighted control's focus frame is drawn with its layer every frame,
// where the control is drawn (a child placed from its parent included), and not while the
// control or its window is hidden.
#include "tests/ui/ControlTestKit.h"
#include "tests/ui/UIFakeHost.h"

#include "ui/VXUIManager.h"

#include <filesystem>
#include <fstream>

namespace {

class ManagerFocusFrame : public uitest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        root = std::filesystem::path(VX_BINARY_DIR) / "ui_manager_test" /
               (std::string("ManagerFocusFrame.") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "resource" / "ui");
        // Rectangles inside their parents (PageLayout 1); no pictures, so only frames draw.
        std::ofstream(root / "resource" / "ui" / "00001.s02", std::ios::binary)
            << "Page:1;320X240;\"P\";PageLayout:1\n"
               "\tAnimation:10;20,20,200,100;Attr:3;\n"
               "\t\tAniButton:11;10,10,60,20;Attr:3;\n"
               "\t\tAniButton:12;100,10,60,20;Attr:3;\n"
               "\tAnimation:20;0,150,320,80;Attr:32;\n"
               "\t\tAniButton:21;10,10,60,20;Attr:3;\n";
        ASSERT_EQ(ui.Init(), VX_OK);
        ui.surface = target.get();
        std::string narrow = root.string();
        ui.LoadWordFilter(uitest::Widen(narrow).c_str());
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
        // The frame's colour as the target holds it.
        VXRect dot{0, 0, 1, 1};
        target->FillRect(&dot, VX_UI_FOCUS_COLOUR, 0, 0);
        frameColour = Pixel(0, 0);
    }
    // Frame pixels inside a screen rectangle (inclusive corners).
    int FramePixels(VXRect r) {
        int n = 0;
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                n += Pixel(x, y) == frameColour;
        return n;
    }
    UIFakeHost host{clock};
    VXUIScopedHost scopedHost{host};
    VXUIManager ui;
    std::filesystem::path root;
    uint32_t frameColour = 0;
};

} // namespace

TEST_F(ManagerFocusFrame, TheHighlightedControlIsFramedWhereItIsDrawn) {
    struct Case {
        const char* name;
        uint32_t highlight; // 0: none
        bool showWindow;
        VXRect framed;  // the outline's corners (inclusive)
        int expected;   // frame pixels on the whole target
    };
    // A 60 x 20 button: the outline starts 2 inside its left and top and ends 3 inside its right
    // and bottom (the surface's rectangles exclude their far edges), 55 x 15 pixels.
    constexpr int kOutline = 2 * 55 + 2 * 13;
    const Case cases[] = {
        {"nothing highlighted", 0, false, {}, 0},
        {"a button placed inside its panel", 11, false, {32, 32, 86, 46}, kOutline},
        {"its neighbour", 12, false, {122, 32, 176, 46}, kOutline},
        {"a button in a hidden window", 21, false, {}, 0},
        {"the same button once its window shows", 21, true, {12, 162, 66, 176}, kOutline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.showWindow)
            ui.ShowWindow(ui.FindControl(20));
        ui.highlight = c.highlight ? ui.FindControl(c.highlight) : nullptr;
        Clear(0x303030);
        ui.Update();
        EXPECT_EQ(FramePixels({0, 0, 319, 239}), c.expected);
        if (c.expected) {
            EXPECT_EQ(FramePixels(c.framed), c.expected) << "the frame is not round the control";
            // Its corners, and nothing just inside them.
            EXPECT_EQ(Pixel(c.framed.left, c.framed.top), frameColour);
            EXPECT_EQ(Pixel(c.framed.right, c.framed.bottom), frameColour);
            EXPECT_NE(Pixel(c.framed.left + 1, c.framed.top + 1), frameColour);
        }
    }
}
