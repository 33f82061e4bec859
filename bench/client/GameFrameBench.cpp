// One in-game frame of the sample world at 1024 x 768 5-6-5: the client's Update with the map's
// pieces, the 28 performers of the demo world plus 172 more added here, 20 effect players, rain
// and the game page; against the same pictures blitted in a plain loop (the visible parts of the
// pieces, each performer's frames at its place, the rings, the drops and the game page's own
// pictures), and against the 16.67 ms a frame may take at 60 frames a second. The set-up counts
// what one frame draws and stops the run when the reference would draw something else.
//
// The world comes from the demo world server (tests/client/sample_servers.py) by the road a
// player takes; once it is in, the server is paused so that nothing arrives while frames are timed.
#include "bench/common/BenchRatio.h"
#include "client/CMyApplication.h"
#include "client/VXObjectFactory.h"
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetConnection.h"
#include "gfx/CGfxInput.h"
#include "gfx/CGfxSurface.h"
#include "platform/AudioSink.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "resources/VXScaCtrl.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/support/ChildProcess.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXAniListControl.h"
#include "world/VXClientZone.h"
#include "world/VXEffectResourceManager.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimation.h"
#include "world/effects/VXClientEffects.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/effects/VXEffectWeather.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kAdded = 172, kEffectPlayers = 20, kRingAnimation = 29;
constexpr uint32_t kFrameMs = 16;

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SampleWorld {
public:
    SampleWorld() {
        ready_ = Setup();
        if (!ready_)
            std::fprintf(stderr, "game frame bench: %s\n", error_.c_str());
    }
    ~SampleWorld() {
        if (started_) {
            app_->ExitInstance();
            app_->CloseDisplay();
            app_->GetInput()->CloseInput();
            app_->DestroyMainWindow();
        }
        app_.reset();
        if (server_.Started()) {
            ::kill(-server_.Pid(), SIGCONT); // a stopped server cannot take its SIGTERM
            server_.Stop();
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool Ready() const { return ready_; }
    // Ring players still playing.
    uint32_t RingsAlive() {
        uint32_t alive = 0;
        for (uint32_t id : rings_) {
            VXEffectObject* e = client_->GetEffects().Find(id);
            alive += e && e->GetStatus() == VX_EFFECT_RUNNING ? 1 : 0;
        }
        return alive;
    }
    const std::string& Error() const { return error_; }
    VXSimulationClientManager& Client() { return *client_; }

    // One frame of the client, the clock moved on as the frame timer would.
    void Frame() {
        clock_.Advance(kFrameMs);
        client_->Update();
    }

private:
    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }
    // Window events to the window procedure, one frame step, and a moment for the servers' bytes.
    void Step() {
        platform::Event event;
        while (app_->GetWindow() && app_->GetWindow()->PollEvent(event))
            app_->WindowProc(event);
        app_->FrameStep();
        clock_.Advance(11);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool StepUntil(const std::function<bool()>& cond, int limitMs = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Step();
        }
        return true;
    }
    void ClickAt(int x, int y) {
        system_.PushPointer(platform::EventKind::PointerMove, x, y);
        system_.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
        system_.PushPointer(platform::EventKind::PointerUp, x, y);
        for (int i = 0; i < 3; ++i)
            Step();
    }
    bool Click(uint32_t id) {
        VXUIObject* control = client_->GetUIManager().FindControl(id);
        if (!control)
            return false;
        VXUIRect r{};
        control->GetScreenRect(&r);
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return true;
    }
    bool ClickRow(uint32_t id, int row) {
        auto* list = dynamic_cast<VXAniListControl*>(client_->GetUIManager().FindControl(id));
        if (!list)
            return false;
        VXUIRect r{};
        list->GetScreenRect(&r);
        const int32_t height = list->rowHeight > 0 ? list->rowHeight : VX_LIST_DEFAULT_ROW_HEIGHT;
        ClickAt(r.left + 40, r.top + height * row + height / 2);
        return true;
    }
    void Type(const char* text) {
        for (; *text; ++text)
            system_.PushChar(char16_t(*text));
        Step();
        Step();
    }
    int Rows(uint32_t id) {
        auto* list = dynamic_cast<VXAniListControl*>(client_->GetUIManager().FindControl(id));
        return list ? list->GetRowCount() : 0;
    }

    bool Setup() {
        char pattern[] = "/tmp/vx-bench-game-frame-XXXXXX";
        if (!mkdtemp(pattern))
            return Fail("no scratch folder");
        folder_ = std::string(pattern) + "/";
        const std::string ports = folder_ + "ports";
        // In a group of its own that dies with the bench, however the bench ends.
        vxtest::ChildOptions serverOptions;
        serverOptions.output = folder_ + "servers.log";
        if (!server_.Start("/usr/bin/env",
                           {"python3", std::string(VX_SOURCE_DIR) + "/tests/client/sample_servers.py", "--ports", ports,
                            "--seed", "7"},
                           serverOptions))
            return Fail("the sample servers could not be started");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        unsigned door = 0, world = 0;
        while (std::sscanf(Slurp(ports).c_str(), "%u %u", &door, &world) != 2) {
            if (!server_.Running() || std::chrono::steady_clock::now() > until)
                return Fail("the sample servers did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        VXSampleOptions options;
        options.folder = folder_;
        options.doorPort = uint16_t(door);
        options.worldPort = uint16_t(world);
        std::string error;
        if (!VXBuildSample(options, &error))
            return Fail(error);

        client_ = new VXSimulationClientManager;
        client_->GetConfig().SetBasePath(std::u16string(folder_.begin(), folder_.end()));
        client_->SetSoundSink(std::make_unique<platform::CaptureAudioSink>());
        client_->ReadConfig();
        static const int instance = 0;
        app_ = std::make_unique<CMyApplication>(VXClientApplicationConfig(&instance), client_);
        started_ = true;
        if (app_->CreateMainWindow() != 0 || app_->OpenDisplay() != 0 || app_->GetInput()->OpenInput() != 0 ||
            app_->InitInstance() != 0)
            return Fail("the client did not start");
        VXUIManager& ui = client_->GetUIManager();
        if (!StepUntil([&] { return ui.pageId == 1; }))
            return Fail("no logon page");

        // The road: demo / vexmoor, the second server, Brena.
        Click(kVXSampleAccountEditor);
        Type("demo");
        Click(kVXSamplePasswordEditor);
        Type("vexmoor");
        Click(kVXSampleLogonButton);
        if (!StepUntil([&] { return ui.pageId == kVXSampleServerPage && Rows(kVXSampleServerList) > 1; }))
            return Fail("no server list");
        ClickRow(kVXSampleServerList, 1);
        Click(kVXSampleConnectButton);
        if (!StepUntil([&] { return ui.pageId == kVXSampleCharacterPage && Rows(kVXSampleCharacterList) > 1; }))
            return Fail("no character list");
        ClickRow(kVXSampleCharacterList, 1);
        Click(kVXSampleEnterButton);
        VXSimulationObjectManager& objects = client_->GetObjectManager();
        if (!StepUntil([&] { return client_->IsInGame() && client_->GetLocalActor() && objects.GetCount() >= 30; }))
            return Fail("the world did not arrive");
        for (int i = 0; i < 60; ++i)
            Step();

        // Nothing more from the server while frames are timed; the link stays open and alive.
        ::kill(-server_.Pid(), SIGSTOP);
        client_->GetConnection()->SetTimeout(0x7FFFFFFF);

        // 172 more performers: copies of a monster around the actor, all in view.
        VXSimulationObject* model = nullptr;
        if (objects.Find(5001, &model) != VX_OK || !dynamic_cast<VXNPC*>(model))
            return Fail("monster 5001 is not there");
        int32_t ax = 0, ay = 0;
        client_->GetLocalActor()->GetMapPosition(&ax, &ay);
        VXClientZone* zone = client_->GetZone();
        int32_t left = 0, top = 0;
        zone->GetViewOrigin(&left, &top);
        uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (uint32_t i = 0; i < kAdded; ++i) {
            auto* npc = static_cast<VXNPC*>(VXCreateObjectByClassId(VX_CLASS_NPC));
            if (!npc)
                return Fail("no performer");
            npc->SetZone(zone);
            std::copy_n(static_cast<VXNPC*>(model)->Words(), VXNPC::kRecordWords, npc->Words());
            npc->Words()[VXInfo::kId] = 40001 + i;
            npc->SetId(40001 + i);
            npc->SetType(VX_OBJECT_NPC);
            npc->SetMapPosition(left + 40 + int32_t(next() % (kWidth - 80)), top + 80 + int32_t(next() % (kHeight - 120)));
            if (client_->AddWorldObject(npc) != VX_OK) {
                delete npc;
                return Fail("a performer was refused");
            }
            performers_.push_back(npc->GetId());
        }
        // Looping effect players on 20 of them (start -1: the ring has no variants) and rain over the view.
        for (uint32_t i = 0; i < kEffectPlayers; ++i) {
            uint32_t effect = 0;
            if (client_->CreateEffectPlayer(performers_[i * 7], kRingAnimation, -1, 1, 1, &effect) != VX_OK)
                return Fail("no ring player");
            rings_.push_back(effect);
        }
        client_->StartRain();
        // The frames are decoded and the rain has fallen before timing.
        for (int i = 0; i < 300; ++i)
            Frame();
        if (!client_->IsInGame())
            return Fail("the client left the world");
        if (RingsAlive() != kEffectPlayers)
            return Fail("the rings did not last to the timed frames");
        return true;
    }

    std::string folder_, error_;
    vxtest::ChildProcess server_;
    platform::FakeClock clock_{100000};
    platform::ScopedClock useClock_{clock_};
    platform::HeadlessWindowSystem system_{1280, 1024};
    platform::ScopedWindowSystem useSystem_{system_};
    VXSimulationClientManager* client_ = nullptr; // owned by the application
    std::unique_ptr<CMyApplication> app_;
    std::vector<uint32_t> performers_, rings_;
    bool started_ = false, ready_ = false;
};

SampleWorld& TheWorld() {
    static SampleWorld world;
    return world;
}

void BM_SampleFrame(benchmark::State& state) {
    SampleWorld& w = TheWorld();
    if (!w.Ready()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    for (auto _ : state) {
        w.Frame();
        benchmark::ClobberMemory();
    }
    if (w.RingsAlive() != kEffectPlayers)
        state.SkipWithError("the rings ended while frames were timed");
}

enum Kind { kPiece, kPerformer, kRing, kDrop, kPage, kKinds };
const char* const kKindNames[kKinds] = {"pieces", "performer_frames", "rings", "drops", "page_pictures"};

struct Blit {
    CGfxSurface* picture;
    CGfxSurface* mask; // null: a plain copy
    VXRect source;     // the part drawn
    VXRect dest;       // where it lands
    Kind kind;
    VXRect maskPart;   // the mask's part, when it differs from the picture's
};

CGfxSurface* SurfaceOf(VXSurfaceHolder* holder) { return holder ? holder->GetSurface() : nullptr; }

// The whole picture at (x, y), cut to the screen.
void AddClipped(std::vector<Blit>& blits, VXSurfaceHolder* picture, VXSurfaceHolder* mask, int32_t x, int32_t y,
                Kind kind) {
    if (!picture)
        return;
    VXRect source{0, 0, picture->GetWidth(), picture->GetHeight()};
    VXSize size{source.right, source.bottom}, bounds{kWidth, kHeight};
    if (!ClipBlitRect(&size, &bounds, &source, &x, &y))
        return;
    blits.push_back({SurfaceOf(picture), SurfaceOf(mask), source,
                     VXRect{x, y, x + source.Width(), y + source.Height()}, kind, source});
}

struct Pictures {
    std::vector<Blit> blits;
    int counted[kKinds] = {}; // what the reference draws, by kind
    int drawn[kKinds] = {};   // what one frame of the client drew into the back buffer, by kind
};

// The pictures the frame shows, where it shows them: the world's taken from the client as it
// stands after one frame, the game page's from what that frame drew. The frame's own blits are
// sorted by their pictures, so that both sides can be counted.
Pictures FramePictures(SampleWorld& w) {
    VXSimulationClientManager& client = w.Client();
    std::vector<CGfxBlitRecord> log;
    CGfxSurface* back = SurfaceOf(client.GetBackBuffer());
    back->SetBlitLog(&log);
    w.Frame();
    back->SetBlitLog(nullptr);

    Pictures out;
    std::vector<Blit>& blits = out.blits;
    VXClientZone* zone = client.GetZone();
    int32_t left = 0, top = 0;
    zone->GetViewOrigin(&left, &top);
    // The pieces under the view.
    for (int32_t row = top >> 8; row <= (top + kHeight - 1) >> 8; ++row)
        for (int32_t column = left >> 9; column <= (left + kWidth - 1) >> 9; ++column) {
            VXSurfaceHolder* piece = nullptr;
            if (zone->GetMap().GetStreamer().GetMapImage(uint32_t(column), uint32_t(row), &piece, 1) == VX_OK && piece)
                AddClipped(blits, piece, nullptr, column * 512 - left, row * 256 - top, kPiece);
        }
    // Every performer's frames at its place.
    VXIdHashMap& objects = client.GetObjectManager().GetMap();
    for (uint32_t b = 0; b < objects.GetBucketCount(); ++b) {
        const VXIdBucket* bucket = objects.GetBucket(b);
        for (uint32_t i = 0; bucket && i < bucket->values.GetCount(); ++i) {
            auto* p = dynamic_cast<VXPerformer*>(bucket->values.PointerAt<VXSimulationObject>(i));
            if (!p)
                continue;
            int32_t x = 0, y = 0;
            p->GetMapPosition(&x, &y);
            for (uint32_t c = 0; c < VXPerformer::kChannels; ++c) {
                VXSimulationAnimation* channel = p->GetChannel(c);
                VXSurfaceHolder* frame = nullptr;
                int32_t fx = 0, fy = 0;
                if (channel && channel->GetFrame(&frame, &fx, &fy) == VX_OK && frame)
                    AddClipped(blits, frame, channel->GetMaskSurface(), x - left - fx, y - top - fy, kPerformer);
            }
        }
    }
    // The rings and the drops.
    VXClientEffects& effects = client.GetEffects();
    VXEffectResourceManager* resources = client.GetEffectResourceManager();
    VXFrameSurfaces ring;
    resources->GetFrameSurfaces(kRingAnimation, -1, 0, false, &ring);
    for (uint32_t id : effects.GetIds()) {
        VXEffectObject* e = effects.Find(id);
        if (auto* player = dynamic_cast<VXEffectPlayer*>(e)) {
            int32_t x = 0, y = 0;
            if (player->GetLayerPoint(&x, &y) == VX_OK)
                AddClipped(blits, ring.picture, ring.mask, x - 32, y - 32, kRing);
        } else if (auto* rain = dynamic_cast<VXEffectRain*>(e)) {
            for (const auto& drop : rain->GetDrops()) {
                VXFrameSurfaces frame;
                if (drop.state == 0)
                    resources->GetFrameSurfaces(23 + drop.kind, -1, 0, true, &frame);
                else
                    resources->GetFrameSurfaces(26 + std::min(drop.frame, 2), -1, 0, false, &frame);
                AddClipped(blits, frame.picture, frame.mask, VXEffectRain::Wrap(drop.x / 1024, kWidth),
                           VXEffectRain::Wrap(drop.y / 1024, kHeight), kDrop);
            }
        }
    }
    for (const Blit& b : blits)
        ++out.counted[b.kind];

    // The frame's blits by picture: the world's pictures (performer frames may come through the
    // work surfaces, tinted, brightened or with a covered mask), and the rest, the game page's.
    std::set<const CGfxSurface*> pieces, frames, rings, drops;
    for (const Blit& b : blits)
        (b.kind == kPiece ? pieces : b.kind == kPerformer ? frames : b.kind == kRing ? rings : drops).insert(b.picture);
    for (int i = 0; i < 3; ++i)
        frames.insert(SurfaceOf(client.GetWorkSurface(i)));
    for (uint32_t f = 0; f < 8; ++f) {
        VXFrameSurfaces more;
        if (resources->GetFrameSurfaces(kRingAnimation, -1, f, false, &more) == VX_OK)
            rings.insert(SurfaceOf(more.picture));
    }
    for (const CGfxBlitRecord& r : log) {
        Kind kind = pieces.count(r.source) && !r.alpha ? kPiece
                    : frames.count(r.source) && r.alpha ? kPerformer
                    : rings.count(r.source)             ? kRing
                    : drops.count(r.source)             ? kDrop
                                                        : kPage;
        ++out.drawn[kind];
        if (kind == kPage) {
            blits.push_back({r.source, r.alpha, r.sourceRect, r.destRect, kPage, r.alphaRect});
            ++out.counted[kPage];
        }
    }
    return out;
}

void BM_SamplePicturesBlitted(benchmark::State& state) {
    SampleWorld& w = TheWorld();
    if (!w.Ready()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    const Pictures pictures = FramePictures(w);
    // Both sides must draw the same pictures, or the ratio says nothing.
    for (int k = 0; k < kKinds; ++k) {
        const int a = pictures.counted[k], b = pictures.drawn[k];
        if (std::abs(a - b) > 2 + std::max(a, b) / 20) {
            std::fprintf(stderr, "game frame bench: the reference draws %d %s, the frame drew %d\n", a, kKindNames[k], b);
            std::abort();
        }
    }
    CGfxSurface* target = SurfaceOf(w.Client().GetBackBuffer());
    for (auto _ : state) {
        for (const Blit& b : pictures.blits) {
            if (b.mask)
                target->AlphaBltFast(b.dest.left, b.dest.top, b.picture, &b.source, b.mask, &b.maskPart, 0, nullptr);
            else if (b.dest.Width() == b.source.Width() && b.dest.Height() == b.source.Height())
                target->BltFast(b.dest.left, b.dest.top, b.picture, &b.source, 0, nullptr);
            else
                target->Blt(&b.dest, b.picture, &b.source, 0, nullptr);
        }
        benchmark::ClobberMemory();
    }
    for (int k = 0; k < kKinds; ++k) {
        state.counters[kKindNames[k]] = pictures.counted[k];
        state.counters[std::string(kKindNames[k]) + "_drawn"] = pictures.drawn[k];
    }
}

// The budget of a frame at 60 frames a second, as a benchmark of that length.
void BM_FrameBudget(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(1.0 / 60.0);
}

} // namespace

BENCHMARK(BM_SampleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplePicturesBlitted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBudget)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

VX_BENCH_RATIO("client.frame.sample.vs_blits", "BM_SampleFrame", "BM_SamplePicturesBlitted");
VX_BENCH_RATIO("client.frame.sample.vs_budget", "BM_SampleFrame", "BM_FrameBudget/iterations:10/manual_time");
