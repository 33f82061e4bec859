// The sample installation that tools/vxsample builds: it loads whole, and the real client on it
// takes a person's input (at the controls' own rectangles, read from the pages) from the logon page
// to the character list against the fake door and world servers. Each step's frame is kept as a
// PNG under the test's folder (frames/).
#include "tests/client/ClientHarness.h"
#include "tests/client/SampleKit.h"
#include "tests/client/GameServer.h"

#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXTTFont.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIPageFile.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXCommonMsgBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::BuildSample;
using vxtest::ClientHarness;
using vxtest::Empty;
using vxtest::GameServer;
using vxtest::ServerEvent;

namespace {

// Every animation a page's records name.
void CollectAnimations(const TItemBase* r, std::set<uint32_t>* ids) {
    for (; r; r = r->next) {
        if (auto* a = dynamic_cast<const TUIAnimation*>(r)) {
            for (uint32_t id : {a->bgAnimation, a->maskAnimation, a->MousebgAnim})
                if (id)
                    ids->insert(id);
        }
        if (auto* b = dynamic_cast<const TUIAniButton*>(r); b && b->ftAnimation)
            ids->insert(b->ftAnimation);
        if (auto* l = dynamic_cast<const TUIAniList*>(r)) {
            for (uint32_t id : {l->SelectMask, l->pageUpAnimation, l->pageUpULAnimation, l->pageDownAnimation,
                                l->pageDownHLAnimation})
                if (id)
                    ids->insert(id);
        }
        CollectAnimations(r->firstChild, ids);
    }
}

std::map<std::string, std::string> ReadTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// ---- a person at the headless window ----

struct Person {
    ClientHarness& h;

    VXUIRect RectOf(uint32_t id) {
        VXUIRect r{};
        if (VXUIObject* c = h.UI().FindControl(id))
            c->GetScreenRect(&r);
        return r;
    }
    // A control's text; empty when it has none.
    std::u16string TextOf(uint32_t id) {
        VXUIObject* c = h.UI().FindControl(id);
        const VXChar* text = c ? c->GetText() : nullptr;
        return text ? text : u"";
    }
    void ClickAt(int x, int y) {
        h.system.PushPointer(platform::EventKind::PointerMove, x, y);
        h.system.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        h.system.PushPointer(platform::EventKind::PointerUp, x, y);
        h.Frames(3);
    }
    void Click(uint32_t id) {
        const VXUIRect r = RectOf(id);
        ASSERT_LT(r.left, r.right) << "control " << id << " is not on the page";
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Type(const std::string& text) {
        for (char c : text)
            h.system.PushChar(char16_t(c));
        h.Frames(2);
    }
    void LogOn(const std::string& account, const std::string& password) {
        Click(kVXSampleAccountEditor);
        Type(account);
        Click(kVXSamplePasswordEditor);
        Type(password);
    }
    // Clicks a row of a list: its slot on the list's first page, from the list's own rectangle.
    void ClickRow(uint32_t listId, int row) {
        auto* list = dynamic_cast<VXAniListControl*>(h.UI().FindControl(listId));
        ASSERT_NE(list, nullptr);
        const VXUIRect r = RectOf(listId);
        const int32_t height = list->rowHeight > 0 ? list->rowHeight : VX_LIST_DEFAULT_ROW_HEIGHT;
        ClickAt(r.left + 40, r.top + height * row + height / 2);
    }
    // What the window shows now, as a PNG in the harness folder.
    void Keep(const std::string& name) {
        ASSERT_TRUE(vxtest::SaveFramePng(h.system.LastFrame(), h.folder + "frames/" + name + ".png"));
    }
    std::vector<std::u16string> Names(uint32_t listId) {
        std::vector<std::u16string> names;
        auto* list = dynamic_cast<VXAniListControl*>(h.UI().FindControl(listId));
        for (int32_t i = 0; list && i < list->GetRowCount(); ++i)
            names.push_back(list->GetRow(i).cells.empty() ? u"" : list->GetRow(i).cells[0].control->GetText());
        return names;
    }
    VXCommonMsgBox* MessageBox() {
        for (const VXUIFloatingEntry& e : h.UI().floating)
            if (auto* box = dynamic_cast<VXCommonMsgBox*>(e.control))
                return box;
        return nullptr;
    }
};

std::string Hex16(const std::u16string& text, size_t slot) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < slot; ++i) {
        const char16_t c = i < text.size() ? text[i] : 0;
        for (uint8_t b : {uint8_t(c & 0xFF), uint8_t(c >> 8)})
            s += digits[b >> 4], s += digits[b & 15];
    }
    return s;
}

