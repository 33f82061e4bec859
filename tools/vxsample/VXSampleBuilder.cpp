#include "tools/vxsample/VXSampleBuilder.h"

#include "WorldMap.h"

#include "core/EncTextFile.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxpage/VXPageBuilder.h"
#include "tools/vxres/VXCursorWriter.h"
#include "tools/vxres/VXEffectFolder.h"
#include "tools/vxres/VXResBuilder.h"
#include "tools/vxsample/VXSampleSound.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

enum class Mark { None, Panel, ArrowUp, ArrowDown, Diamond };

// The buttons' pressed picture (their ftAnimation).
constexpr uint32_t kPressedButton = 20005;

// One picture: a box shaded from top to bottom with a one-pixel border; a background also
// carries a lighter panel where the page puts its controls.
struct Picture {
    uint32_t id;
    int width, height;
    Rgb top, bottom, border;
    Mark mark = Mark::None;
    int panelX = 0, panelY = 0, panelW = 0, panelH = 0;
    // Where the picture goes under resource/.
    const char* folder = "ui";
};

Rgb Mix(Rgb a, Rgb b, int at, int span) {
    if (span < 1)
        span = 1;
    return {a.r + (b.r - a.r) * at / span, a.g + (b.g - a.g) * at / span, a.b + (b.b - a.b) * at / span};
}

CGfxImage Draw(const Picture& p) {
    CGfxImage image;
    image.width = p.width;
    image.height = p.height;
    image.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    const Rgb panelTop{52, 66, 112}, panelBottom{30, 38, 70}, panelBorder{150, 170, 225};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Rgb c = Mix(p.top, p.bottom, y, p.height - 1);
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                c = p.border;
            if (p.mark == Mark::Panel) {
                const int px = x - p.panelX, py = y - p.panelY;
                if (px >= 0 && py >= 0 && px < p.panelW && py < p.panelH) {
                    c = Mix(panelTop, panelBottom, py, p.panelH - 1);
                    if (px == 0 || py == 0 || px == p.panelW - 1 || py == p.panelH - 1)
                        c = panelBorder;
                }
            }
            if (p.mark == Mark::ArrowUp || p.mark == Mark::ArrowDown) {
                // A triangle pointing up or down, 3 pixels inside the border.
                const int inner = p.height - 8, cx = p.width / 2;
                const int row = p.mark == Mark::ArrowUp ? y - 4 : p.height - 5 - y;
                if (row >= 0 && row < inner && std::abs(x - cx) <= row * (p.width - 8) / (2 * std::max(1, inner - 1)))
                    c = p.border;
            }
            if (p.mark == Mark::Diamond) {
                // An icon's sign: a diamond in the border colour.
                const int cx = p.width / 2, cy = p.height / 2, r = std::min(p.width, p.height) / 3;
                if (std::abs(x - cx) + std::abs(y - cy) <= r)
                    c = p.border;
            }
            uint8_t* px = &image.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
            px[0] = uint8_t(c.r);
            px[1] = uint8_t(c.g);
            px[2] = uint8_t(c.b);
            px[3] = 255;
        }
    }
    return image;
}

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = {
        // Logon background with its panel, and the background of the two list pages.
        {20001, 1024, 768, {16, 26, 58}, {4, 8, 20}, {70, 90, 150}, Mark::Panel, 312, 200, 400, 340},
        {20007, 1024, 768, {16, 26, 58}, {4, 8, 20}, {70, 90, 150}, Mark::Panel, 272, 140, 480, 470},
        {20003, 320, 28, {8, 12, 28}, {14, 20, 40}, {120, 140, 200}},   // editor frame
        {20004, 120, 32, {92, 118, 180}, {48, 64, 110}, {170, 190, 240}}, // button
        {20005, 120, 32, {40, 54, 96}, {74, 96, 150}, {170, 190, 240}},   // button pressed
        {20006, 120, 32, {120, 148, 214}, {64, 84, 138}, {220, 230, 255}}, // button under the pointer
        {20008, 400, 300, {10, 16, 36}, {10, 16, 36}, {120, 140, 200}},   // list
        {20009, 360, 2, {150, 190, 255}, {150, 190, 255}, {150, 190, 255}}, // list selection
        {20010, 20, 20, {60, 78, 130}, {40, 52, 92}, {170, 190, 240}, Mark::ArrowUp},
        {20011, 20, 20, {100, 128, 196}, {70, 92, 150}, {240, 245, 255}, Mark::ArrowUp},
        {20012, 20, 20, {60, 78, 130}, {40, 52, 92}, {170, 190, 240}, Mark::ArrowDown},
        {20013, 20, 20, {100, 128, 196}, {70, 92, 150}, {240, 245, 255}, Mark::ArrowDown},
        // The message box and its buttons, which the UI asks for by these numbers.
        {90010, 420, 180, {70, 40, 50}, {36, 18, 26}, {230, 170, 180}},
        {90011, 100, 30, {150, 80, 96}, {96, 44, 58}, {240, 200, 210}},
        // The game page: status panel, bars, target box, chat panel and editor, quick bar, the
        // leave window, the soft keyboard's background and the map markers.
        {20101, 264, 70, {30, 36, 60}, {14, 18, 34}, {120, 140, 200}},
        {20102, 240, 12, {24, 20, 20}, {40, 34, 34}, {90, 90, 110}},     // an empty bar
        {20103, 240, 12, {230, 70, 60}, {150, 30, 26}, {250, 170, 160}},  // life
        {20104, 240, 12, {70, 120, 240}, {30, 60, 160}, {170, 200, 255}}, // power
        {20105, 256, 56, {48, 26, 30}, {24, 12, 16}, {210, 150, 160}},    // target box
        {20106, 400, 140, {12, 16, 30}, {8, 10, 20}, {70, 90, 150}},      // chat view
        {20107, 296, 24, {8, 12, 28}, {14, 20, 40}, {120, 140, 200}},     // chat editor
        {20108, 404, 48, {30, 36, 60}, {14, 18, 34}, {120, 140, 200}},    // quick bar
        {20109, 320, 130, {40, 46, 80}, {20, 24, 44}, {170, 190, 240}},   // leave window
        {80001, 240, 100, {36, 40, 56}, {20, 22, 32}, {150, 160, 200}},   // soft keyboard (its keys: 240 x 100)
        {36001, 9, 9, {255, 240, 80}, {255, 200, 40}, {60, 40, 0}},       // the player
        {36004, 7, 7, {240, 80, 80}, {200, 40, 40}, {60, 0, 0}},          // markers
        {36005, 7, 7, {80, 200, 255}, {40, 150, 220}, {0, 30, 60}},
        {36006, 7, 7, {120, 255, 120}, {60, 200, 60}, {0, 60, 0}},
        {36007, 7, 7, {255, 200, 120}, {220, 150, 60}, {60, 30, 0}},
        {36008, 7, 7, {220, 160, 255}, {170, 100, 230}, {40, 0, 60}},
        // Quick-bar icons: a skill's icon is its ItemIconId + 10000; the script binds the slots.
        {10001, 36, 36, {80, 200, 120}, {30, 110, 60}, {230, 255, 230}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10002, 36, 36, {240, 120, 50}, {160, 50, 20}, {255, 230, 200}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10003, 36, 36, {90, 220, 190}, {30, 120, 100}, {230, 255, 245}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10004, 36, 36, {150, 110, 70}, {80, 56, 30}, {240, 220, 180}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10005, 36, 36, {250, 230, 120}, {170, 140, 40}, {255, 255, 230}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10006, 36, 36, {120, 220, 240}, {40, 130, 170}, {230, 250, 255}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10007, 36, 36, {200, 90, 220}, {110, 30, 130}, {250, 220, 255}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10008, 36, 36, {120, 130, 240}, {50, 60, 160}, {220, 225, 255}, Mark::Diamond, 0, 0, 0, 0, "icon"},
        {10009, 36, 36, {200, 200, 210}, {110, 110, 120}, {255, 255, 255}, Mark::Diamond, 0, 0, 0, 0, "icon"},
    };
    return pictures;
}

