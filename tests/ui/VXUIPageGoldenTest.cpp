// Whole-page results kept as text under tests/ui/golden/: every field of every record, the loader's
// messages line by line and a digest of the binary form the page writes, for the pages under
// golden/inputs/ and a page of every key. The files were written by the earlier parser, so a
// faster parser has to read every page exactly as it did.
// VX_UPDATE_PAGE_GOLDENS=1 rewrites them (only when a change of behaviour is meant).
#include "core/EncTextFile.h"
#include "tests/ui/UIPageDump.h"
#include "ui/VXUIPageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef VX_UI_SAMPLE_PAGES
#include "tools/vxsample/VXSampleBuilder.h"
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"
#endif

namespace {

namespace fs = std::filesystem;

fs::path GoldenDir() { return fs::path(VX_SOURCE_DIR) / "tests" / "ui" / "golden"; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint64_t Digest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// One byte a character, as plain page files are read; lines split at LF as the container does.
std::string DumpText(const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    std::string out;
    VXUIPageParser parser;
    size_t start = 0, number = 0;
    while (start < wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string::npos)
            end = wide.size();
        else
            ++end; // the line keeps its line feed
        ++number;
        VXUIClearLastError();
        parser.Line(std::u16string_view(wide).substr(start, end - start));
        if (*VXUIGetLastError())
            out += "line " + std::to_string(number) + ": " + uidump::Narrow(VXUIGetLastError()) + "\n";
        start = end;
    }
    VXUIPageRecord* chain = parser.Release();
    out += uidump::Chain(chain);
    for (VXUIPageRecord* page = chain; page; page = page->next) {
        VXByteWriter bytes;
        VXResult r = VXUIWritePageRecord(*page, bytes);
        out += "binary " + std::to_string(r) + " " + std::to_string(bytes.Size()) + " " +
               std::to_string(Digest(bytes.Bytes())) + "\n";
    }
    for (VXUIPageRecord* page = chain; page; page = page->next)
        VXUIFreeMenuData(page);
    VXUIFreePageRecords(chain);
    return out;
}

fs::path Scratch() {
    fs::path dir = fs::path(VX_BINARY_DIR) / "ui_page_golden";
    fs::create_directories(dir);
    return dir;
}

// A binary page in its container, as a page file holds it.
std::u16string WriteBinaryPageFile(const std::string& name, const std::string& body) {
    VXByteWriter out;
    out.U32(kEncTextMagic);
    out.U32(0);
    out.U32(kEncTextKindPage);
    out.U32(0);
    out.Append(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    fs::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.Bytes().data()),
                                               std::streamsize(out.Size()));
    std::string narrow = path.string();
    return std::u16string(narrow.begin(), narrow.end());
}

std::string DumpBinary(const std::string& bytes) {
    VXByteReader in(bytes.data(), bytes.size());
    VXUIPageRecord* page = VXUIReadPageRecord(in);
    std::string chain = uidump::Chain(page);
    std::string out = chain;
    if (page) {
        VXByteWriter again;
        VXUIWritePageRecord(*page, again);
        out += "binary " + std::to_string(again.Size()) + " " + std::to_string(Digest(again.Bytes())) + "\n";
    }
    VXUIFreePageRecords(page);
    // Read from a page file the texts are taken where they stand in the file's bytes: the same page.
    VXUIPageRecord* fromFile = LoadDataFromFile(WriteBinaryPageFile("page.s02", bytes).c_str());
    EXPECT_EQ(uidump::Chain(fromFile), chain);
    VXUIFreePageRecords(fromFile);
    return out;
}

