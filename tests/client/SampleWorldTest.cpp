// The sample world that tools/vxsample builds: its map description (zone 1, map 1) and the water
// line of tools/vxmap it uses; the installation's world loads whole (zone, animation sets, skills,
// effects, the game page without stand-in controls, the whole script); the game page drawn over
// the zone, kept as PNG under the test's folder (frames/).
#include "tests/client/ClientHarness.h"
#include "tests/client/SampleKit.h"

#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "resources/VXResourceAnimation.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIFactory.h"
#include "ui/VXUIPageFile.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXRichTextBox.h"
#include "ui/controls/VXSystemBulletin.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"
#include "world/skills/VXSkillTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::BuildSample;
using vxtest::ClientHarness;
using vxtest::Empty;

namespace {

void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    VXNetWriteHeader(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()), 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(frame.data(), uint32_t(VX_NET_HEADER_SIZE + body.size()));
    c.OnMessage(frame.data(), frame.size());
}

// 0x4100c into zone 1 on map 1: Brena (102) at the start cell (20, 20) with 80 of 100 life and
// 30 of 60 power, drawn with the player's figure.
std::vector<uint8_t> EnterBody() {
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = 102;
    const std::u16string name = u"Brena";
    for (size_t i = 0; i < name.size(); ++i)
        record[2 + i / 2] |= uint32_t(name[i]) << (i % 2 ? 16 : 0);
    record[38] = record[39] = kVXSamplePlayerFigure;
    record[56] = record[57] = 1;
    record[58] = 80;
    record[59] = 100;
    record[60] = 30;
    record[61] = 60;
    record[64] = 20 * 16 + 8;
    record[65] = 20 * 8 + 4;
    VXByteWriter w;
    w.U32(0);
    w.U32(kVXSampleZone);
    w.U32(kVXSampleMap);
    for (uint32_t v : record)
        w.U32(v);
    return w.Bytes();
}

// 0x40000 of a non-player character: id, type 1, then words 0-101 (name, kind, figure, place,
// visible and active, life).
std::vector<uint8_t> NpcAppears(uint32_t id, const std::u16string& name, uint32_t kind, uint32_t figure, uint32_t x,
                                uint32_t y, uint32_t life, uint32_t maxLife) {
    std::vector<uint32_t> words(102);
    words[0] = id;
    for (size_t i = 0; i < name.size(); ++i)
        words[2 + i / 2] |= uint32_t(name[i]) << (i % 2 ? 16 : 0);
    words[36] = kind;
    words[38] = words[39] = figure;
    words[56] = words[57] = 1;
    words[58] = life;
    words[59] = maxLife;
    words[64] = x;
    words[65] = y;
    VXByteWriter w;
    w.U32(id);
    w.U32(1);
    for (uint32_t v : words)
        w.U32(v);
    return w.Bytes();
}

void Walk(VXUIManager& ui, VXUIObject* c, const std::function<void(VXUIObject*)>& visit) {
    if (!c)
        return;
    visit(c);
    for (uint32_t i = 0; i < c->GetChildCount(); ++i)
        Walk(ui, ui.FindControl(c->GetChildId(i)), visit);
}

// The window's last frame (5-6-5) as RGB.
struct Shot {
    const platform::CapturedFrame& f;
    void Rgb(int x, int y, int* r, int* g, int* b) const {
        const uint16_t p = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
        *r = (p >> 11 & 31) * 255 / 31;
        *g = (p >> 5 & 63) * 255 / 63;
        *b = (p & 31) * 255 / 31;
    }
    void Save(const std::string& path) const {
        CGfxImage image;
        image.width = f.width;
        image.height = f.height;
        image.rgba.resize(size_t(f.width) * size_t(f.height) * 4);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                int r, g, b;
                Rgb(x, y, &r, &g, &b);
                uint8_t* px = &image.rgba[(size_t(y) * size_t(f.width) + size_t(x)) * 4];
                px[0] = uint8_t(r), px[1] = uint8_t(g), px[2] = uint8_t(b), px[3] = 255;
            }
        std::vector<uint8_t> png;
        ASSERT_EQ(EncodePngImage(image, png), 0);
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_EQ(WriteImageFile(path, png), 0);
    }
};