void WriteText(const fs::path& path, const std::string& text, std::string* error, bool* ok) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        *error = "cannot write " + path.string();
        *ok = false;
    }
}

// The client reads scripts through the enciphered container, as a player's installation has them.
bool WriteEnciphered(const fs::path& path, const std::string& text, std::string* error) {
    EncTextFile file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        file.AppendLine(platform::FromUtf8(text.substr(start, end - start)).c_str());
        start = end + 1;
    }
    if (file.Write(platform::FromUtf8(path.string()).c_str()) != VX_OK) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool CopyProgram(const std::string& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
        *error = "cannot copy " + from + " to " + to.string() + ": " + ec.message();
        return false;
    }
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
    return true;
}

// A list page: a title over a list of names bound to a table and one button under it. The panel
// takes the presses beside them (Attr 11), so a click there leaves the keys with the list: Enter
// picks and the arrows move the choice.
std::string ListPage(uint32_t page, const char* name, const char* title, uint32_t list, uint32_t table,
                     uint32_t column, uint32_t button, const char* caption, uint32_t kind, uint32_t request) {
    const std::string p = std::to_string(page);
    return "// " + std::string(title) + "\n"
           "Page:" + p + ";1024X768;\"" + name + "\"\n"
           "\tAnimation:" + p + "00;0,0,1024,768;Attr:11;\n"
           "\t.bgAnimation:20007\n"
           "\t\tLabel:" + p + "10;312,160,400,30;Attr:3;TxtColor:(235,240,255);\n"
           "\t\t.TxtFont:3\n"
           "\t\t.Title:" + title + "\n"
           "\t\tAniList:" + std::to_string(list) + ";312,210,400,300;Attr:3;\n"
           "\t\t.TxtFont:1\n"
           "\t\t.bgAnimation:20008\n"
           // The selection is drawn over the rows: a line under the name keeps the name readable.
           "\t\t.SelectMask:20009\n"
           "\t\t.SelectMaskUpDown:26\n"
           "\t\t.pageUpAnimation:20010\n"
           "\t\t.pageUpULAnimation:20011\n"
           "\t\t.pageDownAnimation:20012\n"
           "\t\t.pageDownHLAnimation:20013\n"
           "\t\t.pageCtrlLayout:2\n"
           "\t\t.ColumnsInfo:360,CTText\n"
           "\t\t.ColumnsReference:" + std::to_string(column) + "\n"
           "\t\t.AniItemHeight:28\n"
           "\t\t.CommonColor:(190,200,230)\n"
           "\t\t.SelectColor:(255,255,255)\n"
           "\t\t.DynamicDataSource:" + std::to_string(table) + "\n"
           // Enter on the chosen row does what the button under the list does.
           "\t\t.EventOnEnter:UIEvent:" + std::to_string(kind) + "," + std::to_string(request) + ",$" +
           std::to_string(list) + "\n"
           "\t\tAniButton:" + std::to_string(button) + ";452,540,120,32;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:20004\n"
           "\t\t.ftAnimation:20005\n"
           "\t\t.MousebgAnim:20006\n"
           "\t\t.Alignment:1\n"
           "\t\t.Title:" + caption + "\n"
           // The list's text is its selected row's key: the server's index, or the character's id.
           "\t\t.EventOnClick:UIEvent:" + std::to_string(kind) + "," + std::to_string(request) + ",$" +
           std::to_string(list) + "\n";
}

std::string N(uint32_t value) { return std::to_string(value); }

// The page's music, looping for as long as the page is open.
std::string PageMusic(uint32_t sound) {
    return "\t.PageMusic:" + N(sound) + "\n\t.PageVolume:" + N(kVXSampleMusicVolume) + "\n\t.PageMusicLoop:1\n";
}

// One bar bound to a value and its maximum of an object (kind 1 the player, 2 the target).
std::string Bar(uint32_t id, int x, int y, uint32_t picture, uint32_t kind, uint32_t value, uint32_t maximum,
                int depth = 2) {
    const std::string tabs(size_t(depth), '\t');
    return tabs + "ImageProgress:" + N(id) + ";" + N(x) + "," + N(y) + ",240,12;Attr:3;\n" + tabs +
           ".bgAnimation:20102\n" + tabs + ".ftAnimation:" + N(picture) + "\n" + tabs +
           ".ProgressRect:0,0,240,12\n" + tabs + ".MaxValue:100\n" + tabs + ".Direction:1\n" + tabs +
           ".DataBind:1:" + N(kind) + ":" + N(value) + "\n" + tabs + ".DataBind:2:" + N(kind) + ":" + N(maximum) +
           "\n";
}

