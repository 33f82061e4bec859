// What the user interface needs of the program around it. The client implements this interface
// and installs it at start-up; the updater runs the null host. Nothing under ui/ includes the
// script engine, the world or the client: every such service comes through here.
#pragma once

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXScriptDataRef.h"
#include "core/VXString.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class VXAnimationSource;

// Requests a quick-bar slot sends for the cooldown of its entry.
inline constexpr uint32_t VX_REQUEST_SKILL_COOLDOWN = 4126;
inline constexpr uint32_t VX_REQUEST_ITEM_COOLDOWN = 4128;
// Skill error: the skill is still cooling down.
inline constexpr uint32_t VX_SKILL_ERROR_COOLING = 0x20006;

// A point of interest of the zone, or another player, as the small map shows it.
struct VXZoneMarker {
    int32_t x = 0, y = 0; // map pixels
    uint32_t kind = 0;
    uint32_t subKind = 0;
    std::u16string name;
    uint32_t objectId = 0; // the world object it stands for
};

class VXUIHost {
public:
    virtual ~VXUIHost() = default;

    // Appends the event to the client's queue, which takes ownership (the null host deletes it).
    virtual void PostEvent(VXEvent* event) = 0;
    // The client string of an identifier; false (text left empty) when there is none.
    virtual bool GetClientString(uint32_t stringId, VXString* text) = 0;
    // The page's music: the three words of the page record as they stand (0, 0, 0 stops).
    virtual void PlayPageMusic(uint32_t musicId, uint32_t volume, uint32_t loop) = 0;
    // A numbered sound of a control.
    virtual void PlayUISound(uint32_t soundId) = 0;
    // A control's sound that may have to stop early (an animation restarting its repeating
    // sound): its handle, 0 when the host keeps none; plays as PlayUISound unless overridden.
    virtual uint32_t StartUISound(uint32_t soundId) {
        PlayUISound(soundId);
        return 0;
    }
    virtual void StopUISound(uint32_t handle) {}
    // One of the client's parameter tables (0 to 15); null when there is none.
    virtual VXParamTable* GetParamTable(uint32_t index) = 0;
    virtual void ClearParamTable(uint32_t index) = 0;
    // Reads and writes of the value a reference names; non-zero when it does not resolve. A
    // string stays valid until the next call into the host.
    virtual VXResult GetDataInteger(VXScriptDataRef& ref, int32_t* value) = 0;
    virtual VXResult GetDataString(VXScriptDataRef& ref, const VXChar** text) = 0;
    virtual VXResult SetDataInteger(VXScriptDataRef& ref, int32_t value) = 0;
    // The locked target (0 when not in game or none) and a world object's state.
    virtual uint32_t GetLockedTargetId() = 0;
    virtual VXResult GetObjectState(uint32_t objectId, uint32_t* state) = 0;
    // The client's soft-keyboard option.
    virtual bool IsSoftKeyboardOn() = 0;
    // The shared event argument the script-callable functions read (a key stored by the page's
    // shortcut handling, a dropped item); null when the host keeps none.
    virtual VXMsgParam* GetSharedEventArgument() = 0;
    // The shared item cooldown: start tick and duration in ms (0, 0 when none).
    virtual void GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) = 0;
    virtual void SetItemCooldown(uint32_t startTick, uint32_t durationMs) = 0;
    // Either shift key held.
    virtual bool IsShiftHeld() = 0;
    // The 32-bit millisecond tick count.
    virtual uint32_t TickCount() = 0;

    // The entries below have defaults ("none"), so a host implements what its program has.
    // Unicode text on the clipboard; false when it cannot be opened or holds no text.
    virtual bool GetClipboardText(std::u16string* text) { return false; }
    virtual bool SetClipboardText(const std::u16string& text) { return false; }

    // Grid and item services. The quick-bar entry at an index: kind 1 skill, 2 item.
    virtual bool GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id);
    // Asks the client for a cooldown (VX_REQUEST_SKILL_COOLDOWN or VX_REQUEST_ITEM_COOLDOWN).
    virtual void RequestCooldown(uint32_t request, uint32_t id) {}
    // A slot's use: the client uses the identifier where it can and answers its use delay (0 for
    // the slot's default) and count; false when it is not usable. A count above 0 means the use
    // is done and the slot's script stays unrun.
    virtual bool QueryItemUse(uint32_t id, uint32_t* delayMs, int32_t* count);
    // Starts the use delay of an identifier on the grid slots that hold it.
    virtual void StartUseDelay(uint32_t id, uint32_t delayMs) {}
    // The skill table's icon of (skill identifier << 16 | level); 0 when unknown.
    virtual uint32_t GetGridSkillIconId(uint32_t packed) { return 0; }
    // Writes a skill error's text into the chat view.
    virtual void ShowSkillError(uint32_t code) {}
    // The icon and value of state slot 0-11 of the local actor (who 1) or the locked target
    // (who 2); both 0 when there is none.
    virtual void GetPerformerSlotIcon(uint32_t who, uint32_t slot, uint32_t* icon, uint32_t* value);

    // Small-map data: the zone's marker flags (markers show when a low three bit is set), its
    // markers, and the other players in the zone (world list 11, the local player left out).
    virtual uint32_t GetZoneInfoFlags() { return 0; }
    virtual void CollectZoneMarkers(std::vector<VXZoneMarker>* markers) { markers->clear(); }
    virtual void CollectZonePlayers(std::vector<VXZoneMarker>* players) { players->clear(); }
    // The local player's object identifier; 0 when not in game.
    virtual uint32_t GetLocalPlayerId() { return 0; }
    // The local player as a marker (its id, map position and name); false when not in game.
    virtual bool GetLocalPlayerMarker(VXZoneMarker* marker) { return false; }

    // The client's effect animations (the tip's frame pieces); null without a client.
    virtual VXAnimationSource* GetEffectAnimations() { return nullptr; }
    // The keys go to the world, not to the interface (the client's walking by keys): a text
    // control then shows no caret, since nothing typed reaches it.
    virtual bool KeysGoToWorld() { return false; }
};

