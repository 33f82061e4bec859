// Page loading against reading the same file's bytes: a plain page of 2,000 controls (about
// 20,000 lines) through the text parser, and the same page in binary form.
#include "bench/common/BenchRatio.h"
#include "core/EncTextFile.h"
#include "ui/VXUIPageFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The pages live in a folder of this run, removed when the program ends.
struct BenchFolder {
    // Relative to the working directory, with the process id in the name so that two runs started
    // in the same place do not share files. The initializer runs before the constructor body, so
    // the path is complete when mkdir uses it.
    std::string path = "bench-ui-page-" + std::to_string(getpid());
    BenchFolder() { std::system(("mkdir -p '" + path + "'").c_str()); }
    ~BenchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The folder is made on the first call and lasts until static destruction at exit. PlainPath and
// BinaryPath therefore write into the same folder.
std::string Folder() {
    static BenchFolder folder;
    return folder.path;
}

// 100 panels of 19 controls each, every control with its property lines.
std::string PageText() {
    // The header and the init script are the only two lines outside the panels. Each control below
    // has one declaration and eight property lines, so the text has 2 + 100 * 20 * 9 = 18002
    // lines.
    std::string text = "Page:1;1024X768;\"Bench\";PageLayout:1\n.PageInitScript:SendEvt(1,100)\n";
    static const char* const kChild[] = {"Label", "AniButton", "Editor", "CheckBox", "GridItem"};
    int id = 1;
    for (int panel = 0; panel < 100; ++panel) {
        // One id for the panel and 19 for its children, all from one counter: the first panel
        // takes 1 to 20, the second 21 to 40, and the last child gets 2000.
        text += "\tAnimation:" + std::to_string(id++) + ";0,0,400,300;Attr:3;TxtColor:(255,255,255);\n";
        text += "\t.bgAnimation:20001.s01\n\t.XDocking:1\n\t.YDocking:1\n\t.HitTitle:Panel\n"
                "\t.EventOnClick:SendEvt(3,200,$1)\n\t.TxtFont:1\n\t.autoCloseTime:5\n\t.EmbedHitText:ab\n";
        for (int c = 0; c < 19; ++c) {
            // The types take turns, so a panel of 19 children has four of each of the first four
            // types and three GridItem.
            const char* type = kChild[c % 5];
            // The std::string has to come first: type is a plain pointer, and two character
            // pointers cannot be joined with +.
            text += std::string("\t\t") + type + ":" + std::to_string(id++) + ";10," + std::to_string(c * 14) +
                    ",120,12;Attr:3;TxtColor:(200,200,0);Opacity:0;\n";
            text += "\t\t.Title:Caption text\n\t\t.bgAnimation:20002.s01\n\t\t.EventOnClick:SendEvt(3,201,5,#7)\n"
                    "\t\t.HitTitle:A hint for the player\n\t\t.TxtFont:2\n\t\t.EKeyLeft:37\n"
                    "\t\t.EventOnChanged:SendEvt(1,2)\n\t\t.DataBind:0:4:12\n";
        }
    }
    return text;
}

const std::string& PlainPath() {
    // The lambda runs once, on the first call, and later calls return the stored path. The callers
    // ask for the path before their loops, so generating the page is not timed.
    static std::string path = [] {
        std::string p = Folder() + "/plain.s02";
        std::string text = PageText();
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

const std::string& BinaryPath() {
    static std::string path = [] {
        std::string p = Folder() + "/binary.s02";
        std::string text = PageText();
        // The binary page comes from parsing the same text, so both forms describe the same
        // controls. Copying char by char into char16_t is a correct widening here because the page
        // and the path are plain ASCII.
        VXUIPageRecord* page = VXUIParsePageText(std::u16string(text.begin(), text.end()));
        std::u16string wide(p.begin(), p.end());
        VXUISaveBinaryPage(*page, wide.c_str());
        VXUIFreePageRecords(page);
        return p;
    }();
    return path;
}

// One pass is a load and the release of what it loaded, so freeing is part of the measured time.
// The path is widened once, before the loop.
void Load(benchmark::State& state, const std::string& path) {
    std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        VXUIPageRecord* page = LoadDataFromFile(wide.c_str());
        if (!page)
            state.SkipWithError("page did not load");
        benchmark::DoNotOptimize(page);
        // Takes the page itself, so it has to run before the records are freed.
        VXUIFreeMenuData(page);
        VXUIFreePageRecords(page);
    }
}

// The reference: the file's bytes read into memory, nothing more.
void ReadBytes(benchmark::State& state, const std::string& path) {
    // Kept outside the loop: the first pass allocates, and later passes resize to the same length
    // and reuse the storage.
    std::vector<char> bytes;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        // The position is at the end after measuring the length; without going back, fread would
        // return nothing.
        std::fseek(f, 0, SEEK_SET);
        size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Where the text parse's time goes: the container's read and line split alone, every line
// handed to a sink that only counts it.
void BM_PageLinesOnly(benchmark::State& state) {
    // Made anew for each pass, so the count starts at zero and covers one reading of the file.
    struct Count : EncTextLineSink {
        size_t lines = 0;
        void Line(std::u16string_view) override { ++lines; }
    };
    std::u16string wide(PlainPath().begin(), PlainPath().end());
    for (auto _ : state) {
        Count sink;
        EncTextFile file;
        file.Read(wide.c_str(), nullptr, &sink);
        benchmark::DoNotOptimize(sink.lines);
    }
}

void BM_PageParse(benchmark::State& state) { Load(state, PlainPath()); }
void BM_PageParseReadBytes(benchmark::State& state) { ReadBytes(state, PlainPath()); }
void BM_PageBinary(benchmark::State& state) { Load(state, BinaryPath()); }
void BM_PageBinaryReadBytes(benchmark::State& state) { ReadBytes(state, BinaryPath()); }

} // namespace

BENCHMARK(BM_PageParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageParseReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBinaryReadBytes)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("ui.page.parse.vs_read", "BM_PageParse", "BM_PageParseReadBytes");
// Uses the same reference as the full parse, so the gap between the two ratios is the work done on
// the lines after they are split. The binary page has its own reference because its file has other
// bytes and another length.
VX_BENCH_RATIO("ui.page.lines_only.vs_read", "BM_PageLinesOnly", "BM_PageParseReadBytes");
VX_BENCH_RATIO("ui.page.binary.vs_read", "BM_PageBinary", "BM_PageBinaryReadBytes");