std::string Button(uint32_t id, int x, int y, const char* caption, const std::string& event, int depth = 2,
                   uint32_t attr = 3) {
    const std::string tabs(size_t(depth), '\t');
    return tabs + "AniButton:" + N(id) + ";" + N(x) + "," + N(y) + ",120,32;Attr:" + N(attr) +
           ";TxtColor:(255,255,255);\n" +
           tabs + ".bgAnimation:20004\n" + tabs + ".ftAnimation:20005\n" + tabs + ".MousebgAnim:20006\n" + tabs +
           ".Alignment:1\n" + tabs + ".Title:" + caption + "\n" + tabs + ".EventOnClick:" + event + "\n";
}

// The game page. Rectangles are screen positions; the page root covers the screen without a
// picture, so the world shows through and clicks on open ground reach it.
std::string GamePage() {
    std::string t = "// In the world: the player's bars, the target, chat, the quick bar and the maps.\n"
                    "Page:" + N(kVXSampleGamePage) + ";1024X768;\"World\"\n"
                    "\tAnimation:1000;0,0,1024,768;Attr:3;\n"
                    // The page's first event resets the script's watch on the world.
                    "\t.PageInitScript:UIEvent:1,5001\n" +
                    PageMusic(kVXSampleWorldMusic);
    // The player: name, life and power.
    t += "\t\tAnimation:" + N(kVXSampleStatusPanel) + ";8,8,264,70;Attr:3;\n"
         "\t\t.bgAnimation:20101\n"
         "\t\tLabel:" + N(kVXSampleNameLabel) + ";16,12,240,18;Attr:3;TxtColor:(255,240,200);\n"
         "\t\t.DataBindType:1\n"
         "\t\t.DataBind:0:1:1002\n";
    t += Bar(kVXSampleLifeBar, 16, 36, 20103, 1, 3007, 3008);
    t += Bar(kVXSamplePowerBar, 16, 54, 20104, 1, 3010, 3011);
    // The locked target: hidden until a target is locked; a click on it opens its menu.
    t += "\t\tAnimation:" + N(kVXSampleTargetBox) + ";384,8,256,56;Attr:0;\n"
         "\t\t.bgAnimation:20105\n"
         "\t\t.EventOnClick:UIEvent:1,64," + N(kVXSamplePerformerMenu) + "," + N(kVXSampleTargetBox) + "\n"
         "\t\t\tLabel:" + N(kVXSampleTargetName) + ";392,12,240,18;Attr:3;TxtColor:(255,220,220);\n"
         "\t\t\t.DataBindType:1\n"
         "\t\t\t.DataBind:0:2:1002\n";
    t += Bar(kVXSampleTargetLife, 392, 40, 20103, 2, 3007, 3008, 3);
    // The zone around the player, and the whole zone on request.
    t += "\t\tSmallMap:" + N(kVXSampleSmallMap) + ";824,8,192,128;Attr:3;\n"
         "\t\t.ZoneCode:" + N(kVXSampleMap) + "\n"
         "\t\t.DataBind:0:3:2000\n"
         "\t\t.DataBind:1:3:8000\n"
         "\t\t.DataBind:2:3:8001\n"
         "\t\t.DataBind:3:1:2003\n"
         "\t\t.DataBind:4:1:2004\n"
         "\t\tZoneMap:" + N(kVXSampleZoneMap) + ";384,240,256,128;Attr:0;\n"
         "\t\t.ftAnimation:36001\n"
         "\t\t.DynamicDataSource:10\n"
         "\t\t.DataBind:0:3:2000\n"
         "\t\t.DataBind:1:1:2003\n"
         "\t\t.DataBind:2:1:2004\n";
    // Server notices.
    t += "\t\tSystemBulletin:" + N(kVXSampleSystemBulletin) + ";212,90,600,60;Attr:3;TxtColor:(255,230,150);\n"
         "\t\t.AutoClearTime:8\n";
    // Chat: what is said, and the line to say something (Enter sends it through the script).
    t += "\t\tChatBulletin:" + N(kVXSampleChatView) + ";8,556,400,140;Attr:3;TxtColor:(230,230,230);\n"
         "\t\t.bgAnimation:20106\n"
         "\t\t.TxtFont:1\n"
         // The chat view keeps more than it shows: a page back and a page on.
         "\t\tAniButton:" + N(kVXSampleChatPageUp) + ";410,556,20,20;Attr:3;\n"
         "\t\t.bgAnimation:20010\n"
         "\t\t.ftAnimation:20011\n"
         "\t\t.MousebgAnim:20011\n"
         "\t\t.EventOnClick:UIEvent:1,20," + N(kVXSampleChatView) + "\n"
         "\t\tAniButton:" + N(kVXSampleChatPageDown) + ";410,676,20,20;Attr:3;\n"
         "\t\t.bgAnimation:20012\n"
         "\t\t.ftAnimation:20013\n"
         "\t\t.MousebgAnim:20013\n"
         "\t\t.EventOnClick:UIEvent:1,21," + N(kVXSampleChatView) + "\n"
         // The chat editor draws no picture of its own: its frame stands behind it.
         "\t\tAnimation:1051;8,704,296,24;Attr:3;\n"
         "\t\t.bgAnimation:20107\n"
         "\t\tChatEditor:" + N(kVXSampleChatEditor) + ";8,704,296,24;Attr:3;TxtColor:(255,255,255);\n"
         "\t\t.bgAnimation:20107\n"
         "\t\t.EventOnClick:UIEvent:1," + N(kVXSampleChatEvent) + ",$" + N(kVXSampleChatEditor) + "\n";
    // The quick bar: nine slots, each bound to its icon (script globals 201-209) and its skill,
    // with the skill's name as its tip. A slot uses its skill itself (through the client) and
    // veils itself; its event only tells the script.
    t += "\t\tAnimation:" + N(kVXSampleQuickBar) + ";312,712,404,48;Attr:3;\n"
         "\t\t.bgAnimation:20108\n";
    for (uint32_t i = 0; i < 9; ++i) {
        const uint32_t skill = kVXSampleQuickBarSkills[i];
        t += "\t\tGridItem:" + N(kVXSampleQuickSlot + i) + ";" + N(318 + 44 * i) + ",718,36,36;Attr:3;\n"
             "\t\t.AttatchedItem:" + N(skill) + "\n"
             "\t\t.DisableDrag:1\n"
             "\t\t.HitTitle:" + std::string(kVXSampleQuickBarNames[i]) + "\n"
             "\t\t.DataBind:0:4:" + N(201 + i) + "\n"
             "\t\t.EventOnUsingItem:UIEvent:1," + N(kVXSampleQuickBarEvent) + "," + N(skill) + "\n";
    }
    t += Button(kVXSampleMapButton, 896, 632, "Map", "UIEvent:1,8," + N(kVXSampleZoneMap));
    t += Button(kVXSampleLeaveButton, 896, 708, "Characters",
                "UIEvent:1,1," + N(kVXSampleLeaveBox) + ",2,Return to the character list?,5400");
    // Shown until the world arrives (the client hides it in game).
    t += "\t\tLabel:" + N(kVXSampleLoading) + ";312,370,400,30;Attr:3;TxtColor:(235,240,255);\n"
         "\t\t.TxtFont:3\n"
         "\t\t.Alignment:1\n"
         "\t\t.Title:Entering the world...\n";
    // The client shows this window when the player closes the program in the world. It is a
    // modal floating window (Attr 0x60, hidden), so it has the keys while it shows: Leave takes
    // the focus when it opens (Attr 0x13) and Enter answers it; the arrows move to Stay and back.
    t += "\t\tAnimation:" + N(kVXSampleQuitWindow) + ";352,300,320,130;Attr:96;\n"
         "\t\t.bgAnimation:20109\n"
         "\t\t\tLabel:50053;352,320,320,24;Attr:3;TxtColor:(235,240,255);\n"
         "\t\t\t.Alignment:1\n"
         "\t\t\t.Title:Leave Vexmoor?\n";
    const std::string toStay = "UIEvent:1," + N(kVXSampleFocusEvent) + "," + N(kVXSampleStayButton) + "\n";
    const std::string toLeave = "UIEvent:1," + N(kVXSampleFocusEvent) + "," + N(kVXSampleQuitButton) + "\n";
    t += Button(kVXSampleQuitButton, 372, 372, "Leave", "UIEvent:3,7", 3, 0x13) + "\t\t\t.EKeyRight:" + toStay +
         "\t\t\t.EKeyDown:" + toStay;
    t += Button(kVXSampleStayButton, 532, 372, "Stay", "UIEvent:1,9," + N(kVXSampleQuitWindow), 3) +
         "\t\t\t.EKeyLeft:" + toLeave + "\t\t\t.EKeyUp:" + toLeave;
    // What the target box offers.
    t += "MenuResource:" + N(kVXSamplePerformerMenu) + "\n"
         "MenuItem:\n"
         ".MenuItemID:1\n"
         ".Title:Attack\n"
         ".MenuEvent:UIEvent:1," + N(kVXSampleSkillEvent) + ",9999\n"
         "MenuItem:\n"
         ".MenuItemID:2\n"
         ".Title:Firebolt\n"
         ".MenuEvent:UIEvent:1," + N(kVXSampleSkillEvent) + ",2\n"
         "MenuItem:\n"
         ".MenuItemID:3\n"
         ".Title:Greet\n"
         ".MenuEvent:UIEvent:1," + N(kVXSampleGreetEvent) + ",$" + N(kVXSampleTargetName) + "\n";
    return t;
}