// Every property key on every control type, with values in each syntax, odd spellings and the
// lines the format leaves open; then menus.
std::string EveryKeyPage() {
    static const char* const kTypes[] = {
        "Editor",   "ImageProgress", "Label",        "Lable",      "Marquee",   "CheckBox",   "AniButton",
        "AniList",  "GridItem",      "RadioBox",     "Animation",  "SmallMap",  "HideObject", "ChatBulletin",
        "ZoneMap",  "TriggerBtn",    "QuestForm",    "SystemBulletin", "ChatEditor", "label", "Unknown",
    };
    static const char* const kProps[] = {
        "PageInitScript:UIEvent:1,2,3",  "PageShortCutScript:UIEvent:3,4", "PageMusic:7", "PageVolume:0x20",
        "PageMusicLoop:1;", "TxtFont:3", "EventOnClick:UIEvent:3,101,5,#2001,hello", "EventOnShiftClick:a b",
        "EventOnEnter: x ;y", "EventOnPenMoving:pm", "EventOnChanged:ch", "EventOnUsingItem:ui",
        "EventOnMovingItem:mi", "EventOnTrigger:tr", "EventOnHotLink:hl", "EKeyLeft:120", "EKeyRight:go right",
        "EKeyUp:0", "EKeyDown:-3", "maskAnimation:40001.s01", "SmallMapPositionOffset:3:4",
        "SmallMapPositionOffset:9", "HitTitle:A hint", "HitFromStringTable:77", "OnHitEvent:oh", "XDocking:300",
        "YDocking:2", "MousebgAnim:50001.s01", "autoCloseTime:9", "bgAnimation:30001.s01", "ftAnimation:30002",
        "Alignment:0x10002", "Title:Caption words", "EmbedHitText:abcdefgh", "CheckedAnimation:11.x",
        "UncheckAnimation:12", "GroupID:4", "ShowText:1", "Readonly:5", "Numericonly:0", "MultiLine:1",
        "Password:2", "AutoClearTime:70000", "AutoShift:3", "MaxLengthPerLine:12", "MaxSize:99", "MaxValue:500",
        "ProgressRect:1,2,30,40", "ZoneCode:5", "ZoneWidth:6", "ZoneHeight:7", "Direction:2",
        "SelectedAnimation:13.s01", "GridItemMode:2", "DisableDrag:1", "AttatchedItem:8", "GridBindType:3",
        "GridBindIndex:4", "rollType:1", "rollRate:-5", "TriggerType:0x1FF", "TriggerTime:70", "NeedRepeat:1",
        "SelectMask:21.s01", "SelectMaskOffset:22.s01", "SelectMaskUpDown:23", "pageUpAnimation:24",
        "pageUpULAnimation:25", "pageDownAnimation:26", "pageDownHLAnimation:27", "pageAnimationWidth:28.s01",
        "pageAnimationHeight:29", "pageCtrlLayout:300", "ColumnsInfo:40,CTText,ref|30,CTAnimation,5|20,CTInteger|x|",
        "ColumnsFont:1|2|3|4|5", "ColumnsReference:3|2|1|", "ColumnsCountRef:1,9|2,8|3,7|0,6",
        "ListSortInfo:2,3,desc", "ListSortInfo:4", "CommonColor:(1,2,3)", "SelectColor:4,5", "ShowColumn:7",
        "DynamicDataSource:12", "AniItemTextAlign:2", "DataBindType:2:9", "DataBindType:1:9", "AniItemHeight:18",
        "NoAutoTrigger:4", "DataBind:1:5:6", "DataBind:0:1:2:3", "DataBind:4:1:2", "DataBind:1:2",
        "DataBind:-1:2:3", "datAbind:2:7:8:9", "  title  :  spaced ; rest", "TITLE:upper", "NoSuchKey:1",
        "Title", "Title:", "EKeyLeft:", "ColumnsInfo:", "ColumnsFont:7",
    };
    std::string text = "// every key\nTxtFont:1\n.Title:before any page\nPage:3;320x240;\"Keys\";PageLayout:0x10005\n";
    text += ".Title:before any control\n.PageMusic:4\n";
    int id = 100;
    for (const char* type : kTypes) {
        text += "\t" + std::string(type) + ":" + std::to_string(id++) +
                ";10,20,100,30;TxtColor:(255, 0,0x10);Attr:0x103;Opacity:7;AutoResize:1;Other:5;NoColon;Last:9\n";
        for (const char* prop : kProps)
            text += "\t\t." + std::string(prop) + "\n";
        text += "\t\tLabel:" + std::to_string(id++) + ";1,1,1,1;\n\t\t.Title:child\n";
        text += "\t\t\tAnimation:" + std::to_string(id++) + ";2,2,2,2\n";
        // The numbers as the dumps hold them: the deep editor's first.
        int editor = id++;
        int animation = id++;
        text += "\t\t\tAnimation:" + std::to_string(animation) + ";2,2,2,2;\n\t\t\t\t\t\tEditor:" +
                std::to_string(editor) + ";3,3,3,3;\n";
        text += "Label:" + std::to_string(id++) + ";4,4,4,4;\n";
    }
    text += "   // indented comment\n/ not a comment:1\n\t\t\n";
    text += "Page:4;1024X768\nPage:4;1024X768;Second;PageLayout 9\n\tButton:1;2;3\n\tAniButton:5\n";
    text += "\tAniButton:6;1,2\n\tAniButton:7;1,2;\n";
    text += "MenuResource:0x20\n.Title:no item yet\nMenuItem:Separator;\nMenuItem:x\n.Title:Open;\n.MenuEvent:UIEvent:1,2\n";
    text += ".MenuItemID:44\n.MenuStatus:false\n\tMenuItem:y\n.MenuStatus:TRUE\nPage:9;800X600;ignored\n";
    text += "MenuResource:5\nMenuItem: separator \n.Title: t \nOther:1\n\tLabel:1;1,1,1,1;\n";
    return text;
}

struct Case {
    std::string name;
    std::string dump;
};

