// One UI frame against its blits: Update of a page of 200 visible controls three levels deep,
// each blitting a 64x48 picture, against the same 200 blits in a plain loop. The difference is
// the manager's walk: identifier lookups, visibility, the watcher and timers. 1024 x 768, 5-6-5.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIManager.h"

namespace {

constexpr int kW = 1024, kH = 768, kPicW = 64, kPicH = 48;
constexpr int kWindows = 8, kGroups = 4, kLeaves = 5; // 8 + 32 + 160 = 200 controls

// A control that draws one picture at its rectangle, as an animation control draws its frame.
class BlitControl : public VXUIObject {
public:
    explicit BlitControl(VXSurfaceHolder* picture) : picture_(picture) {}
    VXResult Draw() override {
        surface->BltFast(left, top, picture_, nullptr, 0, nullptr);
        return VX_OK;
    }

private:
    VXSurfaceHolder* picture_;
};

struct Scene {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display = std::make_unique<CGfxDisplay>(&context);
    std::unique_ptr<VXSurfaceHolder> frame, picture;
    VXUIManager ui;
    std::vector<std::unique_ptr<VXUIObject>> objects;
    std::vector<std::pair<int32_t, int32_t>> places;

    Scene() {
        display->OpenDisplay(0, &presenter, kW, kH, 0, 0, 0, 0);
        frame = std::make_unique<VXSurfaceHolder>(&context);
        picture = std::make_unique<VXSurfaceHolder>(&context);
        frame->CreateSurface(0, kW, kH);
        picture->CreateSurface(0, kPicW, kPicH);
        std::mt19937 rng(7);
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x)
                picture->SetPixel(x, y, rng() & 0xFFFFFF);
        ui.Init();
        ui.surface = frame.get();

        auto add = [&](VXUIObject* parent, uint32_t id) {
            auto control = std::make_unique<BlitControl>(picture.get());
            control->Init();
            int32_t x = static_cast<int32_t>(rng() % (kW - kPicW)), y = static_cast<int32_t>(rng() % (kH - kPicH));
            control->SetRect({x, y, x + kPicW - 1, y + kPicH - 1});
            control->surface = frame.get();
            control->objectMap = ui.objectMap.get();
            control->manager = &ui;
            control->id = id;
            ui.objectMap->Insert(control.get(), id);
            parent->AddChild(control.get());
            control->parentId = parent->id;
            places.push_back({x, y});
            objects.push_back(std::move(control));
            return objects.back().get();
        };
        auto root = std::make_unique<VXUIObject>();
        root->Init();
        root->objectMap = ui.objectMap.get();
        ui.objectMap->Insert(root.get(), 0);
        ui.rootId = root->id;
        VXUIObject* top = root.get();
        objects.push_back(std::move(root));
        // Page identifiers as pages number them: spread over thousands, so buckets share.
        uint32_t id = 30000;
        for (int w = 0; w < kWindows; ++w) {
            VXUIObject* window = add(top, id += 7);
            for (int g = 0; g < kGroups; ++g) {
                VXUIObject* group = add(window, id += 7);
                for (int l = 0; l < kLeaves; ++l)
                    add(group, id += 7);
            }
        }
    }
    ~Scene() {
        ui.objectMap->Clear();
        objects.clear();
        frame.reset();
        picture.reset();
        display.reset();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_UIFrame200(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        s.ui.Update();
        benchmark::ClobberMemory();
    }
}

void BM_Blits200(benchmark::State& state) {
    Scene& s = TheScene();
    // The order the page draws them in: window, its groups, each group's leaves.
    for (auto _ : state) {
        for (const auto& [x, y] : s.places)
            s.frame->BltFast(x, y, s.picture.get(), nullptr, 0, nullptr);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_UIFrame200);
BENCHMARK(BM_Blits200);

VX_BENCH_RATIO("ui.frame200.vs_blits", "BM_UIFrame200", "BM_Blits200");