// The effects the quick bar's skills name in the default skill table, drawn as bursts of their
// colour (a grey mask says where each shows) with their sounds. The missile (1202) has one file
// for each direction the track asks for, and no sound: its cast and its hit have one.
struct SkillEffect {
    uint32_t id;
    Rgb inner, outer;
    uint32_t sound;
    int frames, side;
    bool directions;
};

const SkillEffect kSkillEffects[] = {
    {1101, {200, 255, 200}, {60, 200, 90}, kVXSampleHealSound, 4, 56, false},  // Mend
    {1201, {255, 240, 140}, {240, 90, 20}, kVXSampleFireSound, 3, 48, false},  // Firebolt's hit
    {1202, {255, 250, 200}, {250, 120, 30}, 0, 2, 16, true},                   // Firebolt's missile
    {1301, {220, 255, 230}, {40, 180, 150}, kVXSampleHealSound, 4, 64, false}, // Healing Circle
    {1401, {210, 180, 130}, {120, 90, 50}, kVXSampleQuakeSound, 4, 96, false}, // Quake
    {1701, {255, 200, 160}, {200, 40, 40}, kVXSampleFireSound, 4, 64, false},  // Meteor Rain
};

// The grid slots' cooldown veil, animation 80000: 60 frames, one for each sixtieth of a cooldown
// that has run. A translucent dark wedge covers the part of the slot still to cool; it sweeps
// clockwise from the top and shrinks to nothing. The UI player takes a frame's transparency from
// the picture's own alpha, so the frames are RGBA.
bool CooldownVeil(const fs::path& scratch, std::string* description, std::string* error) {
    constexpr int kSide = 36, kFrames = 60;
    constexpr uint8_t kDark = 160; // how much of the icon the veil hides
    const double kTurn = 2 * std::acos(-1.0);
    *description += "animation resource/ui/80000.s01\n";
    for (int frame = 0; frame < kFrames; ++frame) {
        CGfxImage veil;
        veil.width = veil.height = kSide;
        veil.rgba.assign(size_t(kSide) * kSide * 4, 0);
        const double swept = kTurn * frame / kFrames;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Clockwise from straight up, measured from the pixel's centre.
                const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
                double angle = std::atan2(dx, -dy);
                if (angle < 0)
                    angle += kTurn;
                if (angle >= swept)
                    veil.rgba[(size_t(y) * kSide + size_t(x)) * 4 + 3] = kDark;
            }
        std::vector<uint8_t> png;
        if (VXEncodeRgbaPng(veil, png))
            png.insert(png.end(), 8, 0); // a UI animation frame holds its picture followed by 8 more bytes
        else
            png.clear();
        const std::string file = (scratch / ("80000-" + std::to_string(frame) + ".png")).string();
        if (png.empty() || WriteImageFile(file, png) != 0) {
            *error = "cannot write " + file;
            return false;
        }
        *description += "  frame " + file + " 16 0 0\n";
    }
    *description += "end\n";
    return true;
}

