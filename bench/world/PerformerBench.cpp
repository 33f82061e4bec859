// A frame of 200 performers walking open ground: `Step` and `Update` of each (generated 48 x 64
// frames onto a 1024 x 768 5-6-5 back buffer), against alpha blits of the same frames at the
// same places in a plain loop.
#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "platform/Clock.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPerformers = 200;
constexpr int32_t kViewWidth = 1024, kViewHeight = 768;
constexpr uint32_t kFrameMs = 16;

// Members are built in the order they are declared and destroyed in reverse, so `clock` must stay
// above `clockScope`, which refers to it. `performers` holds plain pointers that are never deleted
// through this vector; their release is left to `objects.DeleteAll()` in the destructor.
struct Fixture {
    std::filesystem::path folder;
    platform::FakeClock clock{1000};
    platform::ScopedClock clockScope{clock};
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display;
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXSimulationAnimationResourceManager animations;
    VXSimulationObjectManager objects;
    std::unique_ptr<VXSurfaceHolder> back;
    std::unique_ptr<VXClientZone> zone;
    std::vector<VXNPC*> performers;

    Fixture() {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X's in
        // place with the name it chose.
        char pattern[] = "/tmp/vx-bench-performers-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        display = std::make_unique<CGfxDisplay>(&context);
        if (display->OpenDisplay(0, &presenter, kViewWidth, kViewHeight, 0, 0, 0, 0) != 0) Fail("display");
        VXClientSetGfxContext(&context);
        registry.Init();
        scope = std::make_unique<VXResourceRegistryScope>(&registry);

        // Open ground of 128 x 128 cells (2048 x 1024 pixels) and one walking set.
        std::string error;
        VXMapDescription map;
        if (!VXParseMapDescription("map 5\nsize 128 128\nzonemap 64 64\n", &map, &error) ||
            !VXBuildMap(map, folder.string(), &error))
            Fail(error.c_str());
        // The set carries action 2, which each performer is given below, and its number 100 is the
        // value written through property 1042. Four pictures of 100 ms make a loop of 400 ms. The
        // 30 warm-up frames of 16 ms cover 480 ms, so the warm-up lasts longer than one loop.
        if (!VXResBuild("aniset resource/ani 100 48 64 c04020 frames=4 ms=100 actions=0,2\n", folder.string(), &error))
            Fail(error.c_str());
        const std::u16string base = platform::FromUtf8(folder.string() + "/");
        animations.Init();
        animations.SetBasePath(base.c_str());
        objects.Init();

        back = std::make_unique<VXSurfaceHolder>();
        if (back->CreateSurface(0, kViewWidth, kViewHeight) != 0) Fail("back buffer");
        zone = std::make_unique<VXClientZone>();
        zone->Init();
        zone->SetBasePath(base.c_str());
        // This has to be the number in the map description above, since the zone opens its map
        // from the folder that was just built.
        zone->SetMapId(5);
        zone->SetObjectManager(&objects);
        zone->SetBackBuffer(back.get());
        zone->SetViewSize(kViewWidth, kViewHeight);
        if (zone->OpenMap() != VX_OK || zone->PrepareBuffers() != VX_OK) Fail("zone");
        zone->SetViewOrigin(0, 0);

        uint32_t state = 12345;
        // A linear congruential generator on wrapping 32-bit arithmetic, with a fixed seed so that
        // runs draw the same sequence. The low 8 bits are dropped because with a power-of-two
        // modulus they repeat after short periods, and `next() % 8` would show it.
        auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
        for (uint32_t i = 0; i < kPerformers; ++i) {
            auto* p = new VXNPC;
            p->Init();
            p->SetId(1000 + i);
            p->SetType(VX_OBJECT_NPC);
            p->SetZone(zone.get());
            p->SetAnimationManager(&animations);
            uint32_t* word = nullptr;
            uint32_t left = 0;
            p->GetFieldOffset(1042, &word, &left);
            *word = 100;
            // x falls in 64 to 959 and y in 96 to 703. Both ranges lie inside the band that
            // `Frame` tests, so no walker starts out already turning.
            p->SetMapPosition(int32_t(64 + next() % (kViewWidth - 128)), int32_t(96 + next() % (kViewHeight - 160)));
            p->SetSpeed(75);
            p->SetKeyWalking(true);
            p->SetAction(2);
            p->SetDirection(int32_t(next() % 8));
            objects.Add(p);
            zone->AddNpcId(p->GetId());
            performers.push_back(p);
        }
        // The frames are decoded once before timing, as in play.
        for (int i = 0; i < 30; ++i) Frame();
    }
    // The zone goes first because it was handed pointers to both `objects` and the back buffer.
    // The back buffer's surface goes while the graphics context is still set, and the folder is
    // removed once the zone that read from it is gone.
    ~Fixture() {
        zone.reset();
        objects.DeleteAll();
        back.reset();
        VXClientSetGfxContext(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Stops the whole process, since timing a half-built scene would give a figure for some other
    // work. Being `[[noreturn]]`, it can end a branch without a return after it.
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "performer bench fixture: %s\n", what);
        std::abort();
    }