TEST(SampleWorldMap, WaterBlocksAndIsDrawnInItsColour) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription("size 40 20\n"
                                      "water 2 2 4 4 2060b0\n"
                                      "blocked 4 4 4 4\n"
                                      "tinted 10 2 4 4 c0a060\n"
                                      "ground 2 2 2 2 ffffff\n"
                                      "ground 12 2 8 4 c0a060\n",
                                      &map, &error))
        << error;
    struct Case {
        uint32_t cx, cy;
        uint16_t attribute;
        int r, g, b; // -1: not checked
    } cases[] = {
        {3, 3, 1, 0x20, 0x60, 0xb0}, // water
        {5, 5, 1, 35, 35, 35},       // a wall drawn over water wins
        {7, 7, 1, 35, 35, 35},       // wall
        {11, 3, 2, 136, 145, 83},    // tinted ground still walks; half piece shade, half tint
        {17, 3, 0, 136, 145, 83},    // coloured ground: drawn as the tint, and plain
        {12, 3, 2, 136, 145, 83},    // tinted wins over coloured ground
        {2, 2, 1, 0x20, 0x60, 0xb0}, // water wins over coloured ground
        {20, 10, 0, -1, -1, -1},     // open ground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy));
        EXPECT_EQ(c.attribute, map.Attribute(c.cx, c.cy));
        if (c.r < 0)
            continue;
        uint8_t rgb[3];
        // A pixel inside the cell, off its grid line.
        map.Colour(c.cx * 16 + 5, c.cy * 8 + 3, rgb);
        EXPECT_EQ(c.r, rgb[0]);
        EXPECT_EQ(c.g, rgb[1]);
        EXPECT_EQ(c.b, rgb[2]);
    }
    for (const char* bad : {"size 4 4\nwater 1 1 2 2\n", "size 4 4\nwater 1 1 2 2 zz\n",
                            "size 4 4\nwater 1 1 70000 2 2060b0\n", "size 4 4\nground 1 1 2 2\n",
                            "size 4 4\nground 1 1 2 2 sand\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VXParseMapDescription(bad, &map, &error));
    }
}

TEST(SampleWorldMap, StartIsOpenAndTheWorldIsBigEnough) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXSampleWorldMapText(), &map, &error)) << error;
    EXPECT_EQ(1u, map.mapId);
    EXPECT_GE(map.cellsWide, 96u);
    EXPECT_GE(map.cellsHigh, 96u);
    // Free and plain: a figure that enters on the road is drawn as it is off the road.
    for (uint32_t y = 8; y <= 34; ++y)
        for (uint32_t x = 8; x <= 34; ++x)
            ASSERT_EQ(0, map.Attribute(x, y)) << x << "," << y;
    EXPECT_FALSE(map.water.empty());
    EXPECT_FALSE(map.covered.empty());
    EXPECT_FALSE(map.ground.empty());
    EXPECT_FALSE(map.tinted.empty());
}

} // namespace

namespace {

TEST(SampleWorld, TheInstallationLoadsItsWorld) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();

