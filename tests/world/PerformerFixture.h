// A zone on a map made by vxmap, with performers entered in the client manager's order and a
// fake clock, for the performer tests.
//
// The map is 128 x 64 cells (2048 x 512 pixels). Its left half is an L-shaped corridor (rows
// 10-12 from column 4 to 40, then columns 38-40 down to row 50), everything else there
// blocked; its right half is open ground with a wall along column 100, tinted cells 80-83 x
// 40-43 and a covering over cells 90-93 x 40-47.
#pragma once

#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "tests/gfx/GfxTestSupport.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace performertest {

namespace fs = std::filesystem;

inline constexpr const char* kMapText = "map 3\n"
                                        "size 128 64\n"
                                        "blocked 0 0 64 10\n"
                                        "blocked 0 10 4 3\n"
                                        "blocked 41 10 23 3\n"
                                        "blocked 0 13 38 38\n"
                                        "blocked 41 13 23 38\n"
                                        "blocked 0 51 64 13\n"
                                        "blocked 100 0 1 64\n"
                                        "tinted 80 40 4 4 3060c0\n"
                                        "covered 90 40 4 8 60\n"
                                        "zonemap 128 32\n";

inline constexpr int32_t kMapWidth = 2048;
inline constexpr int32_t kMapHeight = 512;
inline constexpr uint32_t kZoneId = 900;

// The centre of a cell in map pixels.
inline int32_t CentreX(int32_t cellX) { return cellX * 16 + 8; }
inline int32_t CentreY(int32_t cellY) { return cellY * 8 + 4; }

// The client's part the performers ask for: the object manager, the local actor, work
// surfaces and the grid switch.
class FakeWorldHost : public VXScriptDataHost {
public:
    VXSimulationObjectManager* objects = nullptr;
    uint32_t localActor = 0;
    VXSurfaceHolder* work[3] = {};
    bool grid = false;

    VXSimulationObjectManager* GetObjectManager() override { return objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = localActor;
        return localActor ? VX_OK : VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = kZoneId;
        return VX_OK;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
    VXSurfaceHolder* GetWorkSurface(uint32_t index) override { return index < 3 ? work[index] : nullptr; }
    bool ShowGameGrid() override { return grid; }
};

class PerformerZoneTest : public ::testing::Test {
protected:
    // The zone class under test; a test may hand in a subclass.
    virtual VXClientZone* MakeZone() { return new VXClientZone; }
    virtual int32_t ViewWidth() const { return kMapWidth; }
    virtual int32_t ViewHeight() const { return kMapHeight; }

    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        install = fs::path(VX_BINARY_DIR) / "test-output" / ("vx-performer-" + name);
        fs::remove_all(install);
        fs::create_directories(install);
        const fs::path description = install / "map.vxmap";
        std::ofstream(description) << kMapText;
        ASSERT_EQ(std::system(("'" VXMAP_EXE "' '" + description.string() + "' '" + install.string() + "'").c_str()),
                  0);
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        ASSERT_EQ(objects.Init(), VX_OK);
        host.objects = &objects;
        VXSetScriptDataHost(&host);
        backHolder = std::make_unique<VXSurfaceHolder>();
        ASSERT_EQ(backHolder->CreateSurface(0, ViewWidth(), ViewHeight()), 0);

        zone.reset(MakeZone());
        ASSERT_EQ(zone->Init(), VX_OK);
        zone->SetId(kZoneId);
        const std::string base = install.string() + "/";
        zone->SetBasePath(std::u16string(base.begin(), base.end()).c_str());
        zone->SetMapId(3);
        zone->SetObjectManager(&objects);
        zone->SetBackBuffer(backHolder.get());
        zone->SetViewSize(ViewWidth(), ViewHeight());
        ASSERT_EQ(zone->OpenMap(), VX_OK);
        ASSERT_EQ(zone->PrepareBuffers(), VX_OK);
        zone->SetViewOrigin(0, 0);
    }

    void TearDown() override {
        zone.reset();
        objects.DeleteAll();
        backHolder.reset();
        VXSetScriptDataHost(nullptr);
        VXClientSetGfxContext(nullptr);
    }

    // A performer of class T at a map position, entered in the manager and the zone.
    template <class T = VXActor> T* Enter(uint32_t id, int32_t x, int32_t y, uint32_t speed = 75) {
        auto* p = new T;
        EXPECT_EQ(p->Init(), VX_OK);
        p->SetId(id);
        const uint32_t type = std::is_same_v<T, VXNPC> ? VX_OBJECT_NPC : VX_OBJECT_PLAYER;
        p->SetType(type);
        p->SetZone(zone.get());
        p->SetMapPosition(x, y);
        p->SetSpeed(speed);
        EXPECT_EQ(objects.Add(p), VX_OK);
        if (type == VX_OBJECT_PLAYER)
            zone->AddPlayerId(id);
        else
            zone->AddNpcId(id);
        if (!zone->GetFollowedObjectId()) zone->SetFollowedObjectId(id);
        return p;
    }

    // One frame of the client manager: time passes, zone step, objects' steps, camera, map,
    // then the objects drawn.
    void Frame(uint32_t ms = 16, bool draw = false) {
        clock.Advance(ms);
        zone->Step();
        ForEachObject([](VXSimulationObject* o) { o->Step(); });
        zone->UpdateCamera();
        if (draw) {
            zone->Update();
            ForEachObject([](VXSimulationObject* o) { o->Update(); });
        }
    }

    // The first frame's camera asks for the pieces around the view; the grid covers them from
    // the second frame on.
    void Ready() {
        Frame();
        Frame();
    }

    template <class F> void ForEachObject(F f) {
        uint32_t count = 0;
        zone->GetChildCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            VXSimulationObject* object = nullptr;
            if (zone->GetChild(i, &id) == VX_OK && objects.Find(id, &object) == VX_OK) f(object);
        }
    }

    uint32_t Attribute(int32_t x, int32_t y) {
        uint32_t a = 0;
        zone->GetCellAttribute(x, y, &a);
        return a;
    }

    platform::FakeClock clock{1000000};
    platform::ScopedClock clockScope{clock};
    fs::path install;
    GfxTestDisplay display{GFX_FORMAT_565, 64, 48};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXSimulationObjectManager objects;
    FakeWorldHost host;
    std::unique_ptr<VXSurfaceHolder> backHolder;
    std::unique_ptr<VXClientZone> zone;
};

} // namespace performertest