// The first frame of an id the server received; an empty event when none.
ServerEvent FrameOf(const GameServer& server, int64_t id) {
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && e.id == id)
            return e;
    return {};
}

// The pixels of a text drawn in white on black by one of the installation's fonts.
std::vector<uint16_t> Drawn(VXTTFont& font, const std::u16string& text) {
    CGfxSurface surface(VXClientGetGfxContext());
    EXPECT_EQ(surface.CreateSurface(GFX_SURF_CLEAR, 64, 40), GFX_OK);
    EXPECT_EQ(font.RenderTextSolid(&surface, text.c_str(), 4, 4, 0xFFFFFF, 0), TTF_OK);
    CGfxLockInfo lock;
    std::vector<uint16_t> pixels;
    if (surface.Lock(&lock) != GFX_OK)
        return pixels;
    for (int y = 0; y < lock.height; ++y)
        for (int x = 0; x < lock.width; ++x)
            pixels.push_back(*reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(lock.bits) +
                                                                y * lock.yPitch + x * lock.xPitch));
    surface.Unlock();
    return pixels;
}

constexpr const char* kServers = R"({"servers": [{"id": 11, "name": "Vexmoor East", "address": "127.0.0.1"},
                                                  {"id": 12, "name": "Vexmoor West", "address": "127.0.0.1"}]})";

// The door's script: a logon answered with the two servers.
std::string DoorScript() {
    return std::string(R"({"connections": [[{"expect": 196608},
        {"send": {"server_list": )") + kServers + "}}]]}";
}

// The world's script: the character list asked for and sent, then the enter request.
std::string WorldScript() {
    return R"({"connections": [[{"expect": 266250},
        {"send": {"param_table": {"table": 1, "word2": 3, "rows": [
            {"a": 101, "b": 12, "text": "Aldric"}, {"a": 102, "b": 7, "text": "Brena"},
            {"a": 103, "b": 30, "text": "Corvin"}]}}},
        {"expect": 266248}]]})";
}

} // namespace

TEST(SampleInstallation, TheSameBytesEveryRun) {
    const std::string a = vxtest::ScratchFolder("sample-same-a"), b = vxtest::ScratchFolder("sample-same-b");
    ASSERT_TRUE(BuildSample(a, 7001, 7002));
    ASSERT_TRUE(BuildSample(b, 7001, 7002));
    const auto first = ReadTree(a), second = ReadTree(b);
    EXPECT_GT(first.size(), 30u);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.count(".pictures/20001.png"), 0u); // the scratch pictures are gone
}

TEST(SampleInstallation, LoadsWhole) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder, 4100, 4200));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();

    // The configuration gives the door and both ports.
    EXPECT_EQ(c.GetConfig().doorServerAddress, u"127.0.0.1");
    EXPECT_EQ(c.GetConfig().doorServerPort, 4100u);
    EXPECT_EQ(c.GetConfig().worldServerPort, 4200u);

    // Four fonts.
    for (int i = 0; i < VXFontManager::kFonts; ++i)
        EXPECT_NE(c.GetFontManager().GetFont(i), nullptr) << "font " << i + 1;

    // The string table.
    for (uint32_t id : {1u, 2u, 3u}) {
        const VXChar* text = nullptr;
        EXPECT_EQ(c.GetStringManager().GetString(id, &text), VX_OK) << id;
    }

    // The script to its last event: nothing after a statement that would not compile is dropped.
    const VXScript* script = c.GetScriptEngine().GetScript();
    ASSERT_NE(script, nullptr);
    ASSERT_GE(script->events.size(), 2u);
    const VXScriptEvent& connected = *script->events[1];
    EXPECT_EQ(connected.kind, 3u);
    EXPECT_EQ(connected.id, 12u);
    EXPECT_EQ(connected.paramCount, 1u);
    ASSERT_EQ(connected.statements.size(), 1u);
    EXPECT_EQ(connected.statements[0]->body.size(), 3u);   // the link noted, then the list asked for
    EXPECT_EQ(connected.statements[0]->elseBranch.size(), 1u); // the message
    const VXScriptEvent& last = *script->events.back();
    EXPECT_EQ(last.kind, 1u);
    EXPECT_EQ(last.id, 5500u);
    ASSERT_EQ(last.statements.size(), 2u);
    EXPECT_EQ(last.statements[1]->elseBranch.size(), 1u);

    // Every page parses, builds, and finds every picture it names; so does the message box.
    for (uint32_t page : {1u, kVXSampleServerPage, kVXSampleCharacterPage, kVXSampleGamePage}) {
        SCOPED_TRACE(page);
        char name[32];
        std::snprintf(name, sizeof name, "resource/ui/%05u.s02", page);
        const std::u16string path = platform::FromUtf8(h.folder + name);
        std::unique_ptr<VXUIPageRecord, void (*)(VXUIPageRecord*)> record(LoadDataFromFile(path.c_str()),
                                                                          [](VXUIPageRecord* p) {
                                                                              if (p)
                                                                                  VXUIFreeMenuData(p);
                                                                              VXUIFreePageRecords(p);
                                                                          });
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->id, page);
        std::set<uint32_t> ids;
        CollectAnimations(record->controls, &ids);
        EXPECT_GE(ids.size(), 2u);
        ASSERT_EQ(h.UI().LoadPage(page), VX_OK);
        h.Frame();
        if (page == 1)
            ids.insert({VX_MSGBOX_BACKGROUND, VX_MSGBOX_BUTTON});
        for (uint32_t id : ids) {
            VXResourceAnimation* animation = nullptr;
            EXPECT_EQ(h.UI().imageCache->Load(id, &animation), VX_OK) << id;
            EXPECT_TRUE(animation && animation->GetFrame(0, 0)) << id;
        }
    }
    for (uint32_t id : {kVXSampleAccountEditor, kVXSamplePasswordEditor, kVXSampleLogonButton}) {
        h.UI().LoadPage(1);
        EXPECT_NE(h.UI().FindControl(id), nullptr) << id;
    }
}