    // The whole script compiled: one loaded event for every event written.
    const std::string text = VXSampleScriptText();
    size_t written = 0;
    for (size_t at = text.find("[EVENT]"); at != std::string::npos; at = text.find("[EVENT]", at + 1))
        ++written;
    const VXScript* script = c.GetScriptEngine().GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->events.size(), written);
    EXPECT_GE(written, 10u);

    // Every figure: all sixteen actions in all eight directions.
    VXSimulationAnimationResourceManager animations;
    ASSERT_EQ(animations.Init(), VX_OK);
    animations.SetBasePath(platform::FromUtf8(h.folder).c_str());
    for (uint32_t id : {kVXSamplePlayerFigure, kVXSampleMonsterFigure, kVXSampleTraderFigure, kVXSampleGatherableFigure})
        for (int32_t action = 0; action < 16; ++action)
            for (int32_t direction = 0; direction < 8; ++direction) {
                std::shared_ptr<VXLoadedAnimation> loaded;
                ASSERT_EQ(animations.GetAnimation(id, action, direction, 0, &loaded), VX_OK)
                    << id << " action " << action << " direction " << direction;
                animations.ReleaseAll();
            }
    // A fallen player or monster lies: its fallen action is wider than tall and lower than its
    // standing.
    for (uint32_t figure : {kVXSamplePlayerFigure, kVXSampleMonsterFigure}) {
        int32_t size[2][2] = {};
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t action = i == 0 ? 0 : 13;
            std::shared_ptr<VXLoadedAnimation> loaded;
            ASSERT_EQ(animations.GetAnimation(figure, action, 2, 0, &loaded), VX_OK);
            VXAnimationFrames frames(loaded);
            VXSurfaceHolder *picture = nullptr, *mask = nullptr;
            ASSERT_EQ(frames.Get(0, &picture, &mask), VX_OK) << figure << " action " << action;
            size[i][0] = picture->GetWidth();
            size[i][1] = picture->GetHeight();
            animations.ReleaseAll();
        }
        EXPECT_GT(size[1][0], size[1][1]) << "figure " << figure << " lies " << size[1][0] << " x " << size[1][1];
        EXPECT_LT(size[1][1], size[0][1]) << "figure " << figure << " stands " << size[0][1] << " high";
    }

    // The default skills, with the quick bar's eight.
    SkillTable skills;
    skills.Load(platform::FromUtf8(h.folder + "resource/skill/").c_str());
    EXPECT_EQ(skills.GetSkillCount(), 29u);
    for (uint32_t i = 0; i < 8; ++i) {
        const VXSkillRecord* skill = skills.FindSkill(kVXSampleQuickBarSkills[i]);
        ASSERT_NE(skill, nullptr) << kVXSampleQuickBarSkills[i];
        // The slot's tip names the skill the table has.
        EXPECT_EQ(platform::ToUtf8(skill->ScreenName().GetBuffer()), kVXSampleQuickBarNames[i]);
    }
    // The effect folder's bubble pieces and number digits.
    EXPECT_TRUE(fs::exists(h.folder + "resource/effect"));

    // The game page: every control built (no stand-ins), every picture it names loads.
    ASSERT_EQ(h.UI().LoadPage(kVXSampleGamePage), VX_OK);
    h.Frame();
    size_t controls = 0;
    Walk(h.UI(), h.UI().GetRoot(), [&](VXUIObject* control) {
        ++controls;
        EXPECT_EQ(dynamic_cast<VXUIStandInControl*>(control), nullptr) << "control " << control->id;
    });
    EXPECT_GE(controls, 25u);
    for (uint32_t id : {kVXSampleStatusPanel, kVXSampleNameLabel, kVXSampleLifeBar, kVXSamplePowerBar,
                        kVXSampleTargetBox, kVXSampleTargetName, kVXSampleTargetLife, kVXSampleSmallMap,
                        kVXSampleZoneMap, kVXSampleSystemBulletin, kVXSampleChatView, kVXSampleChatEditor,
                        kVXSampleLeaveButton, kVXSampleMapButton, kVXSampleQuickBar, kVXSampleChatPageUp,
                        kVXSampleChatPageDown, kVXSampleLoading, kVXSampleQuitWindow, kVXSampleQuitButton,
                        kVXSampleStayButton})
        EXPECT_NE(h.UI().FindControl(id), nullptr) << id;
    // The soft keyboard serves edit boxes only, and the game page has none: no button offers it.
    EXPECT_EQ(h.UI().FindControl(kVXSampleKeyboardButton), nullptr);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_NE(h.UI().FindControl(kVXSampleQuickSlot + i), nullptr) << i;
    ASSERT_EQ(h.UI().menus.size(), 1u);
    EXPECT_EQ(h.UI().menus[0].menu.menuId, kVXSamplePerformerMenu);
    EXPECT_EQ(h.UI().menus[0].menu.items.size(), 3u);
    for (uint32_t id : {20101u, 20102u, 20103u, 20104u, 20105u, 20106u, 20107u, 20108u, 20109u, 36001u, 80001u}) {
        VXResourceAnimation* animation = nullptr;
        EXPECT_EQ(h.UI().imageCache->Load(id, &animation), VX_OK) << id;
        EXPECT_TRUE(animation && animation->GetFrame(0, 0)) << id;
    }
    // The grid slots' cooldown veil: sixty frames whose own alpha (what the UI player blends
    // with) covers less of the slot as the cooldown runs: all of it at first, about half half
    // way, a sliver at the end.
    VXResourceAnimation* veil = nullptr;
    ASSERT_EQ(h.UI().imageCache->Load(80000, &veil), VX_OK);
    ASSERT_NE(veil, nullptr);
    struct VeilRow {
        uint32_t frame;
        int lowPercent, highPercent;
    } veilRows[] = {{0, 100, 100}, {30, 45, 55}, {59, 1, 4}};
    for (const VeilRow& v : veilRows) {
        SCOPED_TRACE(v.frame);
        VXScaFrame* f = veil->GetFrame(v.frame, 0);
        ASSERT_NE(f, nullptr);
        ASSERT_GT(f->GetImageSize(), 8u);
        CGfxImage picture;
        ASSERT_EQ(DecodeImageData(f->GetImageData(), f->GetImageSize() - 8, picture), 0);
        int covered = 0;
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x)
                covered += picture.Pixel(x, y)[3] >= 128 ? 1 : 0;
        const int all = picture.width * picture.height;
        EXPECT_GE(covered * 100, v.lowPercent * all) << covered << " of " << all;
        EXPECT_LE(covered * 100, v.highPercent * all) << covered << " of " << all;
    }
    EXPECT_EQ(veil->GetFrame(60, 0), nullptr);
    for (uint32_t i = 1; i <= 9; ++i)
        EXPECT_TRUE(fs::exists(h.folder + "resource/icon/1000" + std::to_string(i) + ".s01")) << i;

    // The zone opens on the world's map: the start is open ground, the lake and the walls block.
    Deliver(c, 0x4100c, EnterBody());
    ASSERT_NE(c.GetZone(), nullptr);
    ASSERT_NE(c.GetLocalActor(), nullptr);
    h.Frames(3);
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXSampleWorldMapText(), &map, &error)) << error;
    struct Cell {
        int32_t x, y;
    } cells[] = {{20, 20}, {50, 6}, {0, 50}, {92, 20}, {92, 44}, {45, 60}};
    for (const Cell& cell : cells) {
        uint32_t attribute = 99;
        // The zone takes map pixels: the cell's middle.
        ASSERT_EQ(c.GetZone()->GetCellAttribute(cell.x * 16 + 8, cell.y * 8 + 4, &attribute), VX_OK)
            << cell.x << "," << cell.y;
        EXPECT_EQ(attribute & 1u, uint32_t(map.Attribute(uint32_t(cell.x), uint32_t(cell.y)) & 1u))
            << cell.x << "," << cell.y;
    }
}

