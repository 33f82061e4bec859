#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "gfx/CGfxImageCodec.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxpage/VXPageBuilder.h"
#include "tools/vxres/VXResBuilder.h"

#include <cstdint>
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

// One picture: a filled box with a one-pixel border, optionally shaded top to bottom.
struct Picture {
    uint32_t id;
    int width, height;
    Rgb top, bottom, border;
    int mark = 0; // 1: a check mark, 2: a cross
};

CGfxImage Draw(const Picture& p) {
    CGfxImage image;
    image.width = p.width;
    image.height = p.height;
    image.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int span = p.height > 1 ? p.height - 1 : 1;
            Rgb c{p.top.r + (p.bottom.r - p.top.r) * y / span, p.top.g + (p.bottom.g - p.top.g) * y / span,
                  p.top.b + (p.bottom.b - p.top.b) * y / span};
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                c = p.border;
            // Marks keep a 3-pixel margin and are 2 pixels thick.
            const int m = 3;
            if (p.mark == 1 && x >= m && x < p.width - m && y >= m && y < p.height - m) {
                const int cx = x - m, cy = y - m, w = p.width - 2 * m, h = p.height - 2 * m;
                const bool down = cx < w / 3 && std::abs(cy - (h / 2 + cx)) <= 1;
                const bool up = cx >= w / 3 && std::abs(cy - (h / 2 + w / 3 - (cx - w / 3))) <= 1;
                if (down || up)
                    c = p.border;
            }
            if (p.mark == 2 && x >= m && x < p.width - m && y >= m && y < p.height - m &&
                (std::abs(x - y) <= 1 || std::abs(x - (p.height - 1 - y)) <= 1))
                c = p.border;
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
        {90000, 640, 480, {28, 40, 78}, {8, 12, 26}, {90, 120, 190}},   // main background
        {90001, 638, 21, {52, 74, 128}, {34, 50, 92}, {52, 74, 128}},   // drag strip
        {90020, 120, 30, {84, 108, 164}, {46, 62, 104}, {160, 180, 230}}, // button
        {90021, 60, 22, {84, 108, 164}, {46, 62, 104}, {160, 180, 230}},  // small button
        {90023, 96, 22, {84, 108, 164}, {46, 62, 104}, {160, 180, 230}},  // page button (Previous, Next)
        {90022, 18, 18, {150, 50, 50}, {110, 30, 30}, {240, 200, 200}, 2}, // close
        {90030, 200, 196, {18, 26, 52}, {18, 26, 52}, {90, 120, 190}},  // server list
        {90031, 384, 196, {18, 26, 52}, {18, 26, 52}, {90, 120, 190}},  // patch notes
        {90032, 196, 2, {130, 170, 250}, {130, 170, 250}, {130, 170, 250}}, // list selection
        {90040, 600, 14, {12, 16, 32}, {12, 16, 32}, {100, 120, 170}},  // bar frame
        {90041, 600, 14, {90, 210, 120}, {40, 140, 70}, {40, 140, 70}}, // bar fill
        {90050, 300, 180, {60, 72, 108}, {40, 48, 76}, {170, 190, 240}}, // options panel
        {90060, 16, 16, {230, 230, 235}, {200, 200, 210}, {60, 70, 100}}, // unchecked
        {90061, 16, 16, {230, 230, 235}, {200, 200, 210}, {30, 110, 50}, 1}, // checked
    };
    return pictures;
}

} // namespace