    // One frame of the performers; a walker near the view's edge turns back, so all stay drawn.
    void Frame() {
        // Time moves by a fixed step and not by the wall clock, so a frame asks for the same
        // amount of walking on a fast or a slow machine.
        clock.Advance(kFrameMs);
        for (VXNPC* p : performers) {
            int32_t x = 0, y = 0, d = 0;
            p->GetMapPosition(&x, &y);
            p->GetDirection(&d);
            // Flipping the lowest bit swaps directions in pairs, 0 with 1 and 6 with 7, so the
            // result stays within 0 to 7.
            if (x < 48 || x > kViewWidth - 48 || y < 80 || y > kViewHeight - 16) p->SetDirection(d ^ 1);
            p->Step();
        }
        // A second pass, so every performer has stepped before the first one is updated.
        for (VXNPC* p : performers) p->Update();
    }
};

// Built on the first call and shared by both benchmarks. Each calls it ahead of its timed loop, so
// the building and the warm-up are not measured.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_Performers(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.Frame();
        benchmark::ClobberMemory();
    }
}

// Takes one snapshot of frame, mask and place for each performer before timing starts, then
// repeats those blits onto the fixture's own back buffer. Nothing steps the performers inside the
// loop, so the surface pointers taken here are used with the animations standing still.
void BM_BlitLoop(benchmark::State& state) {
    Fixture& f = TheFixture();
    struct Blit {
        VXSurfaceHolder* frame;
        VXSurfaceHolder* mask;
        int32_t x, y;
    };
    std::vector<Blit> blits;
    for (VXNPC* p : f.performers) {
        VXSimulationAnimation* channel = p->GetChannel(0);
        VXSurfaceHolder* frame = nullptr;
        int32_t ax = 0, ay = 0, x = 0, y = 0;
        channel->GetFrame(&frame, &ax, &ay);
        p->GetMapPosition(&x, &y);
        // One missing frame ends the run with an error; skipping that performer would compare 200
        // performers with fewer blits.
        if (!frame || !channel->GetMaskSurface()) {
            state.SkipWithError("a performer has no frame");
            return;
        }
        // The frame's offset is taken off the map position to get its top left corner. Map
        // positions serve directly as buffer positions because the view origin was set to (0, 0).
        blits.push_back({frame, channel->GetMaskSurface(), x - ax, y - ay});
    }
    for (auto _ : state) {
        for (const Blit& b : blits) f.back->AlphaBlt(b.x, b.y, b.frame, nullptr, b.mask, nullptr, 0, nullptr);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Performers);
BENCHMARK(BM_BlitLoop);
// The benchmarks are named by string, so renaming a function above means changing its name here as
// well.
VX_BENCH_RATIO("world.performers200.vs_blit_loop", "BM_Performers", "BM_BlitLoop");