TEST(SampleWorld, TheGamePageOverTheZone) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    // Enter as the script does on the character page: the game page first, then the world.
    const int32_t character = 102;
    ASSERT_EQ(c.PostEventWithParams(1, kVXSampleEnterEvent, 1, &character), VX_OK);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleGamePage; }, 20));
    h.Frame();
    EXPECT_NE(h.UI().FindControl(kVXSampleLoading)->flags & VX_UI_VISIBLE, 0u);
    Deliver(c, 0x4100c, EnterBody());
    h.Frames(3);
    // The quick bar's icons came from the page's first event.
    EXPECT_EQ(h.Global(201), 10001);
    EXPECT_EQ(h.Global(209), 10009);
    // In the world the player's name is bound.
    EXPECT_EQ(std::u16string(h.UI().FindControl(kVXSampleNameLabel)->GetText()), u"Brena");

    const Shot shot{h.system.LastFrame()};
    ASSERT_EQ(shot.f.width, 1024);
    shot.Save(h.folder + "frames/game-page.png");
    // Life 80 of 100 over a 240-pixel bar: red to x = 16 + 192, the empty bar after it.
    int r, g, b;
    shot.Rgb(16 + 100, 42, &r, &g, &b);
    EXPECT_GT(r, 120);
    EXPECT_LT(g, 100);
    shot.Rgb(16 + 220, 42, &r, &g, &b);
    EXPECT_LT(r, 80);
    // Power 30 of 60: blue over the first half only.
    shot.Rgb(16 + 60, 60, &r, &g, &b);
    EXPECT_GT(b, 120);
    shot.Rgb(16 + 200, 60, &r, &g, &b);
    EXPECT_LT(b, 80);
    // No target yet: its box waits hidden.
    EXPECT_EQ(h.UI().FindControl(kVXSampleTargetBox)->flags & VX_UI_VISIBLE, 0u);

    // Chat lines from the server: a player's goes to the chat view with the speaker's name, the
    // system channel's to the bulletin.
    auto chat = [&](uint32_t sender, uint32_t channel, const std::u16string& name, const std::u16string& text) {
        VXByteWriter w;
        w.U32(sender);
        w.U32(channel);
        w.U32(0);
        for (size_t i = 0; i < 32; ++i)
            w.U16(i < name.size() ? uint16_t(name[i]) : 0);
        for (char16_t ch : text)
            w.U16(uint16_t(ch));
        w.U16(0);
        w.U16(0);
        Deliver(c, 0x20000, w.Bytes());
    };
    chat(9001, 1, u"Wren", u"hello");
    chat(0, kVXSampleSystemChannel, u"Vexmoor", u"Rain over the marsh");
    h.Frames(3);
    auto* view = dynamic_cast<VXChatBulletin*>(h.UI().FindControl(kVXSampleChatView));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetBox(), nullptr);
    ASSERT_GE(view->GetBox()->GetLineCount(), 1);
    std::u16string line;
    for (const VXRichTextRun& run : view->GetBox()->GetLine(view->GetBox()->GetLineCount() - 1)->runs)
        line += run.text;
    EXPECT_EQ(line, u"Wren: hello");
    auto* bulletin = dynamic_cast<VXSystemBulletin*>(h.UI().FindControl(kVXSampleSystemBulletin));
    ASSERT_NE(bulletin, nullptr);
    ASSERT_NE(bulletin->GetMessage(0), nullptr);
    EXPECT_FALSE(bulletin->GetMessage(0)->cells.empty());

    // Typing into the chat editor and Enter: the script says it and empties the editor.
    VXUIRect editor{};
    h.UI().FindControl(kVXSampleChatEditor)->GetScreenRect(&editor);
    const int ex = (editor.left + editor.right) / 2, ey = (editor.top + editor.bottom) / 2;
    h.system.PushPointer(platform::EventKind::PointerMove, ex, ey);
    h.system.PushPointer(platform::EventKind::PointerDown, ex, ey, platform::mk::kLeftButton);
    h.system.PushPointer(platform::EventKind::PointerUp, ex, ey);
    h.Frames(2);
    for (char16_t ch : std::u16string(u"hi"))
        h.system.PushChar(ch);
    h.Frames(2);
    EXPECT_NE(std::u16string(h.UI().FindControl(kVXSampleChatEditor)->GetText()), u"");
    h.system.PushChar(13);
    h.Frames(4);
    EXPECT_EQ(std::u16string(h.UI().FindControl(kVXSampleChatEditor)->GetText()), u"");
    Shot{h.system.LastFrame()}.Save(h.folder + "frames/game-page-chat.png");
}

