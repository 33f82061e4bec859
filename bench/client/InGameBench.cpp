// One in-game frame of the client: Update on the default map with 200 performers walking in view
// and a selection marker on 20 of them, against the same pictures blitted in a plain loop (the
// view's map once, then each performer's current frame through its mask) on the same thread.
#include "bench/common/BenchRatio.h"
#include "client/CMyApplication.h"
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "gfx/CGfxInput.h"
#include "platform/AudioSink.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"
#include "resources/VXSurfaceHolder.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "tools/vxres/VXEffectFolder.h"
#include "tools/vxres/VXResBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times whole client frames in a crowded zone against the bare picture copies. InGameClient starts
// the application in a headless window on a fake clock, writes map, effects and animations into a
// scratch folder, and fills the zone by handing messages straight to OnMessage. Its Frame serves
// both the warm-up and the timed loop of BM_InGameUpdate. BM_InGameBlits runs no frames of its
// own: it takes the back buffer and the performers as the last frame left them, so it relies on
// the warm-up in the constructor.
constexpr uint32_t kActorId = 0x1000, kFirstNpc = 0x2000, kNpcs = 200, kMarked = 20;
constexpr uint32_t kFrameMs = 16;

class InGameClient {
public:
    InGameClient() {
        folder_ = (std::filesystem::temp_directory_path() / "vx_bench_ingame").string() + "/";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        client_ = new VXSimulationClientManager;
        client_->GetConfig().SetBasePath(std::u16string(folder_.begin(), folder_.end()));
        client_->SetSoundSink(std::make_unique<platform::CaptureAudioSink>());
        static const int instance = 0;
        app_ = std::make_unique<CMyApplication>(VXClientApplicationConfig(&instance), client_);
        if (app_->CreateMainWindow() != 0 || app_->OpenDisplay() != 0 || app_->GetInput()->OpenInput() != 0 ||
            app_->InitInstance() != 0)
            Fail("the client did not start");
        started_ = true;
        app_->FrameStep();
        // The installation is written with the client's registry in force.
        std::string error;
        VXMapDescription map;
        if (!VXParseMapDescription(VXDefaultMapDescription(), &map, &error) || !VXBuildMap(map, folder_, &error) ||
            !VXBuildEffectFolder(folder_, &error) ||
            !VXResBuild("aniset resource/ani 7 32 48 c04040 frames=4 actions=0,2\n", folder_, &error))
            Fail(error.c_str());

        VXSimulationClientManager& c = *client_;
        Deliver(0x4100c, EnterBody());
        if (!c.IsInGame())
            Fail("not in game");
        // Performers spread over the view, each walking a straight line that turns back.
        uint32_t seed = 12345;
        // A linear congruential step: the product wraps at 32 bits, which is defined for unsigned,
        // and the shift drops the low bits, whose patterns repeat soonest.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        for (uint32_t i = 0; i < kNpcs; ++i) {
            const uint32_t id = kFirstNpc + i;
            // Starts lie within x 64 to 959 and y 96 to 735, at least 16 inside the limits at
            // which Frame turns a walker.
            Deliver(0x40000, AppearBody(id, 64 + int32_t(next() % 896), 96 + int32_t(next() % 640)));
        }
        for (VXRecordPerformer* p : Performers()) {
            p->SetAnimationManager(c.GetAnimationManager());
            uint32_t* at = nullptr;
            uint32_t left = 0;
            // at receives the place where the field is stored, and the write below sets it: 7 is
            // the animation set built above, and action 2 is one of the two that set has.
            if (p->GetFieldOffset(1042, &at, &left) != VX_OK)
                Fail("no animation property");
            *at = 7;
            p->SetKeyWalking(true);
            p->SetAction(2);
            p->SetDirection(int32_t(next() % 8));
        }
        // Every tenth performer, as 200 / 20 = 10: ids 0x2000, 0x200a and so on to 0x20be.
        for (uint32_t i = 0; i < kMarked; ++i) {
            uint32_t effect = 0;
            c.CreateEffectPlayer(kFirstNpc + i * (kNpcs / kMarked), 30003, -1, 6, 1, &effect);
        }
        // The pieces are loaded and the frames decoded before timing, as in play.
        for (int i = 0; i < 60; ++i)
            Frame();
    }
    ~InGameClient() {
        // The start-up calls are undone by hand here, while the clock and window system still
        // stand; members are destroyed only after this body.
        if (started_) {
            app_->ExitInstance();
            app_->CloseDisplay();
            app_->GetInput()->CloseInput();
            app_->DestroyMainWindow();
        }
        std::filesystem::remove_all(folder_);
    }
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "in-game bench: %s\n", what);
        std::abort();
    }

    // One frame: a walker near the view's edge turns back, so all stay in view and drawn.
    void Frame() {
        clock_.Advance(kFrameMs);
        for (VXRecordPerformer* p : Performers()) {
            int32_t x = 0, y = 0, d = 0;
            p->GetMapPosition(&x, &y);
            p->GetDirection(&d);
            // d ^ 1 swaps 0 with 1, 2 with 3 and so on, so a second turn restores the first
            // direction. A walker still outside at the next frame is turned again, so one Update
            // has to bring it back over the limit.
            if (x < 48 || x > 976 || y < 80 || y > 752)
                p->SetDirection(d ^ 1);
        }
        client_->Update();
    }

    // Looked up by id each time, so no pointer is kept from one frame to the next; a missing
    // performer just shortens the list. The cast relies on this id range holding only what the
    // appear messages made.
    std::vector<VXRecordPerformer*> Performers() {
        std::vector<VXRecordPerformer*> out;
        for (uint32_t i = 0; i < kNpcs; ++i) {
            VXSimulationObject* object = nullptr;
            if (client_->GetObjectManager().Find(kFirstNpc + i, &object) == VX_OK)
                out.push_back(static_cast<VXRecordPerformer*>(object));
        }
        return out;
    }
    VXSimulationClientManager& Client() { return *client_; }

