// Client services beside the script-callable functions: what controls, the window and the test
// client ask of the client about the zone, the player, skills in grid slots and the window's
// close box and menu. All go through the client function host (client/VXClientFunctionHost.h)
// and answer "none" without one.
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"
#include "core/VXTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class VXSimulationObject;
class VXTipBox;
class VXUIManager;

// Skill use from a grid slot: the local player is not among the world's objects.
inline constexpr VXResult VX_E_NO_LOCAL_PLAYER = 0x20002;

// One small-map marker as the client hands it out: 120 bytes, the name terminated inside.
struct VXZoneMarkerEntry {
    uint32_t objectId = 0;
    uint32_t positionBlock = 0; // info word 63
    uint32_t x = 0, y = 0;      // info words 64 and 65, map pixels
    uint32_t kind = 0;          // info word 36
    uint32_t subKind = 0;       // info word 47
    VXChar name[48] = {};
};
static_assert(sizeof(VXZoneMarkerEntry) == 120, "a marker entry is 120 bytes");

// Information word n of a performer's record; 0 for anything else or a word past the record.
uint32_t VXClientInfoWord(VXSimulationObject* object, uint32_t word);

uint32_t GetCurrentZoneId();
uint32_t GetLocalPlayerId();
// The markers among the zone's visible objects: performers of kind 2 or 6 with hit points left,
// and those of kind 3. count 0 leaves entries null.
VXResult CollectZoneMarkers(uint32_t* count, std::unique_ptr<VXZoneMarkerEntry[]>* entries);
// The other players among the zone's visible objects (the small map's world list): every
// performer of the player class but the local player, with its id, map position and name.
std::vector<VXZoneMarkerEntry> CollectZonePlayers();
// The local player as a marker entry (its id, map position and name); false without one.
bool LocalPlayerMarker(VXZoneMarkerEntry* entry);
// Reads through a reference {kind, 0, property, 0}; the reference's error when it does not read.
VXResult GetBoundInteger(uint32_t kind, uint32_t propertyId, int32_t* value);
VXResult GetBoundString(uint32_t kind, uint32_t propertyId, VXString* text);
// The information text of a performer (camp, race, and for players gender, guild and title),
// empty for anything else; VXBuildPlayerInfoText puts it into #1.
VXString VXPlayerInfoText(VXSimulationObject* object);
void VXBuildPlayerInfoText(VXSimulationObject* object);
// The cooldown of the local player's skill at its learnt level: VX_E_NOTHING out of game,
// VX_E_NO_LOCAL_PLAYER without the player's object.
VXResult GetSkillCooldown(uint32_t skillId, uint32_t* ms);
// Uses a grid slot's skill through script function 1: 1 when used or not a skill (outside
// 1-9999), 0 when it could not be. cooldown gets the skill's cooldown, flag the use's answer in
// #2 (cleared before the use).
uint32_t UseSkillFromGrid(uint32_t skillId, uint32_t* cooldown, uint32_t* flag);
// Grid cooldowns of a skill (1-9998; others do nothing): every filled grid slot starts one, the
// slots holding the skill for ms in mode 2, the others for 1500 ms in mode 1; or the slots
// holding the skill stop theirs.
void StartGridItemCooldown(uint32_t skillId, uint32_t ms);
void StopGridItemCooldown(uint32_t skillId);
// Quick-bar entry 170-187 (the slot's control id less 29861 or 29952): its kind is the script's
// global of that number (1 skill, 2 item), its identifier the one the slot holds; false for
// another index or a global that holds no number.
bool GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id);
// The icon and value of buff slot 0-11 of the local actor (who 1) or the locked target (who 2).
void GetPerformerSlotIcon(uint32_t who, uint32_t slot, uint32_t* icon, uint32_t* value);
// The loading control (UI control 11014) shown and redrawn, or hidden.
void ShowLoadingControl();
void HideLoadingControl();
// Whether the page shows the loading control (the world is being entered).
bool IsLoadingControlShown(VXUIManager& ui);
// The window's close box: 1 closes; in game the player is asked first and the window stays.
uint32_t OnCloseRequest();
void PostMenuCommandEvent(uint32_t index);
// The tip box's text height plus its frame; 0 without a text.
int32_t GetPopupHeight(const VXTipBox* popup);
// The test client's random input: a click or a character posted to the main window.
void VXRandomClickDriver();
