// Shared kit of the control tests: a headless 5-6-5 display with a target surface, a frozen
// clock, a resource registry, a fake font that draws a fixed pattern per character, recording
// control services (posted events, sounds, focus, tips, scripts) and PNG goldens compared by
// decoded pixels (VX_UPDATE_GOLDENS=1 rewrites them).
#pragma once

#include "core/VXEvent.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Copies each char into one UTF-16 unit without decoding, so the result is right for ASCII only. A
// path holding a two-byte UTF-8 character would come out as two wrong units.
inline std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Characters 6 pixels wide ("W" 12, a blank 4); font 2 is 16 high, the others 12. Each
// character draws a 5 x 8 pattern taken from its code, so different texts look different.
class FakeFonts : public VXUIFonts {
public:
    // One record for each Draw call. The text is copied, so it can be checked after the caller's
    // buffer has gone.
    struct Call {
        int32_t x, y;
        std::u16string text;
        int32_t font;
        uint32_t colour;
    };

    // Both the measuring and the drawing code advance by this width, so measured text and drawn
    // text end at the same x: "Ann" is 3 * 6 = 18 wide, "W a" is 12 + 4 + 6 = 22.
    static int32_t CharWidth(VXChar c) { return c == u'W' ? 12 : c == u' ' ? 4 : 6; }
    // Null text measures 0. The font argument is ignored, so font 2 is taller than the others but
    // not wider.
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        int32_t w = 0;
        for (; text && *text; ++text)
            w += CharWidth(*text);
        return w;
    }
    int32_t GetHeight(int32_t font) override { return font == 2 ? 16 : 12; }
    void Draw(VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text, int32_t font,
              uint32_t colour) override {
        // Recorded before the target is looked at, so a test can check calls made without a
        // surface. The text must not be null here, because a string is built from it.
        calls.push_back({x, y, text, font, colour});
        if (!target)
            return;
        for (; *text; ++text) {
            VXChar c = *text;
            if (c != u' ') {
                // Row 7 is a solid line, so even a character with few bits set leaves a mark. The
                // rows above light a pixel when bit (col + row) % 7 of the code is set: 'A' is
                // 0x41, bits 0 and 6, so row 0 lights column 0 and row 2 lights column 4. Bits 7
                // and up play no part, so codes that differ by 128 look alike.
                for (int row = 0; row < 8; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (row == 7 || ((c >> ((col + row) % 7)) & 1))
                            target->SetPixel(x + col, y + 2 + row, colour);
            }
            x += CharWidth(c);
        }
    }
    std::vector<Call> calls;
};

// Answers come from the public fields, which a test sets before it drives a control, and calls are
// appended to the vectors in the order they arrive.
class RecordingServices : public VXControlServices {
public:
    // Takes ownership: the event lives in posted until the test clears it or the services are
    // destroyed.
    void PostEvent(VXEvent* event) override { posted.emplace_back(event); }
    // An unknown id empties the text as well as returning false, so a caller never goes on with an
    // old string.
    bool GetClientString(uint32_t id, VXString* text) override {
        auto it = strings.find(id);
        if (it == strings.end()) {
            *text = u"";
            return false;
        }
        *text = it->second.c_str();
        return true;
    }
    // Handles count up from 1, so the first sound gets 1 and the second 2. That leaves 0 free to
    // mean no sound in a test.
    void PlaySound(uint32_t soundId, uint32_t* handle) override {
        sounds.push_back(soundId);
        *handle = nextHandle++;
    }
    void StopSound(uint32_t handle) override { stopped.push_back(handle); }
    bool IsShiftHeld() override { return shift; }
    VXUIFonts* GetFonts(VXUIObject*) override { return noFonts ? nullptr : &fonts; }
    VXSurfaceHolder* GetScreenSurface(VXUIManager*) override { return screen; }
    uint16_t GetScreenFont(VXUIManager*) override { return 0; }
    // Players load their own files under the fixture root (the cache has tests of its own).
    VXUIAnimResourceManager* GetImageCache(VXUIManager*) override { return nullptr; }
    // The qualified name runs the base class version; a plain call would come back into this
    // override without end. The manager is replaced by null because the fixture's manager is only
    // a token address that must not be read.
    void OffsetControlTree(VXUIManager*, VXUIObject* control, int32_t dx, int32_t dy) override {
        VXControlServices::OffsetControlTree(nullptr, control, dx, dy);
    }
    // The pointer belongs to root, so changing root invalidates what was handed out earlier.
    const VXChar* GetResourceRoot(VXUIManager*) override { return root.c_str(); }
    void SetFocus(VXUIManager*, VXUIObject* control) override { focus.push_back(control); }
    void GetLastPointer(VXUIManager*, int32_t* x, int32_t* y) override {
        *x = pointerX;
        *y = pointerY;
    }
    void ShowControlTip(VXUIManager*, VXUIObject* control) override { tips.push_back(control); }
    void RunEventScript(VXUIManager*, const VXUIPageScript* record) override { scripts.push_back(record); }
    VXTipFramePieces* GetTipPieces(VXUIManager*) override { return tipPieces; }