// The chat view turns a whole page when it is full; its two arrows page back to the older lines
// and on again.
TEST(SampleWorld, TheChatViewPagesBackAndOn) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    ASSERT_EQ(h.UI().LoadPage(kVXSampleGamePage), VX_OK);
    h.Frame();
    auto* view = dynamic_cast<VXChatBulletin*>(h.UI().FindControl(kVXSampleChatView));
    ASSERT_NE(view, nullptr);
    // Lines as the script's put-text command hands them to the view.
    for (int i = 1; i <= 20; ++i)
        VXUIChatAddText(view, (u"line " + platform::FromUtf8(std::to_string(i))).c_str());
    h.Frames(3);
    VXRichTextBox* box = view->GetBox();
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->pageCount, 2);
    ASSERT_TRUE(view->IsAtEnd());
    auto click = [&](uint32_t id) {
        VXUIRect r{};
        ASSERT_NE(h.UI().FindControl(id), nullptr) << id;
        h.UI().FindControl(id)->GetScreenRect(&r);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        h.system.PushPointer(platform::EventKind::PointerMove, x, y);
        h.system.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        h.system.PushPointer(platform::EventKind::PointerUp, x, y);
        h.Frames(3);
    };
    const int32_t last = box->currentPage;
    click(kVXSampleChatPageUp);
    EXPECT_EQ(box->currentPage, last - 1);
    EXPECT_FALSE(view->IsAtEnd());
    // A reader who paged back keeps his place when a line arrives.
    VXUIChatAddText(view, u"line 21");
    h.Frames(2);
    EXPECT_EQ(box->currentPage, last - 1);
    Shot{h.system.LastFrame()}.Save(h.folder + "frames/chat-paged-back.png");
    for (int i = 0; i < box->pageCount; ++i)
        click(kVXSampleChatPageDown);
    EXPECT_TRUE(view->IsAtEnd());
}

