// A frame of an animated list bound to 1000 rows, after its rebuild, against drawing the same
// visible cells as plain texts: the list's own cost per frame is its walk of the shown page,
// the header and the selection, so hidden rows must cost nothing. 640 x 480, 5-6-5; both sides
// draw text with the same small bitmap-like font.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXControlServices.h"

namespace {

constexpr int kW = 640, kH = 480, kRows = 1000;

// Six pixels a character; each character fills a 5 x 8 block.
class BlockFonts : public VXUIFonts {
public:
    int32_t GetTextWidth(const VXChar* text, int32_t) override {
        int32_t w = 0;
        for (; *text; ++text)
            w += 6;
        return w;
    }
    int32_t GetHeight(int32_t) override { return 12; }
    void Draw(VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text, int32_t, uint32_t colour) override {
        for (; *text; ++text, x += 6) {
            VXRect r{x, y + 2, x + 5, y + 10};
            target->FillRect(&r, colour, 0, 0);
        }
    }
};

class BenchServices : public VXControlServices {
public:
    VXUIFonts* GetFonts(VXUIObject*) override { return &fonts; }
    BlockFonts fonts;
};

class TableHost : public VXUINullHost {
public:
    VXParamTable* GetParamTable(uint32_t) override { return &table; }
    VXParamTable table;
};

struct Scene {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display = std::make_unique<CGfxDisplay>(&context);
    std::unique_ptr<VXSurfaceHolder> frame;
    BenchServices services;
    TableHost host;
    VXAniListControl list;

    Scene() {
        display->OpenDisplay(0, &presenter, kW, kH, 0, 0, 0, 0);
        VXClientSetGfxContext(&context);
        frame = std::make_unique<VXSurfaceHolder>(&context);
        frame->CreateSurface(0, kW, kH);
        VXScopedControlServices s(services);
        VXUIScopedHost h(host);
        host.table.Allocate(kRows, 4);
        for (uint32_t r = 0; r < kRows; ++r) {
            host.table.Cell(r, 0)->SetInteger(int32_t(r));
            host.table.Cell(r, 1)->SetString((u"Player " + std::u16string(1, char16_t(u'A' + r % 26))).c_str());
            host.table.Cell(r, 2)->SetInteger(int32_t(r % 90));
            host.table.Cell(r, 3)->SetString(u"Guild of the long name");
        }
        host.table.valid = 1;
        list.surface = frame.get();
        list.rowHeight = 20;
        list.SetRect({20, 20, 419, 423}); // (403 - 4) / 20 = 19 rows a page
        VXUIColumnInfo columns[] = {{0, 120, 0, 1, 0, 0, u"Name"}, {0, 40, 0, 2, 0, 0, u"Lv"},
                                    {0, 200, 0, 3, 0, 0, u"Guild"}};
        for (const VXUIColumnInfo& c : columns)
            list.AddColumn(&c);
        list.Draw(); // the rebuild, once
    }
    ~Scene() { VXClientSetGfxContext(nullptr); }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ListFrame(benchmark::State& state) {
    Scene& s = TheScene();
    VXScopedControlServices services(s.services);
    VXUIScopedHost host(s.host);
    for (auto _ : state)
        s.list.Draw();
    if (s.list.GetRebuildCount() != 1)
        state.SkipWithError("the list rebuilt during the frames");
}

void BM_VisibleLabels(benchmark::State& state) {
    Scene& s = TheScene();
    // The shown cells' texts and places, taken once.
    struct Label {
        std::u16string text;
        int32_t x, y;
        uint32_t colour;
    };
    std::vector<Label> labels;
    int32_t rpp = s.list.RowsPerPage();
    for (int32_t r = 0; r < rpp && r < s.list.GetRowCount(); ++r)
        for (const auto& cell : s.list.GetRow(r).cells)
            labels.push_back({cell.control->GetText(), cell.control->left, cell.control->top, cell.control->textColour});
    for (auto _ : state)
        for (const Label& l : labels)
            VXDrawShadowText(&s.services.fonts, s.frame.get(), l.x, l.y, l.text.c_str(), 0, l.colour);
}

} // namespace

BENCHMARK(BM_ListFrame);
BENCHMARK(BM_VisibleLabels);
VX_BENCH_RATIO("ui.list.draw1000.vs_labels", "BM_ListFrame", "BM_VisibleLabels");
