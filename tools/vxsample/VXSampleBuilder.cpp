#include "tools/vxsample/VXSampleBuilder.h"

#include "WorldMap.h"

#include "core/EncTextFile.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Utf.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxpage/VXPageBuilder.h"
#include "tools/vxres/VXResBuilder.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include <algorithm>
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

enum class Mark { None, Panel, ArrowUp, ArrowDown };

// One picture: a box shaded from top to bottom with a one-pixel border; a background also
// carries a lighter panel where the page puts its controls.
struct Picture {
    uint32_t id;
    int width, height;
    Rgb top, bottom, border;
    Mark mark = Mark::None;
    int panelX = 0, panelY = 0, panelW = 0, panelH = 0;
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

// A list page: a title over a list of names bound to a table and one button under it.
std::string ListPage(uint32_t page, const char* name, const char* title, uint32_t list, uint32_t table,
                     uint32_t column, uint32_t button, const char* caption, uint32_t request) {
    const std::string p = std::to_string(page);
    return "// " + std::string(title) + "\n"
           "Page:" + p + ";1024X768;\"" + name + "\"\n"
           "\tAnimation:" + p + "00;0,0,1024,768;Attr:3;\n"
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
           "\t\tAniButton:" + std::to_string(button) + ";452,540,120,32;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:20004\n"
           "\t\t.ftAnimation:20005\n"
           "\t\t.MousebgAnim:20006\n"
           "\t\t.Alignment:1\n"
           "\t\t.Title:" + caption + "\n"
           // The list's text is its selected row's key: the server's index, or the character's id.
           "\t\t.EventOnClick:UIEvent:3," + std::to_string(request) + ",$" + std::to_string(list) + "\n";
}

} // namespace

std::string VXSamplePageText(uint32_t page) {
    switch (page) {
    case 1:
        // Rectangles are screen positions (no page layout): children do not move with a parent.
        return "// Logon: account name and password, then OK logs on to the door server.\n"
               "Page:1;1024X768;\"Logon\"\n"
               "\tAnimation:100;0,0,1024,768;Attr:3;\n"
               "\t.bgAnimation:20001\n"
               "\t\tLabel:110;352,224,320,30;Attr:3;TxtColor:(235,240,255);\n"
               "\t\t.TxtFont:3\n"
               "\t\t.Title:Vexmoor\n"
               "\t\tLabel:111;352,284,320,20;Attr:3;TxtColor:(190,200,230);\n"
               "\t\t.Title:Account name\n"
               "\t\tEditor:101;352,306,320,28;Attr:7;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20003\n"
               "\t\t.MaxSize:31\n"
               "\t\tLabel:112;352,350,320,20;Attr:3;TxtColor:(190,200,230);\n"
               "\t\t.Title:Password\n"
               "\t\tEditor:102;352,372,320,28;Attr:3;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20003\n"
               "\t\t.Password:1\n"
               "\t\t.MaxSize:31\n"
               "\t\tAniButton:103;452,440,120,32;Attr:3;TxtColor:(255,255,255);\n"
               "\t\t.bgAnimation:20004\n"
               "\t\t.ftAnimation:20005\n"
               "\t\t.MousebgAnim:20006\n"
               "\t\t.Alignment:1\n"
               "\t\t.Title:OK\n"
               // Request 10 with the two editors' texts: the client logs on to the door server.
               "\t\t.EventOnClick:UIEvent:3,10,$101,$102\n"
               "\t\tLabel:113;352,500,320,18;Attr:3;TxtColor:(120,135,175);\n"
               "\t\t.Title:Sample installation\n";
    case kVXSampleServerPage:
        return ListPage(kVXSampleServerPage, "Servers", "Choose a world", kVXSampleServerList, kVXSampleServerTable, 1,
                        kVXSampleConnectButton, "Connect", 8);
    case kVXSampleCharacterPage:
        // The character table's third cell is the name.
        return ListPage(kVXSampleCharacterPage, "Characters", "Choose a character", kVXSampleCharacterList, 0, 2,
                        kVXSampleEnterButton, "Enter", 20);
    default:
        return "";
    }
}

std::string VXSampleScriptText() {
    return "// The logon road of the sample installation.\n"
           "\n"
           "// Server list: result 1 is a good logon; show the servers (request 14 fills table 5) on page 2.\n"
           "[EVENT]\n"
           "3,13,result\n"
           "[START]\n"
           "IF $1 == 1\n"
           "[START]\n"
           "ADDEVENT 3,14,5\n"
           "ADDEVENT 1,3,2\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "ADDEVENT 1,1,4097,1,The account name or the password is wrong.\n"
           "[END]\n"
           "[END]\n"
           "\n"
           "// Connected to the world server: page 7 asks for the character list.\n"
           "[EVENT]\n"
           "3,12,connected\n"
           "[START]\n"
           "IF $1 == 1\n"
           "[START]\n"
           "ADDEVENT 1,3,7\n"
           "ADDEVENT 3,1,0x4100a,1\n"
           "[END]\n"
           "ELSE\n"
           "[START]\n"
           "ADDEVENT 1,1,4098,1,The server cannot be reached.\n"
           "[END]\n"
           "[END]\n";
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
    const fs::path root(options.folder);
    const fs::path resource = root / "resource";
    const fs::path scratch = root / ".pictures";
    std::error_code ec;
    for (const char* sub : {"ui", "font", "string", "script"})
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
        description += "animation resource/ui/" + std::to_string(p.id) + ".s01\n  frame " + file.string() +
                       " 1000 0 0\nend\n";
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

    for (uint32_t page : {1u, kVXSampleServerPage, kVXSampleCharacterPage}) {
        char name[16];
        std::snprintf(name, sizeof name, "%05u.s02", page);
        if (!VXPageBuild(VXSamplePageText(page), VXPageForm::Enciphered, (resource / "ui" / name).string(), error))
            return false;
    }
    if (!WriteEnciphered(resource / "script" / "VEXClient.s13", VXSampleScriptText(), error))
        return false;

    static const char* const kFonts[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                          "DejaVuSerif.ttf"};
    for (int i = 0; i < 4; ++i) {
        const fs::path from = fs::path(options.fontFolder) / kFonts[i];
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

    if (!VXBuildUpdateTool(root.string(), options.fontFolder, error))
        return false;
    if (!options.clientProgram.empty() && !CopyProgram(options.clientProgram, root / "VEXClient", error))
        return false;
    if (!options.updaterProgram.empty() && !CopyProgram(options.updaterProgram, root / "VEXUpdater", error))
        return false;
    return true;
}