    std::vector<std::unique_ptr<VXEvent>> posted;
    std::vector<uint32_t> sounds, stopped;
    uint32_t nextHandle = 1;
    // Borrowed pointers, kept to compare addresses. They may outlive the controls, so they should
    // not be followed after a control is destroyed.
    std::vector<VXUIObject*> focus, tips;
    std::vector<const VXUIPageScript*> scripts;
    std::map<uint32_t, std::u16string> strings;
    bool shift = false;
    bool noFonts = false;
    int32_t pointerX = -1, pointerY = -1;
    // Borrowed. The fixture points it at its own target once that surface exists.
    VXSurfaceHolder* screen = nullptr;
    VXTipFramePieces* tipPieces = nullptr;
    std::u16string root = Widen(VX_UI_CONTROL_FIXTURES);
    FakeFonts fonts;
};

// The control services with the client's own fonts (a font manager's fonts, e.g. DejaVu Sans as font 1).
class DejaVuServices : public RecordingServices {
public:
    explicit DejaVuServices(VXFontManager* manager) : adapter(manager) {}
    VXUIFonts* GetFonts(VXUIObject*) override { return &adapter; }
    // Handed out by address, so the pointer from GetFonts is good only as long as these services
    // live.
    VXUIFontManagerFonts adapter;
};

// Integer cells of a posted event, with texts as strings.
inline std::vector<std::string> Cells(const VXEvent& event) {
    // An event without a parameter list gives an empty vector. An integer 5 becomes 5, a text
    // becomes its characters in single quotes, and a cell that yields neither becomes a dash, so
    // positions still match the cells.
    std::vector<std::string> out;
    VXMsgParamList* list = nullptr;
    event.GetParamList(&list);
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) {
        const VXMsgParam* cell = list->At(i);
        int32_t value = 0;
        const VXChar* text = nullptr;
        if (cell->GetInteger(&value))
            out.push_back(std::to_string(value));
        else if (cell->GetString(&text))
            out.push_back("'" + std::string(text, text + std::char_traits<VXChar>::length(text)) + "'");
        else
            out.push_back("-");
    }
    return out;
}

// Scoped members are declared after the objects they install. Members are destroyed in reverse
// order, so each guard lets go before its clock or services disappear; keep that order when adding
// members.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(display.result, 0);
        // The context, then the registry and its scope, are in place before the surface is made.
        // TearDown undoes these steps in the opposite order.
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        target = std::make_unique<VXSurfaceHolder>();
        ASSERT_EQ(target->CreateSurface(0, 320, 240), 0);
        services.screen = target.get();
    }
    void TearDown() override {
        target.reset();
        scope.reset();
        VXClientSetGfxContext(nullptr);
    }

    // Fills the target with one colour (0x00BBGGRR).
    void Clear(uint32_t colour = 0x303030) {
        VXRect all{0, 0, 320, 240};
        target->FillRect(&all, colour, 0, 0);
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        // The result of GetPixel is not looked at, so a read that writes nothing comes back as 0,
        // the same as black.
        uint32_t c = 0;
        target->GetPixel(x, y, &c);
        return c;
    }

    // Compares the target's pixels (a region of it) with tests/data/ui/<name>.png.
    void ExpectGolden(const std::string& name, VXRect region = {0, 0, 320, 240}) {
        // The drawn image is saved in the build tree before any comparison, so a failing test
        // leaves it there to look at.
        std::filesystem::path out = std::filesystem::path(VX_BINARY_DIR) / "test-output" / "ui";
        std::filesystem::create_directories(out);
        VXSurfaceHolder crop;
        ASSERT_EQ(crop.CreateSurface(0, region.Width(), region.Height()), 0);
        // Only the region is copied out, so the golden has the region's size and drawing outside
        // it cannot affect the result.
        ASSERT_EQ(crop.BltFast(0, 0, target.get(), &region, 0, nullptr), 0);
        std::string written = (out / (name + ".png")).string();
        ASSERT_EQ(crop.SaveSurface(written.c_str(), 2), 0);
        std::string golden = std::string(VX_UI_GOLDENS) + "/" + name + ".png";
        // Only a value that starts with 1 rewrites the golden; "0" or an empty value leaves it
        // alone. The comparison below still runs after the copy, so the new golden is also
        // decoded.
        if (const char* update = std::getenv("VX_UPDATE_GOLDENS"); update && *update == '1') {
            std::filesystem::create_directories(VX_UI_GOLDENS);
            std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
        }
        CGfxImage want, got;
        // Both temporaries live until the full expression ends, so the pointer from the first read
        // is still valid during the decode.
        ASSERT_EQ(DecodeImageData(Read(golden).data(), Read(golden).size(), want), 0) << golden << " is missing";
        std::vector<uint8_t> bytes = Read(written);
        ASSERT_EQ(DecodeImageData(bytes.data(), bytes.size(), got), 0);
        // Sizes are checked before pixels, because a 2 x 8 and a 4 x 4 image have equally long
        // buffers.
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        EXPECT_TRUE(got.rgba == want.rgba) << name << " differs from its golden; see " << written;
    }

    // A file that cannot be opened gives an empty vector rather than an error.
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A manager the controls only pass back to the services; never dereferenced here.
    VXUIManager* FakeManager() { return reinterpret_cast<VXUIManager*>(&managerToken); }

    platform::FakeClock clock{10000};
    platform::ScopedClock scopedClock{clock};
    GfxTestDisplay display{GFX_FORMAT_565, 320, 240};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    std::unique_ptr<VXSurfaceHolder> target;
    RecordingServices services;
    VXScopedControlServices scopedServices{services};
    // Only the address of this member is used; its value means nothing.
    int managerToken = 0;
};

} // namespace uitest