// A locked target shows its box with its name and life; its name opens the performer menu;
// released, the box hides again.
TEST(SampleWorld, TheTargetBoxFollowsTheLockedTarget) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    const int32_t character = 102;
    ASSERT_EQ(c.PostEventWithParams(1, kVXSampleEnterEvent, 1, &character), VX_OK);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleGamePage; }, 20));
    Deliver(c, 0x4100c, EnterBody());
    Deliver(c, 0x40000, NpcAppears(5001, u"Bog lurker", 0, kVXSampleMonsterFigure, 26 * 16, 22 * 8, 30, 120));
    h.Frames(3);
    VXUIObject* box = h.UI().FindControl(kVXSampleTargetBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->flags & VX_UI_VISIBLE, 0u);

    c.SetTarget(5001); // no server here: the lock holds, the 0x42003 is not sent
    h.Frames(4);
    EXPECT_NE(box->flags & VX_UI_VISIBLE, 0u);
    EXPECT_EQ(std::u16string(h.UI().FindControl(kVXSampleTargetName)->GetText()), u"Bog lurker");
    // Life 30 of 120: a quarter of the bar is red.
    const Shot shot{h.system.LastFrame()};
    shot.Save(h.folder + "frames/target.png");
    int r, g, b;
    shot.Rgb(392 + 30, 46, &r, &g, &b);
    EXPECT_GT(r, 120);
    shot.Rgb(392 + 120, 46, &r, &g, &b);
    EXPECT_LT(r, 80);

    // The name opens the menu at the box.
    VXUIRect name{};
    h.UI().FindControl(kVXSampleTargetName)->GetScreenRect(&name);
    const int nx = (name.left + name.right) / 2, ny = (name.top + name.bottom) / 2;
    h.system.PushPointer(platform::EventKind::PointerMove, nx, ny);
    h.system.PushPointer(platform::EventKind::PointerDown, nx, ny, platform::mk::kLeftButton);
    h.system.PushPointer(platform::EventKind::PointerUp, nx, ny);
    h.Frames(3);
    ASSERT_EQ(h.UI().menus.size(), 1u);
    EXPECT_EQ(h.UI().menus[0].anchorId, kVXSampleTargetBox);
    Shot{h.system.LastFrame()}.Save(h.folder + "frames/target-menu.png");

    c.SetTarget(0);
    h.Frames(4);
    EXPECT_EQ(box->flags & VX_UI_VISIBLE, 0u);
}

// Leaving the world: the server's 0x4100d brings the character list back within the watch's
// second; so does the Characters button once its box is answered with OK.
TEST(SampleWorld, LeavingReturnsToTheCharacterList) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    auto enter = [&] {
        const int32_t character = 102;
        ASSERT_EQ(c.PostEventWithParams(1, kVXSampleEnterEvent, 1, &character), VX_OK);
        ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleGamePage; }, 20));
        Deliver(c, 0x4100c, EnterBody());
        // The watch sees the world at least once.
        h.Frames(150);
        ASSERT_EQ(h.UI().pageId, kVXSampleGamePage);
        ASSERT_EQ(h.Global(210), 1);
    };

    enter();
    Deliver(c, 0x4100d, {});
    EXPECT_EQ(c.GetZone(), nullptr);
    EXPECT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleCharacterPage; }, 150));

    enter();
    VXUIRect button{};
    h.UI().FindControl(kVXSampleLeaveButton)->GetScreenRect(&button);
    auto click = [&](const VXUIRect& r) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        h.system.PushPointer(platform::EventKind::PointerMove, x, y);
        h.system.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        h.system.PushPointer(platform::EventKind::PointerUp, x, y);
        h.Frames(3);
    };
    click(button);
    VXCommonMsgBox* box = nullptr;
    for (const VXUIFloatingEntry& e : h.UI().floating)
        if (auto* b = dynamic_cast<VXCommonMsgBox*>(e.control))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->id, kVXSampleLeaveBox);
    Shot{h.system.LastFrame()}.Save(h.folder + "frames/leave-box.png");
    VXUIRect ok{};
    box->okButton->GetScreenRect(&ok);
    click(ok);
    EXPECT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleCharacterPage; }, 20));
    // Going back to the list leaves the world behind, not only its page.
    EXPECT_FALSE(c.IsInGame());
    EXPECT_EQ(c.GetZone(), nullptr);
    EXPECT_EQ(c.GetLocalActor(), nullptr);
    EXPECT_EQ(c.GetLocalPlayerId(), 0u);
}

} // namespace
