// Shared set-up of the effect tests: a 5-6-5 display and back buffer, a fake clock, a registry,
// stand-in world objects whose property words the test sets, a data host that resolves the
// zone, scripted random numbers and the effect folder drawn by vxres.
#pragma once

#include "../gfx/GfxTestSupport.h"
#include "platform/Clock.h"
#include "resources/VXClientServices.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXEffectResourceManager.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXEffectObject.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace effecttest {

inline std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A world object that answers only the property words a test gives it.
class StandIn : public VXSimulationObject {
public:
    std::map<uint32_t, uint32_t> fields;
    VXResult GetFieldOffset(uint32_t propertyId, uint32_t** location, uint32_t* wordsLeft) override {
        auto found = fields.find(propertyId);
        if (found == fields.end())
            return VX_E_NOT_FOUND;
        *location = &found->second;
        if (wordsLeft)
            *wordsLeft = 1;
        return VX_OK;
    }
    void Set(uint32_t property, int32_t value) { fields[property] = uint32_t(value); }
};

class Host : public VXScriptDataHost {
public:
    VXSimulationObjectManager objects;
    uint32_t zoneId = 0;
    uint32_t actorId = 0;
    Host() { objects.Init(); }
    VXSimulationObjectManager* GetObjectManager() override { return &objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = actorId;
        return actorId ? VX_OK : VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = zoneId;
        return zoneId ? VX_OK : VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t) override { return nullptr; }
    bool GetClientString(uint32_t, VXString*) override { return false; }
};

// Gives the numbers a test lines up, then a fixed sequence (a linear congruential one).
class ScriptedRandom : public VXEffectRandomSource {
public:
    std::deque<uint32_t> values;
    uint32_t taken = 0;
    uint32_t state = 12345;
    uint32_t Next() override {
        ++taken;
        if (values.empty()) {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        }
        uint32_t v = values.front();
        values.pop_front();
        return v;
    }
};

// The folder vxres drew when the tests were built; read only.
inline std::string EffectInstall() { return std::string(VX_EFFECT_INSTALL) + "/"; }

class EffectTest : public ::testing::Test {
protected:
    static constexpr uint32_t kZone = 900;

    void SetUp() override {
        ASSERT_EQ(display.result, 0);
        VXClientSetGfxContext(&display.context);
        ASSERT_EQ(registry.Init(), VX_OK);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        VXSetScriptDataHost(&host);
        host.zoneId = kZone;
        zone = AddObject(kZone);
        SetView(0, 0);
        back = std::make_unique<VXSurfaceHolder>();
        ASSERT_EQ(back->CreateSurface(0, 1024, 768), 0);
        resources.Init();
        resources.SetBasePath(Widen(EffectInstall()).c_str());
    }
    void TearDown() override {
        VXSetScriptDataHost(nullptr);
        VXClientSetGfxContext(nullptr);
    }

    StandIn* AddObject(uint32_t id) {
        auto* object = new StandIn;
        object->SetId(id);
        EXPECT_EQ(host.objects.Add(object), VX_OK);
        return object;
    }
    // A performer stand-in: shown, at display (dx, dy) and map (mx, my).
    StandIn* AddPerformer(uint32_t id, int32_t dx, int32_t dy, int32_t mx, int32_t my) {
        StandIn* object = AddObject(id);
        object->Set(VX_PROP_SHOWN, 1);
        object->Set(VX_PROP_DRAW_X, dx);
        object->Set(VX_PROP_DRAW_Y, dy);
        object->Set(VX_PROP_MAP_X, mx);
        object->Set(VX_PROP_MAP_Y, my);
        return object;
    }
    void RemoveObjectIfAny(uint32_t id) {
        VXSimulationObject* object = nullptr;
        if (host.objects.Find(id, &object) == VX_OK)
            RemoveObject(id);
    }
    void RemoveObject(uint32_t id) {
        VXSimulationObject* object = nullptr;
        ASSERT_EQ(host.objects.Find(id, &object), VX_OK);
        host.objects.Remove(id);
        delete object;
    }
    void SetView(int32_t left, int32_t top) {
        zone->Set(VX_PROP_VIEW_LEFT, left);
        zone->Set(VX_PROP_VIEW_TOP, top);
    }
    void Clear(uint32_t colour = 0) {
        VXRect all{0, 0, 1024, 768};
        back->FillRect(&all, colour, 0, 0);
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        uint32_t c = 0;
        back->GetPixel(x, y, &c);
        return c;
    }
    // Pixels that differ from the colour in a rectangle of the back buffer.
    int CountChanged(VXRect r, uint32_t ground = 0) {
        int n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += Pixel(x, y) != ground;
        return n;
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    GfxTestDisplay display{GFX_FORMAT_565, 1024, 768};
    VXResourceObjectManager registry;
    std::unique_ptr<VXResourceRegistryScope> scope;
    Host host;
    StandIn* zone = nullptr;
    std::unique_ptr<VXSurfaceHolder> back;
    VXEffectResourceManager resources;
    ScriptedRandom random;
    VXEffectRandomScope randomScope{random};
};

} // namespace effecttest