bool SkillEffects(const fs::path& scratch, std::string* description, std::string* error) {
    for (const SkillEffect& e : kSkillEffects) {
        std::string frames;
        for (int f = 0; f < e.frames; ++f) {
            // A disc that widens into a ring over the frames.
            const int side = e.side, c = side / 2;
            const double outerR = c * (0.5 + 0.5 * (f + 1) / e.frames), innerR = outerR * f / (e.frames + 1);
            CGfxImage picture, mask;
            picture.width = mask.width = picture.height = mask.height = side;
            picture.rgba.assign(size_t(side) * size_t(side) * 4, 255);
            mask.rgba.assign(size_t(side) * size_t(side) * 4, 255);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const double d = std::sqrt(double((x - c) * (x - c) + (y - c) * (y - c)));
                    const Rgb colour = Mix(e.inner, e.outer, std::min(int(d), int(outerR)), int(outerR));
                    const int grey = d > outerR || d < innerR ? 0 : 230 - 40 * f / e.frames;
                    uint8_t* p = &picture.rgba[(size_t(y) * size_t(side) + size_t(x)) * 4];
                    uint8_t* m = &mask.rgba[(size_t(y) * size_t(side) + size_t(x)) * 4];
                    p[0] = uint8_t(colour.r), p[1] = uint8_t(colour.g), p[2] = uint8_t(colour.b);
                    m[0] = m[1] = m[2] = uint8_t(grey);
                }
            const std::string stem = (scratch / ("effect-" + std::to_string(e.id) + "-" + std::to_string(f))).string();
            for (const auto& [image, file] : {std::pair<const CGfxImage*, std::string>{&picture, stem + ".png"},
                                              std::pair<const CGfxImage*, std::string>{&mask, stem + "-mask.png"}}) {
                std::vector<uint8_t> png;
                if (EncodePngImage(*image, png) != 0 || WriteImageFile(file, png) != 0) {
                    *error = "cannot write " + file;
                    return false;
                }
            }
            frames += "  frame " + stem + ".png 90 " + std::to_string(c) + " " + std::to_string(c + side / 4) + " " +
                      stem + "-mask.png\n";
        }
        if (e.sound)
            frames += "  sound " + std::to_string(e.sound) + " 0\n";
        char name[32];
        for (int d = e.directions ? 0 : -1; d < (e.directions ? 8 : 0); ++d) {
            if (d < 0)
                std::snprintf(name, sizeof name, "%05u.s01", e.id);
            else
                std::snprintf(name, sizeof name, "%05u-%d.s01", e.id, d);
            *description += "animation resource/effect/" + std::string(name) + "\n" + frames + "end\n";
        }
    }
    return true;
}

// The arrow cursors: a black-edged arrow filled with its cursor's colour.
bool WriteCursors(const fs::path& folder, std::string* error) {
    // The arrow's outline, its tip at (1, 1).
    static const int kShape[][2] = {{1, 1}, {1, 22}, {6, 17}, {10, 26}, {14, 24}, {10, 16}, {17, 16}};
    const auto inside = [](int x, int y) {
        // Even-odd rule at the pixel's centre.
        bool in = false;
        const size_t n = std::size(kShape);
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = kShape[i][0], yi = kShape[i][1], xj = kShape[j][0], yj = kShape[j][1];
            const double px = x + 0.5, py = y + 0.5;
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    const Rgb fills[4] = {{255, 255, 255}, {235, 60, 50}, {250, 210, 90}, {110, 230, 120}};
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (size_t c = 0; c < std::size(kVXSampleCursors); ++c) {
        VXCursorFrame frame;
        CGfxImage& p = frame.picture;
        p.width = p.height = 32;
        p.rgba.assign(32 * 32 * 4, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* px = p.Pixel(x, y);
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        edge = edge || inside(x + dx, y + dy);
                if (inside(x, y) && inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))
                    px[0] = uint8_t(fills[c].r), px[1] = uint8_t(fills[c].g), px[2] = uint8_t(fills[c].b), px[3] = 255;
                else if (edge)
                    px[0] = px[1] = px[2] = 0, px[3] = 255;
            }
        const std::vector<uint8_t> bytes = VXEncodeAnimatedCursor({frame}, kVXSampleCursorHotX, kVXSampleCursorHotY);
        char name[16];
        std::snprintf(name, sizeof name, "%05u.ani", kVXSampleCursors[c]);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (bytes.empty() || !out) {
            *error = "cannot write " + (folder / name).string();
            return false;
        }
    }
    return true;
}

} // namespace

std::string VXSamplePageText(uint32_t page) {
    // The two editors' texts to the script, which logs on to the door server (request 10) when
    // neither is empty.
    static const std::string kLogonEvent =
        "UIEvent:1," + N(kVXSampleLogonEvent) + ",$" + N(kVXSampleAccountEditor) + ",$" + N(kVXSamplePasswordEditor);
    switch (page) {
    case 1:
        // Rectangles are screen positions (no page layout): children do not move with a parent.
        // The panel takes the presses beside the controls (Attr 11), so a click on the bare page
        // leaves the keys in the box being typed in, where Enter logs on. The page has no
        // shortcut: no key released elsewhere logs on.
        return "// Logon: account name and password, then OK logs on to the door server.\n"
               "Page:1;1024X768;\"Logon\"\n"
               "\tAnimation:100;0,0,1024,768;Attr:11;\n"
               "\t.bgAnimation:20001\n"
               // Opened again by a lost link: the script says so.
               "\t.PageInitScript:UIEvent:1," + N(kVXSampleLogonPageEvent) + "\n"
               + PageMusic(kVXSampleLogonMusic) +
               "\t\tLabel:110;352,214,320,30;Attr:3;TxtColor:(235,240,255);\n"
               "\t\t.TxtFont:3\n"
               "\t\t.Title:Vexmoor\n"
               "\t\tLabel:111;352,256,320,20;Attr:3;TxtColor:(190,200,230);\n"
               "\t\t.Title:Account name\n"
               "\t\tEditor:101;352,278,320,28;Attr:7;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20003\n"
               "\t\t.MaxSize:31\n"
               "\t\t.EventOnEnter:" + kLogonEvent + "\n"
               "\t\tLabel:112;352,316,320,20;Attr:3;TxtColor:(190,200,230);\n"
               "\t\t.Title:Password\n"
               "\t\tEditor:102;352,338,320,28;Attr:3;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20003\n"
               "\t\t.Password:1\n"
               "\t\t.MaxSize:31\n"
               // Enter in either box logs on, as OK does.
               "\t\t.EventOnEnter:" + kLogonEvent + "\n"
               "\t\tAniButton:103;452,420,120,32;Attr:3;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20004\n"
               "\t\t.ftAnimation:20005\n"
               "\t\t.MousebgAnim:20006\n"
               "\t\t.Alignment:1\n"
               "\t\t.Title:OK\n"
               "\t\t.EventOnClick:" + kLogonEvent + "\n"
               // The soft keyboard types into the two editors.
               + Button(kVXSampleKeyboardButton, 452, 462, "Keyboard", "UIEvent:1," + N(kVXSampleKeyboardEvent)) +
               "\t\tLabel:113;352,510,320,18;Attr:3;TxtColor:(120,135,175);\n"
               "\t\t.Title:Sample installation\n";
    case kVXSampleServerPage:
        return ListPage(kVXSampleServerPage, "Servers", "Choose a world", kVXSampleServerList, kVXSampleServerTable, 1,
                        kVXSampleConnectButton, "Connect", 3, 8);
    case kVXSampleCharacterPage:
        // The character table's third cell is the name.
        // Enter goes through the script, which asks to enter (request 20) and opens the game page.
        return ListPage(kVXSampleCharacterPage, "Characters", "Choose a character", kVXSampleCharacterList, 0, 2,
                        kVXSampleEnterButton, "Enter", 1, kVXSampleEnterEvent);
    case kVXSampleGamePage:
        return GamePage();
    default:
        return "";
    }
}