// The host of a program without a client: posted events are deleted, there are no strings,
// tables, data, target or keyboard; the clock and the keys are the platform's.
class VXUINullHost : public VXUIHost {
public:
    void PostEvent(VXEvent* event) override { delete event; }
    bool GetClientString(uint32_t, VXString* text) override;
    void PlayPageMusic(uint32_t, uint32_t, uint32_t) override {}
    void PlayUISound(uint32_t) override {}
    VXParamTable* GetParamTable(uint32_t) override { return nullptr; }
    void ClearParamTable(uint32_t) override {}
    VXResult GetDataInteger(VXScriptDataRef&, int32_t*) override { return VX_E_NOT_FOUND; }
    VXResult GetDataString(VXScriptDataRef&, const VXChar**) override { return VX_E_NOT_FOUND; }
    VXResult SetDataInteger(VXScriptDataRef&, int32_t) override { return VX_E_NOT_FOUND; }
    uint32_t GetLockedTargetId() override { return 0; }
    VXResult GetObjectState(uint32_t, uint32_t*) override { return VX_E_NOT_FOUND; }
    bool IsSoftKeyboardOn() override { return false; }
    VXMsgParam* GetSharedEventArgument() override { return nullptr; }
    void GetItemCooldown(uint32_t* startTick, uint32_t* durationMs) override;
    void SetItemCooldown(uint32_t, uint32_t) override {}
    bool IsShiftHeld() override;
    uint32_t TickCount() override;
    // The platform's clipboard.
    bool GetClipboardText(std::u16string* text) override;
    bool SetClipboardText(const std::u16string& text) override;
};

// The host in force: the null host until one is installed.
VXUIHost& VXUIGetHost();
// Installs a host (not owned); null restores the null host.
void VXUISetHost(VXUIHost* host);

// Installs a host for the life of the guard and restores the previous one after.
class VXUIScopedHost {
public:
    explicit VXUIScopedHost(VXUIHost& host);
    ~VXUIScopedHost();
    VXUIScopedHost(const VXUIScopedHost&) = delete;
    VXUIScopedHost& operator=(const VXUIScopedHost&) = delete;

private:
    VXUIHost* previous_;
};
