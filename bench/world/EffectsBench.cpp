// Effects against the blits they stand on: one frame of 60 effect players (64 x 64 frames,
// mixed layers, on stand-in performers) and 200 rain drops on a 1024 x 768 5-6-5 back buffer,
// against alpha blits of the same frames at the same places in a plain loop; and the speech
// bubble's SetText of 500 chat texts against wrapping the same texts alone.
#include "bench/common/BenchRatio.h"
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "platform/Clock.h"
#include "resources/TextLines.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxres/VXEffectFolder.h"
#include "world/VXEffectResourceManager.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXClientEffects.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/effects/VXEffectWeather.h"
#include "world/effects/VXOverheadEffects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Each benchmark builds its own Scene, which puts a fake clock, a display, a script host and an
// effect folder in place and takes them down again. The effect pair advances the same scene to 200
// drops; one then times whole frames, while the other takes the positions once and times bare
// blits. The bubble pair loads a system font into the scene and lays out one fixed set of texts.
// Fixed random seeds give both sides of a pair the same input, and a scene that could not be set
// up skips its benchmark.
constexpr int32_t kW = 1024, kH = 768;
constexpr uint32_t kZone = 900;
constexpr int kPlayers = 60;
constexpr int kTexts = 500;

// Turns each byte into one UTF-16 unit, which is right only for ASCII text such as the temporary
// paths used here.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class StandIn : public VXSimulationObject {
public:
    std::map<uint32_t, uint32_t> fields;
    VXResult GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) override {
        // The pointer handed out leads into the map itself, so a write through it changes the
        // property. Map nodes do not move, so it stays valid when other properties are added. A
        // property that was never set gives VX_E_NOT_FOUND and leaves the outputs untouched.
        auto found = fields.find(propertyId);
        if (found == fields.end())
            return VX_E_NOT_FOUND;
        *location = &found->second;
        if (wordsLeft)
            *wordsLeft = 1;
        return VX_OK;
    }
};

class Host : public VXScriptDataHost {
public:
    VXSimulationObjectManager objects;
    Host() { objects.Init(); }
    VXSimulationObjectManager* GetObjectManager() override { return &objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = 1;
        return VX_OK;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = kZone;
        return VX_OK;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
};

// One blit of the reference loop: a decoded frame with its mask at a place.
struct Blit {
    // Both surfaces are borrowed; the blit list never frees them.
    VXSurfaceHolder* picture;
    VXSurfaceHolder* mask;
    int32_t x, y;
};

struct Scene {
    // The clock comes first among the members, so it is in place before the others are built and
    // is destroyed after them. Time then moves only through Advance, whatever the speed of the
    // machine.
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display = std::make_unique<CGfxDisplay>(&context);
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    std::string folder;
    Host host;
    std::unique_ptr<VXSurfaceHolder> back;
    std::unique_ptr<VXEffectResourceManager> resources;
    std::unique_ptr<VXClientEffects> effects;
    VXFontManager fonts;
    bool ready = false;