std::string VXSampleScriptText() {
    // A logon message's callback: its value is the box that takes the keys when it closes.
    const std::string kKeysBack = N(kVXSampleLogonMessageCallback) + ",";
    const std::string kEmptyText = "Type your account name and your password.";
    return "// The logon road of the sample installation, then play in its world.\n"
           "\n"
           "// Server list: result 1 is a good logon; show the servers (request 14 fills table 5) on page 2.\n"
           "[EVENT]\n"
           "3,13,result\n"
           "[START]\n"
           "IF $1 == 1\n"
           "[START]\n"
           "#213 = 1\n"
           "ADDEVENT 3,14,5\n"
           "ADDEVENT 1,3,2\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "// Refused: the password is typed again from the start (the account name stays).\n"
           "@U" + N(kVXSamplePasswordEditor) + " = @U" + N(kVXSamplePasswordEditor) + " - @U" + N(kVXSamplePasswordEditor) + "\n"
           "ADDEVENT 1,1,4097,1,The account name or the password is wrong.," + kKeysBack + N(kVXSamplePasswordEditor) + "\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// Connected to the world server: page 7 asks for the character list.\n"
           "[EVENT]\n"
           "3,12,connected\n"
           "[START]\n"
           "IF $1 == 1\n"
           "[START]\n"
           "#213 = 1\n"
           "ADDEVENT 1,3,7\n"
           "ADDEVENT 3,1,0x4100a,1\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "ADDEVENT 1,1,4098,1,The server cannot be reached.," + kKeysBack + N(kVXSamplePasswordEditor) + "\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// The logon page opened. After a logon (#213, set while the door or a world server is\n"
           "// linked) the client opens it only when the link is lost: say so over it.\n"
           "[EVENT]\n"
           "1," + N(kVXSampleLogonPageEvent) + "\n"
           "[START]\n"
           "IF #213 == 1\n"
           "[START]\n"
           "#213 = 0\n"
           "ADDEVENT 1,1," + N(kVXSampleConnectionLostBox) + ",1,The connection to the server was lost.," + kKeysBack + N(kVXSampleAccountEditor) + "\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// The world is about to send the player back to the character list; its reason is in\n"
           "// #" + N(kVXSampleSentBackReason) + ", said once the list shows (#215).\n"
           "[EVENT]\n"
           "1," + N(kVXSampleSentBackEvent) + "\n"
           "[START]\n"
           "#215 = 1\n"
           "[END]\n"
           "\n"
           "// OK or Enter on the logon page: with an empty account name or password say so (a text\n"
           "// minus itself is the empty text) and give the empty box the keys once that is read, else\n"
           "// log on (request 10).\n"
           "[EVENT]\n"
           "1," + N(kVXSampleLogonEvent) + ",account,password\n"
           "[START]\n"
           "IF $1 == $1 - $1\n"
           "[START]\n"
           "ADDEVENT 1,1," + N(kVXSampleLogonEmptyBox) + ",1," + kEmptyText + "," + kKeysBack + N(kVXSampleAccountEditor) + "\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "IF $2 == $2 - $2\n"
           "[START]\n"
           "ADDEVENT 1,1," + N(kVXSampleLogonEmptyBox) + ",1," + kEmptyText + "," + kKeysBack + N(kVXSamplePasswordEditor) + "\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "ADDEVENT 3,10,$1,$2\n"
           "[END]\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// Enter: ask to enter with the chosen character and open the game page, which waits for\n"
           "// the world under its loading line.\n"
           "[EVENT]\n"
           "1,5020,character\n"
           "[START]\n"
           "ADDEVENT 3,20,$1\n"
           "ADDEVENT 1,3,10\n"
           "[END]\n"
           "\n"
           "// The game page opened: the quick bar's icons (skill icon = 10000 + the skill's icon id),\n"
           "// and a watch on the world once a second (#210: the world has been entered).\n"
           "[EVENT]\n"
           "1,5001\n"
           "[START]\n"
           "#201 = 10001\n"
           "#202 = 10002\n"
           "#203 = 10003\n"
           "#204 = 10004\n"
           "#205 = 10005\n"
           "#206 = 10006\n"
           "#207 = 10007\n"
           "#208 = 10008\n"
           "#209 = 10009\n"
           "#210 = 0\n"
           "CALL VXAddUITimerEvent 1000,1,5002\n"
           "[END]\n"
           "\n"
           "// The watch: while the game page is up, a world that was entered and is gone (0x4100d)\n"
           "// returns to the character list, with the reason the world gave. A lost link has opened\n"
           "// the logon page already, which ends the watch.\n"
           "[EVENT]\n"
           "1,5002\n"
           "[START]\n"
           "CALL CheckExistUIVisibleControl 1001\n"
           "IF #1 == 1\n"
           "[START]\n"
           "CALL GetPlayerZoneID\n"
           "IF #1 != 0\n"
           "[START]\n"
           "#210 = 1\n"
           "CALL VXAddUITimerEvent 1000,1,5002\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "IF #210 == 1\n"
           "[START]\n"
           "#210 = 0\n"
           "CALL VXGotoCharList\n"
           "IF #215 == 1\n"
           "[START]\n"
           "#215 = 0\n"
           "ADDEVENT 1,1," + N(kVXSampleSentBackBox) + ",1,#" + N(kVXSampleSentBackReason) + "\n"
           "[END]\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "CALL VXAddUITimerEvent 1000,1,5002\n"
           "[END]\n"
           "[END]\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// Chat from the editor: say it (request 5) and empty the editor. What is said comes back\n"
           "// from the server as a chat line.\n"
           "[EVENT]\n"
           "1,5100,text\n"
           "[START]\n"
           "ADDEVENT 3,5,0,0,$1\n"
           "@U1050 = $1 - $1\n"
           "[END]\n"
           "\n"
           "// A chat line: channel 7 is the server's notice for the system bulletin, the rest goes to\n"
           "// the chat view with the speaker's name.\n"
           "[EVENT]\n"
           "3,6,channel,sender,name,text\n"
           "[START]\n"
           "IF $1 == 7\n"
           "[START]\n"
           "ADDEVENT 1,4,1040,$4\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "#212 = $3 + ': ' + $4\n"
           "ADDEVENT 1,4,30040,#212\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// The target's menu: the item and the menu come first, then the item's own values. Attack\n"
           "// and Firebolt use their skill on the locked target (saying why not when they cannot);\n"
           "// Greet says a greeting to it in the chat, which everyone near sees.\n"
           "[EVENT]\n"
           "1," + N(kVXSampleSkillEvent) + ",item,menu,skill\n"
           "[START]\n"
           "#1 = $3\n"
           "CALL ClientUseSkill\n"
           "[END]\n"
           "\n"
           "[EVENT]\n"
           "1," + N(kVXSampleGreetEvent) + ",item,menu,name\n"
           "[START]\n"
           "#212 = 'Well met, ' + $3 + '!'\n"
           "ADDEVENT 3,5,0,0,#212\n"
           "[END]\n"
           "\n"
           "// A quick-bar slot was used: the slot has used its skill through the client already, so\n"
           "// nothing is left to do (using it here again would ask for it twice).\n"
           "[EVENT]\n"
           "1,5301,skill\n"
           "[START]\n"
           "[END]\n"
           "\n"
           "// The target watch: 1 a target is locked (show its box), 2 released (hide it), 3 it fell.\n"
           "[EVENT]\n"
           "1,900,report\n"
           "[START]\n"
           "IF $1 == 1\n"
           "[START]\n"
           "ADDEVENT 1,11,1010\n"
           "[END]\n"
           "IF $1 == 2\n"
           "[START]\n"
           "ADDEVENT 1,9,1010\n"
           "[END]\n"
           "IF $1 == 3\n"
           "[START]\n"
           "ADDEVENT 1,4,30040,Your target has fallen.\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// A box's answer. The leave box's OK returns to the character list; a logon message gives\n"
           "// the keys to the box to correct once it has closed (its close comes after this answer).\n"
           "[EVENT]\n"
           "1,902,callback,value,answer\n"
           "[START]\n"
           "IF $1 == " + N(kVXSampleLogonMessageCallback) + "\n"
           "[START]\n"
           "ADDEVENT 1," + N(kVXSampleFocusEvent) + ",$2\n"
           "[END]\n"
           "IF $1 == 5400\n"
           "[START]\n"
           "IF $3 == 1\n"
           "[START]\n"
           "CALL VXGotoCharList\n"
           "[END]\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// A control asks for the keys (the leave window's arrows, a logon message that closed).\n"
           "[EVENT]\n"
           "1," + N(kVXSampleFocusEvent) + ",control\n"
           "[START]\n"
           "CALL SetUIControlActivate $1\n"
           "[END]\n"
           "\n"
           "// The logon page's keyboard button turns the soft keyboard on and off.\n"
           "[EVENT]\n"
           "1," + N(kVXSampleKeyboardEvent) + "\n"
           "[START]\n"
           "CALL VXGetKeyboradStatus\n"
           "IF #1 == 1\n"
           "[START]\n"
           "CALL VXSetKeyboradStatus 0\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "CALL VXSetKeyboradStatus 1\n"
           "[END]\n"
           "[END]\n";
}