std::string VXUpdateToolPageText() {
    // Rectangles are screen positions (no page layout): children do not move with a parent.
    return "// The updater window: servers, patch notes, progress and the options panel.\n"
           "Page:9;640X480;\"UpdateTool\"\n"
           "\tAnimation:90000;0,0,640,480;Attr:3;\n"
           "\t.bgAnimation:90000\n"
           "\t\tAnimation:90009;1,1,638,21;Attr:3;\n"
           "\t\t.bgAnimation:90001\n"
           "\t\tLabel:90010;10,3,300,16;Attr:3;TxtColor:(230,236,255);\n"
           "\t\t.TxtFont:1\n"
           "\t\t.Title:Vexmoor Updater\n"
           "\t\tAniButton:90006;616,2,18,18;Attr:3;\n"
           "\t\t.bgAnimation:90022\n"
           "\t\tAniList:90003;20,40,200,196;Attr:3;TxtColor:(220,226,245);\n"
           "\t\t.bgAnimation:90030\n"
           // The selection is drawn over the rows, so it is a line under the name, not a box that
           // would hide it.
           "\t\t.SelectMask:90032\n"
           "\t\t.SelectMaskUpDown:17\n"
           "\t\t.ColumnsInfo:190,CTText\n"
           "\t\t.AniItemHeight:20\n"
           "\t\t.CommonColor:(220,226,245)\n"
           "\t\t.SelectColor:(255,255,255)\n"
           // A button is as large as its picture, so its focus frame stays on it.
           "\t\tAniButton:90016;20,242,96,22;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90023\n"
           "\t\t.Title:Previous\n"
           "\t\tAniButton:90017;124,242,96,22;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90023\n"
           "\t\t.Title:Next\n"
           "\t\tLabel:90004;236,40,384,196;Attr:3;TxtColor:(220,226,245);\n"
           "\t\t.bgAnimation:90031\n"
           "\t\tAniButton:90018;236,242,60,22;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90021\n"
           "\t\t.Title:Up\n"
           "\t\tAniButton:90019;302,242,60,22;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90021\n"
           "\t\t.Title:Down\n"
           "\t\tLabel:90013;20,280,600,18;Attr:3;TxtColor:(255,255,255);\n"
           "\t\tImageProgress:90011;20,302,600,14;Attr:3;\n"
           "\t\t.bgAnimation:90040\n"
           "\t\t.ftAnimation:90041\n"
           "\t\t.ProgressRect:0,0,600,14\n"
           "\t\t.Direction:1\n"
           "\t\t.MaxValue:100\n"
           "\t\tLabel:90014;20,324,600,18;Attr:3;TxtColor:(200,210,235);\n"
           "\t\tImageProgress:90012;20,346,600,14;Attr:3;\n"
           "\t\t.bgAnimation:90040\n"
           "\t\t.ftAnimation:90041\n"
           "\t\t.ProgressRect:0,0,600,14\n"
           "\t\t.Direction:1\n"
           "\t\t.MaxValue:100\n"
           "\t\tAniButton:90008;20,420,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:Exit\n"
           "\t\tAniButton:90007;160,420,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:Web site\n"
           "\t\tAniButton:90002;360,420,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:Options\n"
           "\t\tAniButton:90001;500,420,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:Enter\n"
           "\t\tLabel:90015;20,458,120,16;Attr:3;TxtColor:(150,165,205);\n"
           "\tAnimation:90100;170,140,300,180;Attr:0;\n"
           "\t.bgAnimation:90050\n"
           // A check box starts its caption after the width of its checked picture, which is 0
           // until that picture has been drawn, so an unchecked box wrote its caption over itself.
           // Each caption is a label of its own beside the box; the box, 260 wide, comes after its
           // label, so it is on top and a click on the words still toggles it.
           "\t\tLabel:90103;214,170,236,18;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.Title:Delete packs after installing\n"
           "\t\tCheckBox:90101;190,170,260,18;Attr:3;\n"
           "\t\t.UncheckAnimation:90060\n"
           "\t\t.CheckedAnimation:90061\n"
           "\t\tLabel:90104;214,200,236,18;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.Title:Start the game when done\n"
           "\t\tCheckBox:90102;190,200,260,18;Attr:3;\n"
           "\t\t.UncheckAnimation:90060\n"
           "\t\t.CheckedAnimation:90061\n"
           "\t\tAniButton:90105;190,270,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:OK\n"
           "\t\tAniButton:90106;330,270,120,30;Attr:3;TxtColor:(255,255,255);\n"
           "\t\t.bgAnimation:90020\n"
           "\t\t.Title:Cancel\n";
}

bool VXBuildUpdateTool(const std::string& installFolder, const std::string& fontFolder, std::string* error,
                       const std::string& textFont) {
    std::string scratchError;
    if (!error)
        error = &scratchError;
    // Absolute, because the resource builder reads the pictures' names relative to the folder it
    // writes into: a relative folder would be counted twice.
    std::error_code ec;
    const fs::path tool = fs::absolute(fs::path(installFolder), ec) / "UpdateTool";
    const fs::path ui = tool / "resource" / "ui";
    const fs::path fonts = tool / "resource" / "font";
    const fs::path scratch = tool / ".pictures";
    fs::create_directories(ui, ec);
    fs::create_directories(fonts, ec);
    fs::create_directories(scratch, ec);
    if (!fs::is_directory(ui) || !fs::is_directory(fonts) || !fs::is_directory(scratch)) {
        *error = "cannot create the folders under " + tool.string();
        return false;
    }

    std::string description;
    for (const Picture& p : Pictures()) {
        std::vector<uint8_t> png;
        const fs::path file = scratch / (std::to_string(p.id) + ".png");
        // A UI animation frame holds its picture followed by 8 more bytes, which the player leaves
        // out when it decodes the picture.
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
    // The builder's objects live in a registry of their own, whatever the caller has installed,
    // seeded so every run writes the same identifiers.
    VXResourceObjectManager registry;
    registry.Init();
    registry.SeedIds(0x5A3D1E09u);
    bool built;
    {
        VXResourceRegistryScope scope(&registry);
        built = VXResBuild(description, tool.string(), error);
    }
    fs::remove_all(scratch, ec);
    if (!built)
        return false;

    if (!VXPageBuild(VXUpdateToolPageText(), VXPageForm::Enciphered, (ui / "00009.s02").string(), error))
        return false;

    // Fonts 1 and 2 draw the patch notes and the server names, which may be in any language, so
    // they are the client's text font, which covers CJK as well as Latin.
    const fs::path kFonts[4] = {textFont, textFont, fs::path(fontFolder) / "DejaVuSansMono.ttf",
                                fs::path(fontFolder) / "DejaVuSerif.ttf"};
    for (int i = 0; i < 4; ++i) {
        const fs::path& from = kFonts[i];
        const fs::path to = fonts / ("0000" + std::to_string(i + 1) + ".fnt");
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
            *error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}
