// The client's effects: every effect it made, owned here, in the order they were added, and
// registered by identifier in the effect manager. The simulation client manager owns one and
// calls it from its frame (ground effects through the draw order, the rest afterwards) and from
// the messages and scripts that start effects.
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"
#include "world/effects/VXEffectObject.h"

#include <cstdint>
#include <vector>

class VXEffectResourceManager;
class VXSurfaceHolder;

// Bit that marks a ground effect's identifier in the client's draw order.
inline constexpr uint32_t VX_DRAW_ORDER_EFFECT = 0x80000000u;

// One entry of the draw order before sorting: its map row and what to draw.
struct VXDrawEntry {
    int32_t key;
    uint32_t entry;
};

class VXClientEffects {
public:
    static constexpr int32_t kScreenWidth = 1024;
    static constexpr int32_t kScreenHeight = 768;

    VXClientEffects() = default;
    ~VXClientEffects();
    VXClientEffects(const VXClientEffects&) = delete;
    VXClientEffects& operator=(const VXClientEffects&) = delete;

    VXResult Init();
    void SetResources(VXEffectResourceManager* resources) { resources_ = resources; }
    // Bubbles, numbers and weather draw on the back buffer; effect players on the zone's surface.
    void SetBackBuffer(VXSurfaceHolder* backBuffer) { backBuffer_ = backBuffer; }
    void SetZoneSurface(VXSurfaceHolder* surface) { zoneSurface_ = surface; }
    void SetScreenSize(int32_t width, int32_t height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    // Registers the effect and appends its identifier; owned from then on. The manager's refusal
    // (identifier 0 or one held: VX_E_BAD_ARG) leaves the effect with the caller.
    VXResult AddEffect(VXEffectObject* effect);
    // Takes the identifier off the list; VX_E_NOT_FOUND when no such effect is held, else the
    // effect is deleted.
    VXResult RemoveEffectById(uint32_t id);
    // Deletes every effect and empties the list.
    void ClearEffects();

    // The ground effects (players and tracks) as draw-order entries keyed by their sort row (0
    // when their object is gone), in list order.
    void AppendGroundEffects(std::vector<VXDrawEntry>* out);
    // A ground effect's turn in the draw order: removed when finished, else drawn.
    VXResult VisitGroundEffect(uint32_t id);
    // Every other effect in list order: removed when finished, else drawn.
    void DrawOtherEffects();

    // Creation steps. Each gives the new effect's identifier; VX_E_OUT_OF_MEMORY when an effect
    // cannot be made (nothing added).
    VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, int32_t layer, bool looping,
                                uint32_t* effectId);
    // A player on the local player drawn at a fixed map point (layer 3).
    VXResult UpdateSkillEffect(uint32_t localPlayerId, int32_t x, int32_t y, uint32_t animationId, int32_t loops,
                               uint32_t* effectId = nullptr);
    VXResult ShowChatBubble(uint32_t objectId, uint32_t durationMs, const VXChar* text, uint32_t* effectId = nullptr);
    // Mode 2 with a value below 1 shows nothing; an unknown object gives the manager's error.
    VXResult ShowNumberOverHead(uint32_t objectId, uint32_t localPlayerId, int32_t value, uint32_t delayMs,
                                int32_t direction, int32_t mode, int32_t style, uint32_t* effectId = nullptr);
    VXResult StartRain(uint32_t localPlayerId, uint32_t* effectId = nullptr);
    VXResult StartSnow(uint32_t localPlayerId, uint32_t* effectId = nullptr);

    // The colour of a number over a head (0x00BBGGRR).
    static uint32_t NumberColour(int32_t value, int32_t mode, int32_t style);

    VXEffectObjectManager& GetManager() { return manager_; }
    const std::vector<uint32_t>& GetIds() const { return ids_; }
    VXEffectObject* Find(uint32_t id) const;

private:
    // Visits one effect: removed when finished, else drawn.
    VXResult Visit(VXEffectObject* effect);
    VXResult Register(VXEffectObject* effect, uint32_t* effectId);

    VXEffectObjectManager manager_;
    std::vector<uint32_t> ids_;
    VXEffectResourceManager* resources_ = nullptr;
    VXSurfaceHolder* backBuffer_ = nullptr;
    VXSurfaceHolder* zoneSurface_ = nullptr;
    int32_t screenWidth_ = kScreenWidth, screenHeight_ = kScreenHeight;
};