std::string VXSampleWorldResourceText() {
    // Every action in eight directions for each figure: the player, a monster, a trader and a
    // gatherable; then the effect folder and the default skills.
    // The player's figure steps twice in each walk or run cycle of four 100 ms frames; it and the
    // monster lie on the ground, greyed, in the fallen action (13).
    return "aniset resource/ani " + N(kVXSamplePlayerFigure) + " 40 72 3878d0 actions=0,1,3,4,5,6,7,8,9,10,11,12,14\n"
           "aniset resource/ani " + N(kVXSamplePlayerFigure) + " 72 28 5a6878 frames=1 actions=13\n"
           "aniset resource/ani " + N(kVXSamplePlayerFigure) + " 40 72 3878d0 actions=2,15 sound=" +
           N(kVXSampleStepSound) + "@0 sound=" + N(kVXSampleStepSound) + "@200\n"
           "aniset resource/ani " + N(kVXSampleMonsterFigure) + " 56 44 b83030 frames=3 actions=0,1,2,3,4,5,6,7,8,9,10,11,12,14,15\n"
           "aniset resource/ani " + N(kVXSampleMonsterFigure) + " 64 20 6a5858 frames=1 actions=13\n"
           "aniset resource/ani " + N(kVXSampleTraderFigure) + " 40 76 d0a838 frames=2 ms=250\n"
           "aniset resource/ani " + N(kVXSampleGatherableFigure) + " 36 32 3aa048 frames=2 ms=400\n"
           "effects .\n"
           "skills resource/skill\n"
           "  default\n"
           "end\n";
}

const char* VXSampleWorldMapText() { return kVXSampleWorldMap; }