    Scene() {
        display->OpenDisplay(0, &presenter, kW, kH, 0, 0, 0, 0);
        VXClientSetGfxContext(&context);
        registry.Init();
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        char pattern[] = "/tmp/vx-bench-effects-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        // Stored before the folder is filled, so the destructor also removes it when the build
        // fails. After an early return ready stays false and the unset pointers are simply empty.
        folder = pattern;
        std::string error;
        if (!VXBuildEffectFolder(folder, &error))
            return;
        VXSetScriptDataHost(&host);
        auto* zone = new StandIn;
        zone->SetId(kZone);
        // With the view origin at 0, 0 the zone adds no scroll offset to the performers'
        // positions.
        zone->fields[VX_PROP_VIEW_LEFT] = 0;
        zone->fields[VX_PROP_VIEW_TOP] = 0;
        host.objects.Add(zone);
        back = std::make_unique<VXSurfaceHolder>();
        back->CreateSurface(0, kW, kH);
        resources = std::make_unique<VXEffectResourceManager>();
        resources->Init();
        resources->SetBasePath(Widen(folder + "/").c_str());
        effects = std::make_unique<VXClientEffects>();
        effects->Init();
        effects->GetManager().SeedIds(5);
        effects->SetResources(resources.get());
        effects->SetBackBuffer(back.get());
        ready = true;
    }
    ~Scene() {
        // The effects hold raw pointers to the resources and the back buffer, so they must go
        // first. The global pointers are cleared here because the host, fonts and context they
        // refer to are members, destroyed only after this body ends.
        effects.reset();
        resources.reset();
        back.reset();
        VXSetScriptDataHost(nullptr);
        VXClientSetFontManager(nullptr);
        VXClientSetGfxContext(nullptr);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    void AddPerformers() {
        std::mt19937 rng(11);
        for (int i = 0; i < kPlayers; ++i) {
            auto* object = new StandIn;
            object->SetId(100 + i);
            // The ranges are 64 to 959 across and 64 to 703 down, so a 64 x 64 frame centred on
            // the point lies wholly inside the buffer. Each declarator is complete before the
            // next, so x takes its random number before y on every compiler.
            int32_t x = int32_t(rng() % (kW - 128)) + 64, y = int32_t(rng() % (kH - 128)) + 64;
            object->fields[VX_PROP_SHOWN] = 1;
            object->fields[VX_PROP_DRAW_X] = uint32_t(x);
            object->fields[VX_PROP_DRAW_Y] = uint32_t(y);
            // rng() % 17 - 8 gives -8 to 8, so the map position differs slightly from the drawn
            // one.
            object->fields[VX_PROP_MAP_X] = uint32_t(x + int32_t(rng() % 17) - 8);
            object->fields[VX_PROP_MAP_Y] = uint32_t(y + int32_t(rng() % 17) - 8);
            host.objects.Add(object);
            uint32_t id = 0;
            // The fourth argument runs through 1 to 6 and starts again, ten players for each
            // value.
            effects->CreateEffectPlayer(100 + i, 29, -1, 1 + i % 6, true, &id);
        }
    }
};

// The client's frame: the ground effects in draw order, then the rest (the rain).
void VisitFrame(VXClientEffects& effects, std::vector<VXDrawEntry>& order) {
    // Clearing keeps the capacity, so later frames reuse the same storage.
    order.clear();
    effects.AppendGroundEffects(&order);
    // A stable sort keeps entries with equal keys in the order they were appended, so the drawing
    // order does not vary between runs.
    std::stable_sort(order.begin(), order.end(),
                     [](const VXDrawEntry& a, const VXDrawEntry& b) { return a.key < b.key; });
    for (const VXDrawEntry& entry : order)
        effects.VisitGroundEffect(entry.entry);
    effects.DrawOtherEffects();
}

void BM_Effects60Rain200(benchmark::State& state) {
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no effect folder");
        return;
    }
    scene.AddPerformers();
    uint32_t rain = 0;
    scene.effects->StartRain(1, &rain);
    std::vector<VXDrawEntry> order;
    auto* weather = static_cast<VXEffectRain*>(scene.effects->Find(rain));
    // Grow the rain to its 200 drops first.
    while (weather->GetDrops().size() < 200) {
        // Steps of 100 ms reach the full rain in fewer frames than the 16 ms steps timed below.
        // The loop has no other exit than the drop count.
        scene.clock.Advance(100);
        VisitFrame(*scene.effects, order);
    }
    for (auto _ : state) {
        // 16 ms is about one frame at 60 frames a second, so animations and drops move on between
        // iterations as they would in play.
        scene.clock.Advance(16);
        VisitFrame(*scene.effects, order);
        benchmark::ClobberMemory();
    }
}

void BM_Effects60Rain200BlitLoop(benchmark::State& state) {
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no effect folder");
        return;
    }
    // The same seed and the same growth steps bring this scene to the state in which the other
    // benchmark starts timing.
    scene.AddPerformers();
    uint32_t rain = 0;
    scene.effects->StartRain(1, &rain);
    std::vector<VXDrawEntry> order;
    auto* weather = static_cast<VXEffectRain*>(scene.effects->Find(rain));
    while (weather->GetDrops().size() < 200) {
        scene.clock.Advance(100);
        VisitFrame(*scene.effects, order);
    }
    // The same frames at the same places: players at their layer points less the anchor, drops
    // mirrored, already decoded.
    std::vector<Blit> blits;
    VXFrameSurfaces ring;
    // One frame of effect 29 is fetched for all players, so the timed loop does no lookup or
    // decoding.
    scene.resources->GetFrameSurfaces(29, -1, 0, false, &ring);
    for (uint32_t id : scene.effects->GetIds()) {
        // The cast gives null for an effect that is not a player, such as the rain, which is
        // handled drop by drop below. The offset of 32 is half a frame: a layer point of 100, 80
        // puts the blit at 68, 48.
        auto* player = dynamic_cast<VXEffectPlayer*>(scene.effects->Find(id));
        int32_t x = 0, y = 0;
        if (player && player->GetLayerPoint(&x, &y) == VX_OK)
            blits.push_back({ring.picture, ring.mask, x - 32, y - 32});
    }
    for (const auto& drop : weather->GetDrops()) {
        VXFrameSurfaces frame;
        // A drop in state 0 uses effect 23 plus its kind, mirrored. In other states it uses 26 to
        // 28, unmirrored, by its frame number: frame 1 gives 27, and frame 5 is held at 28.
        if (drop.state == 0)
            scene.resources->GetFrameSurfaces(23 + drop.kind, -1, 0, true, &frame);
        else
            scene.resources->GetFrameSurfaces(26 + std::min(drop.frame, 2), -1, 0, false, &frame);
        // Drop positions count 1024 units to a pixel, so an x of 51200 is pixel 50 before wrapping
        // to the buffer's width.
        blits.push_back({frame.picture, frame.mask, VXEffectRain::Wrap(drop.x / 1024, kW),
                         VXEffectRain::Wrap(drop.y / 1024, kH)});
    }
    VXSurfaceHolder* target = scene.back.get();
    for (auto _ : state) {
        for (const Blit& b : blits) {
            if (!b.picture || !b.mask)
                continue;
            // The clip call takes these by pointer, so each blit starts from fresh copies and the
            // stored list stays the same for the next iteration.
            VXRect source{0, 0, b.picture->GetWidth(), b.picture->GetHeight()};
            int32_t x = b.x, y = b.y;
            VXSize size{source.right, source.bottom}, bounds{kW, kH};
            if (!ClipBlitRect(&size, &bounds, &source, &x, &y))
                continue;
            // Picture and mask share one source rectangle, so they stay aligned when an edge is
            // clipped.
            target->AlphaBlt(x, y, b.picture, &source, b.mask, &source, 0, nullptr);
        }
        // Makes the compiler treat the pixels as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
}

// 500 chat texts of 10 to 200 characters: words of 1 to 9 letters.
std::vector<std::u16string> ChatTexts() {
    std::mt19937 rng(3);
    std::vector<std::u16string> texts;
    for (int i = 0; i < kTexts; ++i) {
        // The remainder is 0 to 190, so lengths run from 10 to 200.
        size_t length = 10 + rng() % 191;
        std::u16string text;
        while (text.size() < length) {
            int word = 1 + int(rng() % 9);
            // The second test cuts the last word so the text ends at exactly the chosen length.
            // For length 10 and words of 4 and 7 letters, the result is 4 letters, a space and 5
            // letters.
            for (int c = 0; c < word && text.size() < length; ++c)
                text += char16_t(u'a' + rng() % 26);
            if (text.size() < length)
                text += u' ';
        }
        texts.push_back(text);
    }
    return texts;
}

bool LoadDejaVu(Scene& scene) {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        return false;
    std::filesystem::create_directories(scene.folder + "/resource/font");
    // The font goes where LoadFonts looks below the scene's folder, replacing a file of that name
    // if there is one.
    std::filesystem::copy_file(font, scene.folder + "/resource/font/00001.fnt",
                               std::filesystem::copy_options::overwrite_existing);
    // Exactly one font must load, and font 0 must have a usable height, before the manager is made
    // global.
    if (scene.fonts.LoadFonts(Widen(scene.folder).c_str()) != 1 || scene.fonts.GetHeight(0) <= 0)
        return false;
    VXClientSetFontManager(&scene.fonts);
    return true;
}

void BM_BubbleSetText(benchmark::State& state) {
    Scene scene;
    if (!scene.ready || !LoadDejaVu(scene)) {
        state.SkipWithError("no effect folder or DejaVu font");
        return;
    }
    auto texts = ChatTexts();
    VXHubbleBubbleBox bubble;
    // The set-up stays outside the timed loop, so only SetText is measured, on one bubble that is
    // reused for all texts.
    bubble.Setup(scene.resources.get());
    bubble.SetStyle(1, 1, 32, 8);
    bubble.SetParam(1, 0xFFFFFF);
    for (auto _ : state) {
        for (const auto& text : texts)
            bubble.SetText(text.c_str());
        benchmark::ClobberMemory();
    }
}

void BM_BubbleTextLines(benchmark::State& state) {
    Scene scene;
    if (!scene.ready || !LoadDejaVu(scene)) {
        state.SkipWithError("no effect folder or DejaVu font");
        return;
    }
    auto texts = ChatTexts();
    for (auto _ : state) {
        for (const auto& text : texts) {
            // Lines are built afresh for each text and wrapped at the bubble's own width, so both
            // benchmarks break the same texts at the same limit.
            TextLines lines;
            lines.Wrap(text.c_str(), 0, VXHubbleBubbleBox::kWrapWidth);
            benchmark::DoNotOptimize(lines.GetLineCount());
        }
    }
}

} // namespace

BENCHMARK(BM_Effects60Rain200);
BENCHMARK(BM_Effects60Rain200BlitLoop);
BENCHMARK(BM_BubbleSetText);
BENCHMARK(BM_BubbleTextLines);
VX_BENCH_RATIO("world.effects60_rain200.vs_blit_loop", "BM_Effects60Rain200", "BM_Effects60Rain200BlitLoop");
VX_BENCH_RATIO("world.bubble.layout.vs_textlines", "BM_BubbleSetText", "BM_BubbleTextLines");