// Inputs kept beside their dumps (copies of the fuzz seeds of the time), so a new seed or another
// engineer's page changes no expected result here.
std::vector<Case> Cases() {
    fs::path inputs = GoldenDir() / "inputs";
    return {
        {"logon", DumpText(ReadFile(inputs / "logon.txt"))},
        {"all_types", DumpBinary(ReadFile(inputs / "all_types.bin"))},
        {"every_key", DumpText(EveryKeyPage())},
    };
}

TEST(VXUIPageGolden, EveryPageReadsAsBefore) {
    bool update = std::getenv("VX_UPDATE_PAGE_GOLDENS") != nullptr;
    for (const Case& c : Cases()) {
        fs::path file = GoldenDir() / (c.name + ".txt");
        if (update) {
            fs::create_directories(GoldenDir());
            std::ofstream(file, std::ios::binary) << c.dump;
            continue;
        }
        ASSERT_TRUE(fs::exists(file)) << file;
        std::string expected = ReadFile(file);
        if (expected == c.dump)
            continue;
        // The first differing line says more than two whole dumps.
        std::istringstream a(expected), b(c.dump);
        std::string la, lb;
        size_t line = 0;
        while (true) {
            ++line;
            bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
            if (!ga && !gb)
                break;
            if (la != lb || ga != gb) {
                ADD_FAILURE() << c.name << " line " << line << ": expected [" << (ga ? la : "<end>") << "] got ["
                              << (gb ? lb : "<end>") << "]";
                break;
            }
        }
    }
}

#ifdef VX_UI_SAMPLE_PAGES
// The installation's own pages (whatever they hold now): written in binary form and read back from
// memory and from a page file (texts in place), the three agree field by field and byte by byte.
TEST(VXUIPageGolden, SamplePagesReadTheSameFromEveryForm) {
    std::vector<std::string> texts;
    for (uint32_t page : {1u, 2u, 7u, 10u})
        texts.push_back(VXSamplePageText(page));
    texts.push_back(VXUpdateToolPageText());
    for (const std::string& text : texts) {
        VXUIPageRecord* parsed = VXUIParsePageText(std::u16string(text.begin(), text.end()));
        ASSERT_TRUE(parsed);
        VXByteWriter bytes;
        ASSERT_EQ(VXUIWritePageRecord(*parsed, bytes), VX_OK);
        std::string body(bytes.Bytes().begin(), bytes.Bytes().end());
        VXUIFreeMenuData(parsed);
        VXUIFreePageRecords(parsed);

        VXByteReader in(bytes.Bytes());
        VXUIPageRecord* fromMemory = VXUIReadPageRecord(in);
        VXUIPageRecord* fromFile = LoadDataFromFile(WriteBinaryPageFile("sample.s02", body).c_str());
        ASSERT_TRUE(fromMemory && fromFile);
        EXPECT_EQ(uidump::Chain(fromFile), uidump::Chain(fromMemory));
        VXByteWriter again;
        ASSERT_EQ(VXUIWritePageRecord(*fromFile, again), VX_OK);
        EXPECT_EQ(again.Bytes(), bytes.Bytes());
        VXUIFreePageRecords(fromMemory);
        VXUIFreePageRecords(fromFile);
    }
}
#endif

// A stored text whose terminator unit is not 0 still ends where its length says, read from a
// file (where texts are otherwise taken in place) as from memory.
TEST(VXUIPageGolden, TextsEndAtTheirLengthWhateverTheTerminator) {
    VXUIPageRecord page;
    auto* label = new TUILabel();
    label->Title = u"Caption";
    label->HitTitle = u"hint";
    page.controls = label;
    VXByteWriter bytes;
    ASSERT_EQ(VXUIWritePageRecord(page, bytes), VX_OK);
    VXUIFreeRecordTree(page.controls);
    page.controls = nullptr;
    std::string body(bytes.Bytes().begin(), bytes.Bytes().end());
    for (std::u16string_view text : {std::u16string_view(u"Caption"), std::u16string_view(u"hint")}) {
        std::string stored;
        for (char16_t c : text)
            stored += {char(c & 0xFF), char(c >> 8)};
        size_t at = body.find(stored);
        ASSERT_NE(at, std::string::npos);
        body[at + stored.size()] = 'X'; // the terminator
    }
    VXUIPageRecord* read = LoadDataFromFile(WriteBinaryPageFile("terminators.s02", body).c_str());
    ASSERT_TRUE(read);
    auto* back = static_cast<TUILabel*>(read->controls);
    EXPECT_EQ(back->Title, u"Caption");
    EXPECT_EQ(back->HitTitle, u"hint");
    EXPECT_EQ(std::u16string(back->Title.c_str()), u"Caption");
    VXUIFreePageRecords(read);
}

} // namespace