std::string VXSampleConfigText(uint16_t doorPort, uint16_t worldPort) {
    return "[1]\n"
           "Name = Vexmoor sample\n"
           "DOORSERVERADDRESS = 127.0.0.1\n"
           "DOORSERVERPORT = " + std::to_string(doorPort) + "\n"
           "WORLDSERVERPORT = " + std::to_string(worldPort) + "\n"
           "[END]\n";
}

bool VXBuildSample(const VXSampleOptions& options, std::string* error) {
    std::string scratchError;
    if (!error)
        error = &scratchError;
    // The resource builder reads the pictures by names relative to the installation, so a
    // relative folder would be counted twice.
    std::error_code absoluteError;
    const fs::path root = fs::absolute(options.folder, absoluteError);
    const fs::path resource = root / "resource";
    const fs::path scratch = root / ".pictures";
    std::error_code ec;
    for (const char* sub : {"ui", "font", "string", "script", "icon", "effect"})
        fs::create_directories(resource / sub, ec);
    fs::create_directories(scratch, ec);
    for (const char* sub : {"ui", "font", "string", "script"}) {
        if (!fs::is_directory(resource / sub)) {
            *error = "cannot create the folders under " + resource.string();
            return false;
        }
    }

    bool ok = true;
    WriteText(root / "VEXClient.s04", VXSampleConfigText(options.doorPort, options.worldPort), error, &ok);
    if (!ok)
        return false;

    // Pictures, then one description for the resource builder with the string table beside them.
    std::string description;
    for (const Picture& p : Pictures()) {
        std::vector<uint8_t> png;
        const fs::path file = scratch / (std::to_string(p.id) + ".png");
        // A UI animation frame holds its picture followed by 8 more bytes.
        if (EncodePngImage(Draw(p), png) == 0)
            png.insert(png.end(), 8, 0);
        if (png.empty() || WriteImageFile(file.string(), png) != 0) {
            *error = "cannot write " + file.string();
            fs::remove_all(scratch, ec);
            return false;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%05u.s01", p.id);
        description += "animation resource/" + std::string(p.folder) + "/" +
                       (std::string(p.folder) == "ui" ? std::to_string(p.id) + ".s01" : std::string(name)) +
                       "\n  frame " + file.string() + " 1000 0 0\n";
        // A button's pressed picture carries its click: the button plays it once on each press.
        if (p.id == kPressedButton)
            description += "  sound " + std::to_string(kVXSampleClickSound) + " 0\n";
        description += "end\n";
    }
    if (!CooldownVeil(scratch, &description, error)) {
        fs::remove_all(scratch, ec);
        return false;
    }
    description += VXSampleWorldResourceText();
    if (!SkillEffects(scratch, &description, error)) {
        fs::remove_all(scratch, ec);
        return false;
    }
    description += "strings resource/string/ClientStringResource.s04\n"
                   "  string 1 Vexmoor\n"
                   "  string 2 Choose a world\n"
                   "  string 3 Choose a character\n"
                   "end\n";
    // The builder's objects live in a registry of their own, seeded so every run writes the same
    // identifiers.
    VXResourceObjectManager registry;
    registry.Init();
    registry.SeedIds(0x5A3D1E01u);
    bool built;
    {
        VXResourceRegistryScope scope(&registry);
        built = VXResBuild(description, root.string(), error);
    }
    fs::remove_all(scratch, ec);
    if (!built)
        return false;

    for (uint32_t page : {1u, kVXSampleServerPage, kVXSampleCharacterPage, kVXSampleGamePage}) {
        char name[16];
        std::snprintf(name, sizeof name, "%05u.s02", page);
        if (!VXPageBuild(VXSamplePageText(page), VXPageForm::Enciphered, (resource / "ui" / name).string(), error))
            return false;
    }
    if (!WriteEnciphered(resource / "script" / "VEXClient.s13", VXSampleScriptText(), error))
        return false;
    if (!WriteCursors(resource / "cursor", error))
        return false;
    // Music and sounds, as encoded at build time (none when the encoder was missing then).
    if (!VXSampleSoundFiles().empty()) {
        fs::create_directories(resource / "sound", ec);
        for (const VXSampleSoundFile& sound : VXSampleSoundFiles()) {
            char name[16];
            std::snprintf(name, sizeof name, "%05u.s03", sound.id);
            std::ofstream out(resource / "sound" / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(sound.data), std::streamsize(sound.size));
            if (!out) {
                *error = "cannot write " + (resource / "sound" / name).string();
                return false;
            }
        }
    }

    // Fonts 1 and 2 draw what players type and say (editors, the chat view, bubbles, lists), so
    // they cover CJK as well as Latin; 3 and 4 draw the pages' own titles.
    const fs::path fonts[4] = {options.textFont, options.textFont, fs::path(options.fontFolder) / "DejaVuSansMono.ttf",
                               fs::path(options.fontFolder) / "DejaVuSerif.ttf"};
    for (int i = 0; i < 4; ++i) {
        const fs::path& from = fonts[i];
        const fs::path to = resource / "font" / ("0000" + std::to_string(i + 1) + ".fnt");
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
            *error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
            return false;
        }
    }

    // The world: zone 1's map files and its zone-map picture.
    VXMapDescription map;
    if (!VXParseMapDescription(VXSampleWorldMapText(), &map, error) || !VXBuildMap(map, root.string(), error))
        return false;
    // The small map shows the zone's own picture from the map folder: the zone map's picture.
    char mapFile[32], zoneMapFile[32];
    std::snprintf(mapFile, sizeof mapFile, "%05u/%05u.s01", map.mapId, map.mapId);
    std::snprintf(zoneMapFile, sizeof zoneMapFile, "%05u.s01", map.mapId);
    if (!fs::copy_file(resource / "zonemap" / zoneMapFile, resource / "map" / mapFile,
                       fs::copy_options::overwrite_existing, ec)) {
        *error = "cannot copy the zone map picture: " + ec.message();
        return false;
    }

    if (!VXBuildUpdateTool(root.string(), options.fontFolder, error, options.textFont))
        return false;
    if (!options.clientProgram.empty() && !CopyProgram(options.clientProgram, root / "VEXClient", error))
        return false;
    if (!options.updaterProgram.empty() && !CopyProgram(options.updaterProgram, root / "VEXUpdater", error))
        return false;
    return true;
}