private:
    void Deliver(uint32_t id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
        const uint32_t length = uint32_t(VX_NET_HEADER_SIZE + body.size());
        VXNetWriteHeader(frame.data(), length, 2, id);
        std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
        VXNetSealFrame(frame.data(), length);
        client_->OnMessage(frame.data(), frame.size());
    }
    static std::vector<uint8_t> EnterBody() {
        VXByteWriter w;
        w.U32(0);
        w.U32(900);
        w.U32(1);
        for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
            w.U32(i == 0 ? kActorId : i == 56 || i == 57 ? 1 : i == 64 ? 512 : i == 65 ? 384 : 0);
        return w.Bytes();
    }
    static std::vector<uint8_t> AppearBody(uint32_t id, int32_t x, int32_t y) {
        VXByteWriter w;
        w.U32(id);
        w.U32(1);
        for (uint32_t i = 0; i < 102; ++i)
            w.U32(i == 0 ? id : i == 56 || i == 57 ? 1 : i == 64 ? uint32_t(x) : i == 65 ? uint32_t(y) : 0);
        return w.Bytes();
    }

    // Order matters: the clock and the window system, each with the scope that puts it in force,
    // are built before the application and destroyed after it.
    platform::FakeClock clock_{100000};
    platform::ScopedClock useClock_{clock_};
    platform::HeadlessWindowSystem system_{1280, 1024};
    platform::ScopedWindowSystem useSystem_{system_};
    std::string folder_;
    VXSimulationClientManager* client_ = nullptr; // owned by the application
    std::unique_ptr<CMyApplication> app_;
    bool started_ = false;
};

InGameClient& TheClient() {
    static InGameClient client;
    return client;
}

void BM_InGameUpdate(benchmark::State& state) {
    InGameClient& g = TheClient();
    for (auto _ : state) {
        g.Frame();
        benchmark::ClobberMemory();
    }
}

void BM_InGameBlits(benchmark::State& state) {
    InGameClient& g = TheClient();
    VXSurfaceHolder* back = g.Client().GetBackBuffer();
    // The view's map as one picture of the screen's size.
    VXSurfaceHolder map;
    if (map.CreateSurface(0, back->GetWidth(), back->GetHeight()) != 0) {
        state.SkipWithError("no map surface");
        return;
    }
    // The source is the back buffer as the last frame left it, performers included; the copy
    // serves for its size, not its content.
    map.BltFast(0, 0, back, nullptr, 0, nullptr);
    struct Blit {
        VXSurfaceHolder* frame;
        VXSurfaceHolder* mask;
        int32_t x, y;
    };
    std::vector<Blit> blits;
    for (VXRecordPerformer* p : g.Performers()) {
        VXSimulationAnimation* channel = p->GetChannel(0);
        VXSurfaceHolder* frame = nullptr;
        int32_t ax = 0, ay = 0, x = 0, y = 0;
        channel->GetFrame(&frame, &ax, &ay);
        p->GetMapPosition(&x, &y);
        if (!frame || !channel->GetMaskSurface()) {
            state.SkipWithError("a performer has no frame");
            return;
        }
        // The frame's offset is taken from the map position: x 512 with offset 16 starts at 496.
        // No view origin is subtracted, so this holds for a view that starts at 0, 0. The pointers
        // are borrowed from the animation and used only while no Update runs.
        blits.push_back({frame, channel->GetMaskSurface(), x - ax, y - ay});
    }
    for (auto _ : state) {
        // The full copy wipes the performers of the pass before, so each pass blends over the same
        // picture.
        back->BltFast(0, 0, &map, nullptr, 0, nullptr);
        for (const Blit& b : blits)
            back->AlphaBlt(b.x, b.y, b.frame, nullptr, b.mask, nullptr, 0, nullptr);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_InGameUpdate);
BENCHMARK(BM_InGameBlits);
// The last two strings repeat the function names under which BENCHMARK registers them, so a rename
// has to change both.
VX_BENCH_RATIO("client.update200.vs_blits", "BM_InGameUpdate", "BM_InGameBlits");
