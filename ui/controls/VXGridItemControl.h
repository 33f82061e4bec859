// The page control "GridItem": one slot of an inventory, equipment or skill bar. Shows an icon,
// a count and a cooldown overlay, takes part in dragging icons from slot to slot, and runs its
// script when used. Bound value 0 is the icon number, 1 the count, 2 the item or skill id.
#pragma once

#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <memory>
#include <string>

inline constexpr uint32_t VX_GRID_COOLDOWN_ANIMATION = 80000;
inline constexpr uint32_t VX_GRID_COOLDOWN_FRAMES = 60;
inline constexpr uint32_t VX_GRID_DEFAULT_DELAY = 1500;
inline constexpr uint32_t VX_GRID_CHAT_VIEW = 30040;
// Option bit: the bound icon number is a skill to be turned into its icon.
inline constexpr uint8_t VX_GRID_SKILL_ICON = 0x04;

class VXGridItemControl : public VXAnimationControl {
public:
    struct Cooldown {
        uint8_t kind = 0;
        uint8_t overlay = 0;
        uint32_t total = 0;
        uint32_t start = 0;
        std::unique_ptr<VXAnimPlayer> player;
    };
    // The cooldown of timed mode: how long it lasts and how much of it has run, counted on by
    // the clock from the moment it was set.
    struct TimedCooldown {
        uint32_t total = 0;
        uint32_t elapsed = 0;
        std::unique_ptr<VXAnimPlayer> player;
        uint32_t countedTick = 0; // the tick elapsed was counted to
    };

    VXGridItemControl() = default;
    ~VXGridItemControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_GRID_ITEM; }
    VXResult Draw() override;
    const VXChar* GetText() override;
    VXResult SetActive(bool on) override;
    VXResult Unload() override;
    int HandleMessage(VXUserEvent* event) override;

    // The highlight drawn over the icon while the slot is highlighted.
    void SetIconAnimation(uint32_t id);
    void StartCooldown(uint8_t kind, uint32_t totalMs, uint8_t overlay);
    // A cooldown that has run elapsed of total ms already.
    void SetCooldown(uint32_t elapsedMs, uint32_t totalMs);
    void ClearCooldown();
    bool IsCooling() const { return (cooldown && cooldown->kind != 0) || (timed && timed->total != 0); }
    // Uses the slot; fromInput marks a player's click or key.
    void Use(bool fromInput);
    // The cooldown frame shown now (0 to 59), or -1 when none runs.
    int32_t CooldownFrame();

    // The quick-bar entry of a slot identifier, or -1 for other slots.
    static int32_t QuickBarIndex(uint32_t controlId);

    // Fields, in the order the system keeps them.
    int32_t iconNumber = 0;
    int32_t loadedIcon = 0;
    uint32_t itemId = 0;
    int32_t count = 0;
    uint32_t useOnly = 0;
    uint8_t pendingDrag = 0;
    uint8_t option = 0;
    uint8_t dragLock = 0;
    // Set by the page builder; kept for the client's bindings.
    uint16_t mode = 0, bindType = 1, bindIndex = 0;
    std::u16string textBuffer;
    std::unique_ptr<VXAnimPlayer> highlight;
    std::unique_ptr<VXUIPageScript> useScript;
    std::unique_ptr<Cooldown> cooldown;
    std::unique_ptr<TimedCooldown> timed;
    // Set: cooldowns go to the timed record instead of the cooldown record.
    uint8_t timedMode = 0;

private:
    void ReadBound(int32_t* icon, int32_t* n, uint32_t* id);
    void StartDrag(int32_t x, int32_t y);
    void EndDrag();
    void RunUseScript();
    void ShareQuickBarCooldown(uint32_t now, uint32_t totalMs);
    // The timed record, made with its overlay player on first use.
    TimedCooldown& Timed();
};
