// Rich-text layout of a chat log against wrapping the same lines' plain text: 2000 lines, each
// with a coloured tag and a link, added to a box 400 wide with a maximum height of 1200, both
// measured with DejaVu Sans at 12 points.
#include "bench/common/BenchRatio.h"
#include "resources/TextLines.h"
#include "resources/VXTTFont.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXRichTextBox.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// An absolute path; where the font cannot be opened there, Fixture leaves ok false and both
// benchmarks skip with an error.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kLines = 2000;

// Answers measurements from one open font, whatever font number is asked for. Draw is empty
// because layout needs only sizes. The font is borrowed and must outlive this object.
class TTFonts : public VXUIFonts {
public:
    explicit TTFonts(VXTTFont* font) : font_(font) {}
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        int32_t w = 0;
        font_->SizeText(text, &w, nullptr);
        return w;
    }
    int32_t GetHeight(int32_t) override {
        int32_t h = 0;
        font_->GetHeight(&h);
        return h;
    }
    void Draw(VXSurfaceHolder*, int32_t, int32_t, const VXChar*, int32_t, uint32_t) override {}

private:
    VXTTFont* font_;
};

class BenchServices : public VXControlServices {
public:
    explicit BenchServices(VXUIFonts* fonts) : fonts_(fonts) {}
    VXUIFonts* GetFonts(VXUIObject*) override { return fonts_; }

private:
    VXUIFonts* fonts_;
};

// One char becomes one char16_t, which is right only for ASCII, as the chat lines and the font
// path are.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Both lists carry the same visible words. For i = 1 the plain line is "Player1: [Trade] selling
// Iron Sword cheap, whisper me soon", and the marked one has "[Trade]" and "Iron Sword" as the T
// values of its two tags. A change to one text must be made to the other, or the two sides stop
// laying out the same words.
struct ChatLog {
    std::vector<std::u16string> marked, plain;
    ChatLog() {
        for (int i = 0; i < kLines; ++i) {
            std::string who = "Player" + std::to_string(i % 97);
            // Every third line, from i = 0, takes the longer item name, so line widths vary.
            std::string item = i % 3 ? "Iron Sword" : "Potion of the Long Night";
            marked.push_back(Widen(who + ": <C=0x00ffff00,T=\"[Trade]\"> selling <S=55,O=" + std::to_string(i) +
                                   ",E=\"" + who + "\",U=1,T=\"" + item + "\"> cheap, whisper me soon"));
            plain.push_back(Widen(who + ": [Trade] selling " + item + " cheap, whisper me soon"));
        }
    }
};

struct Fixture {
    Fixture() {
        TTFontInit();
        std::u16string path = Widen(kFont);
        ok = font.Open(path.c_str(), 12) == TTF_OK;
    }
    ~Fixture() {
        // Closed by hand because the font member is destroyed only after this body, when the
        // library has already been shut down.
        font.Close();
        TTFontQuit();
    }
    VXTTFont font;
    bool ok = false;
    ChatLog log;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_RichTextChatLayout(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    TTFonts fonts(&f.font);
    BenchServices services(&fonts);
    // Declared after the services it refers to, so it is destroyed before them, and it stays in
    // force for all the passes.
    VXScopedControlServices scope(services);
    VXUIObject owner;
    size_t runs = 0;
    for (auto _ : state) {
        // A new box for each pass, so the lines of one pass do not pile onto the next; building
        // and destroying the box is timed too.
        VXRichTextBox box;
        box.owner = &owner;
        box.SetPosition(0, 0, 400);
        box.maxHeight = 1200;
        for (const std::u16string& line : f.log.marked)
            box.AddLine(line.c_str());
        benchmark::DoNotOptimize(box.lines.data());
        // Reset here so that the counter reports the last pass, not a sum over all of them.
        runs = 0;
        for (const VXRichTextLine& line : box.lines)
            runs += line.runs.size();
    }
    // Runs kept by the box at the end (the maximum height drops the oldest lines).
    state.counters["runs"] = static_cast<double>(runs);
    // Counts the lines added, 2000 a pass, including those the box has since dropped.
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_TextLinesWrap(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    TTFonts fonts(&f.font);
    // Measures through the same adapter and font as the box, so the cost of measuring text is
    // alike on both sides and the difference lies in the layout.
    auto measure = [&fonts](const VXChar* t) { return fonts.GetTextWidth(t, 0); };
    for (auto _ : state) {
        for (const std::u16string& line : f.log.plain) {
            TextLines lines;
            lines.Wrap(line.c_str(), 400, measure);
            benchmark::DoNotOptimize(lines.GetLineCount());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

} // namespace

BENCHMARK(BM_RichTextChatLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLinesWrap)->Unit(benchmark::kMillisecond);
VX_BENCH_RATIO("ui.richtext.layout.vs_textlines", "BM_RichTextChatLayout", "BM_TextLinesWrap");