// Chat, bubbles, editors and lists draw with fonts 1 and 2: a Chinese, Japanese or Korean line
// reads there. A font without those glyphs draws each as the same empty box, so every character
// must differ from the others and from a code that no font has.
TEST(SampleInstallation, TheTextFontsDrawCJK) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        VXTTFont* font = h.Client().GetFontManager().GetFont(index);
        ASSERT_NE(font, nullptr);
        const std::vector<uint16_t> none = Drawn(*font, u"\u0378");
        std::vector<std::vector<uint16_t>> seen;
        for (const std::u16string text : {u"\u4f60" /* ni */, u"\u597d" /* hao */, u"\u4e16" /* shi */,
                                           u"\u3053" /* ko */, u"\u30ab" /* ka */, u"\ud55c" /* han */,
                                           u"\u00fc", u"G"}) {
            SCOPED_TRACE(platform::ToUtf8(text));
            const std::vector<uint16_t> pixels = Drawn(*font, text);
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint16_t p) { return p != 0; }), 10);
            EXPECT_NE(pixels, none);
            for (const std::vector<uint16_t>& other : seen)
                EXPECT_NE(pixels, other);
            seen.push_back(pixels);
        }
    }
}

// The logon page takes the account name first: typing without a click goes there, Tab moves to
// the password, Enter logs on as OK does; Enter on the chosen character enters as the button does.
TEST(SampleInstallation, KeysAloneLogOnAndEnter) {
    GameServer door, world;
    ASSERT_TRUE(door.Start("sample-keys-door", DoorScript()));
    ASSERT_TRUE(world.Start("sample-keys-world", WorldScript()));
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder, door.Port(), world.Port()));
    ASSERT_EQ(h.Start(), 0);
    h.Frames(2);
    Person person{h};
    ASSERT_EQ(h.UI().pageId, 1u);

    // The pointer rests at the window's centre, where a window opened centred under it puts it.
    h.system.PushPointer(platform::EventKind::PointerMove, 512, 384);
    h.Frames(2);
    person.Type("demo");
    EXPECT_EQ(person.TextOf(kVXSampleAccountEditor), u"demo");
    EXPECT_EQ(person.TextOf(kVXSamplePasswordEditor), u"");
    h.system.PushChar(platform::vk::kTab);
    person.Type("vexmoor");
    EXPECT_EQ(person.TextOf(kVXSamplePasswordEditor), u"vexmoor");
    h.system.PushChar(platform::vk::kReturn);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleServerPage && person.Names(kVXSampleServerList).size() == 2; }));
    EXPECT_EQ(FrameOf(door, 0x30000).body.substr(0, 256), Hex16(u"demo", 32) + Hex16(u"vexmoor", 32));

    h.Frames(2);
    person.ClickRow(kVXSampleServerList, 1);
    person.Click(kVXSampleConnectButton);
    ASSERT_TRUE(h.StepUntil([&] {
        return h.UI().pageId == kVXSampleCharacterPage && person.Names(kVXSampleCharacterList).size() == 3;
    }));
    h.Frames(2);
    person.ClickRow(kVXSampleCharacterList, 1);
    h.system.PushChar(platform::vk::kReturn);
    h.Frames(2);
    ASSERT_TRUE(world.WaitFor([](const ServerEvent& e) { return e.event == "frame" && e.id == 0x41008; }));
    EXPECT_EQ(FrameOf(world, 0x41008).body, "0c000000" "66000000" "01000000");
}

