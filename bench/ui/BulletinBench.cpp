// The system bulletin's draw against drawing its lines whole: three messages of 120 characters
// in a bulletin 600 wide on DejaVu Sans (two lines each, one message with a coloured word), each
// frame drawn by the bulletin's Draw against one VXFontManager::Draw per laid-out line. The
// bulletin draws the cells of a line that share font and colour as one text, so the difference is
// its walk over the cells and the extra texts a coloured word makes. 1024 x 768, 5-6-5.
#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "resources/VXTTFont.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXSystemBulletin.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kW = 1024, kH = 768;
constexpr uint32_t kColour = 0xFFFFFF;

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class BenchServices : public VXControlServices {
public:
    explicit BenchServices(VXFontManager* fonts) : adapter_(fonts) {}
    VXUIFonts* GetFonts(VXUIObject*) override { return &adapter_; }
    uint32_t TickCount() override { return 1000; }

private:
    VXUIFontManagerFonts adapter_;
};

// One line as the reference draws it.
struct Line {
    int32_t x, y;
    std::u16string text;
};

struct Scene {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display = std::make_unique<CGfxDisplay>(&context);
    std::unique_ptr<VXSurfaceHolder> frame;
    std::filesystem::path root;
    VXFontManager fonts;
    std::unique_ptr<BenchServices> services;
    std::unique_ptr<VXScopedControlServices> scope;
    VXSystemBulletin bulletin;
    std::vector<Line> lines;
    bool ok = false;

    Scene() {
        display->OpenDisplay(0, &presenter, kW, kH, 0, 0, 0, 0);
        frame = std::make_unique<VXSurfaceHolder>(&context);
        frame->CreateSurface(0, kW, kH);
        root = std::filesystem::temp_directory_path() / ("vx_bench_bulletin_" + std::to_string(getpid()));
        std::error_code error;
        std::filesystem::create_directories(root / "resource" / "font", error);
        std::filesystem::copy_file(kFont, root / "resource" / "font" / "00001.fnt",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error || fonts.LoadFonts(Widen(root.string()).c_str()) != 1 || !fonts.GetFont(0))
            return;
        services = std::make_unique<BenchServices>(&fonts);
        scope = std::make_unique<VXScopedControlServices>(*services);
        bulletin.Init();
        bulletin.autoResize = 0;
        bulletin.surface = frame.get();
        bulletin.textColour = kColour;
        bulletin.SetRect({200, 100, 800, 400});
        const std::string words = "the north gate opens at dawn and the market square fills with traders from the "
                                  "eastern roads before noon";
        std::string first = words.substr(0, 120);
        std::string second = "Server notice: " + words.substr(0, 105);
        std::string third = "Event <C=0x00ffc000,T=\"Harvest\"> begins: " + words.substr(0, 120 - 34);
        bulletin.AddMessage(Widen(first).c_str());
        bulletin.AddMessage(Widen(second).c_str());
        bulletin.AddMessage(Widen(third).c_str());
        // The reference draws each laid-out line whole, at its first cell.
        for (uint32_t m = 0; m < bulletin.GetMessageCount(); ++m) {
            const VXBulletinMessage* message = bulletin.GetMessage(m);
            for (const VXBulletinCell& cell : message->cells) {
                if (lines.empty() || lines.back().y != bulletin.top + cell.y)
                    lines.push_back({bulletin.left + cell.x, bulletin.top + cell.y, {}});
                lines.back().text.push_back(cell.character);
            }
        }
        ok = lines.size() == 6;
    }
    ~Scene() {
        scope.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

Scene& Shared() {
    static Scene scene;
    return scene;
}

void BM_BulletinDraw(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    for (auto _ : state)
        s.bulletin.Draw();
}

void BM_DrawLines(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    for (auto _ : state)
        for (const Line& line : s.lines)
            s.fonts.Draw(s.frame.get(), line.x, line.y, line.text.c_str(), 0, kColour, TTF_STYLE_KEEP);
}

} // namespace

BENCHMARK(BM_BulletinDraw);
BENCHMARK(BM_DrawLines);
VX_BENCH_RATIO("ui.bulletin.draw.vs_lines", "BM_BulletinDraw", "BM_DrawLines");