// "Keyboard" on the logon page turns the soft keyboard on at the box that has the keys (at first
// the account box); a second click turns it off.
TEST(SampleInstallation, TheLogonPageOffersTheSoftKeyboard) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    ASSERT_EQ(h.Start(), 0);
    h.Frames(2);
    Person person{h};
    ASSERT_EQ(h.Client().GetConfig().softKeyboard, 0);
    person.Click(kVXSampleKeyboardButton);
    EXPECT_EQ(h.Client().GetConfig().softKeyboard, 1);
    h.Frames(2);
    EXPECT_TRUE(h.UI().keyboardVisible);
    EXPECT_EQ(h.UI().keyboardTarget, h.UI().FindControl(kVXSampleAccountEditor));
    person.Keep("soft-keyboard");
    person.Click(kVXSampleKeyboardButton);
    EXPECT_EQ(h.Client().GetConfig().softKeyboard, 0);
}

TEST(SampleInstallation, APersonLogsOnAndReachesTheCharacterList) {
    GameServer door, world;
    ASSERT_TRUE(door.Start("sample-door", DoorScript()));
    ASSERT_TRUE(world.Start("sample-world", WorldScript()));
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder, door.Port(), world.Port()));
    ASSERT_EQ(h.Start(), 0);
    h.Frames(2);
    Person person{h};
    ASSERT_EQ(h.UI().pageId, 1u);

    person.LogOn("demo", "vexmoor");
    person.Keep("1-logon");
    person.Click(kVXSampleLogonButton);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == kVXSampleServerPage && person.Names(kVXSampleServerList).size() == 2; }));
    h.Frames(2);
    EXPECT_EQ(person.Names(kVXSampleServerList), (std::vector<std::u16string>{u"Vexmoor East", u"Vexmoor West"}));
    // The door saw what was typed.
    const ServerEvent logon = FrameOf(door, 0x30000);
    ASSERT_EQ(logon.event, "frame");
    EXPECT_EQ(logon.body.substr(0, 256), Hex16(u"demo", 32) + Hex16(u"vexmoor", 32));
    person.Keep("2-servers");

    person.ClickRow(kVXSampleServerList, 1);
    person.Keep("3-server-chosen");
    person.Click(kVXSampleConnectButton);
    ASSERT_TRUE(h.StepUntil([&] {
        return h.UI().pageId == kVXSampleCharacterPage && person.Names(kVXSampleCharacterList).size() == 3;
    }));
    h.Frames(2);
    EXPECT_EQ(h.Client().GetChosenServerId(), 12u);
    EXPECT_EQ(person.Names(kVXSampleCharacterList), (std::vector<std::u16string>{u"Aldric", u"Brena", u"Corvin"}));
    person.Keep("4-characters");

    // The list's row is what Enter sends.
    person.ClickRow(kVXSampleCharacterList, 2);
    person.Click(kVXSampleEnterButton);
    ASSERT_TRUE(world.WaitFor([](const ServerEvent& e) { return e.event == "frame" && e.id == 0x41008; }));
    EXPECT_EQ(FrameOf(world, 0x41008).body, "0c000000" "67000000" "01000000");
}

TEST(SampleInstallation, AWrongPasswordShowsTheMessageBox) {
    GameServer door;
    ASSERT_TRUE(door.Start("sample-refused", R"({"connections": [[{"expect": 196608},
        {"send": {"server_list": {"result": 2, "servers": []}}}]]})"));
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder, door.Port(), 1));
    ASSERT_EQ(h.Start(), 0);
    h.Frames(2);
    Person person{h};
    person.LogOn("demo", "wrong");
    person.Click(kVXSampleLogonButton);
    ASSERT_TRUE(h.StepUntil([&] { return person.MessageBox() != nullptr; }));
    h.Frames(2);
    VXCommonMsgBox* box = person.MessageBox();
    EXPECT_EQ(box->id, kVXSampleLogonRefusedBox);
    EXPECT_EQ(std::u16string(box->label->GetText()), u"The account name or the password is wrong.");
    EXPECT_EQ(box->label->textColour, 0xC080C0u);
    EXPECT_EQ(h.UI().pageId, 1u);
    person.Keep("wrong-password");

    // Its OK button closes it; the logon page stays.
    VXUIRect ok{};
    box->okButton->GetScreenRect(&ok);
    person.ClickAt((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_EQ(person.MessageBox(), nullptr);
    EXPECT_EQ(h.UI().pageId, 1u);
}
