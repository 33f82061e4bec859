/*
 * Answers questions from the client's windows and scripts about performers, skills, grid slots and
 * the loading control, and posts a few client events. Most functions fetch the host from
 * VXGetClientFunctionHost and give a neutral answer (0, false, an empty text or no action) when
 * there is none. Performer data is read word by word from the information record, while skill
 * figures come from the skill table by skill id and level. Nothing is stored here: the state lives
 * in the host's script globals, its world objects and its controls. For a skill use, the skill
 * goes out in global #1 and the answer comes back in #2.
 */
#include "client/VXClientWorldServices.h"

#include "client/CMyApplication.h"
#include "client/VXClientFunctionHost.h"
#include "core/VXMarkup.h"
#include "core/VXRandom.h"
#include "core/VXScriptDataRef.h"
#include "platform/Window.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXGridItemControl.h"
#include "ui/controls/VXRichTextBox.h"
#include "ui/controls/VXTipBox.h"
#include "world/VXPerformer.h"
#include "world/VXPropertyTable.h"
#include "world/VXScriptData.h"
#include "world/skills/VXSkillTable.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

namespace {

// Information words the services read.
constexpr uint32_t kWordGuild = 18;       // the guild's name, a text of at most 32 units
constexpr uint32_t kWordCamp = 35;
constexpr uint32_t kWordMarkerKind = 36;
constexpr uint32_t kWordRace = 37;
constexpr uint32_t kWordMarkerSubKind = 47;
constexpr uint32_t kWordGender = 50;
constexpr uint32_t kWordHitPoints = 58;
constexpr uint32_t kWordSkills = 302;     // 40 skill ids, then their 40 levels
// With 40 slots the ids take words 302-341 and the levels 342-381, directly before the codes at
// 382. A different slot count would shift the levels onto other data.
constexpr uint32_t kSkillSlots = 40;
constexpr uint32_t kWordTitle = 433;
constexpr uint32_t kWordBuffCodes = 382;  // slot s: word 382 + s (0-5) or 388 + s (6-11)

// String resource bases of the information text.
constexpr uint32_t kCampStrings = 200, kRaceStrings = 9, kGenderStrings = 100;
// The skill that is no skill: a plain attack, without cooldown.
constexpr uint32_t kPlainAttack = 9999;

// Null is accepted and fails the test, so the result of a look-up can be passed in unchecked.
bool IsInfoPerformer(VXSimulationObject* object) {
    if (!object)
        return false;
    uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_PERFORMER || cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC;
}

// A level record read as the table's words: skill id, level number, then the keys in order.
int32_t LevelRecordField(const VXSkillLevel& level, uint32_t field) {
    if (field == 0)
        return int32_t(level.SkillId());
    if (field == 1)
        return int32_t(level.Level());
    // Fields 0 and 1 have returned by now, so the unsigned subtraction cannot wrap. Field 5, for
    // example, reads the key with enum value 3.
    if (field - 2 < uint32_t(VXSkillLevelField::Count))
        return level.Get(VXSkillLevelField(field - 2));
    return 0;
}
// These count in LevelRecordField's numbering, two ahead of VXSkillLevelField: 5 is key 3 and 6 is
// key 4.
constexpr uint32_t kLevelCooldown = 5;
constexpr uint32_t kLevelSlotIcon = 6;

// A missing table, a missing level and an unknown field all give 0, which a caller cannot tell
// from a stored 0.
int32_t LevelField(uint32_t skillId, uint32_t level, uint32_t field) {
    SkillTable* table = GetSkillTable();
    const VXSkillLevel* record = table ? table->GetLevel(skillId, level) : nullptr;
    return record ? LevelRecordField(*record, field) : 0;
}

// The record's text from a word: at most 32 units, never past the record.
VXString InfoText(VXSimulationObject* object, uint32_t word) {
    auto* performer = dynamic_cast<VXPerformer*>(object);
    uint32_t* words = nullptr;
    uint32_t count = 0;
    if (performer)
        performer->GetInfoRecord(&words, &count);
    // This test must come before the length is worked out: with word beyond count, count - word
    // would wrap to a huge number.
    if (!words || word >= count)
        return VXString();
    // A word holds two 16-bit units, so a text starting three words before the record's end is
    // read for at most 6 units, even if no terminator follows.
    return VXRecordText(words + word, std::min<uint32_t>(VX_FIELD_TEXT_UNITS, 2 * (count - word)));
}

// The optional found flag separates an id without a string from a string that is empty; the
// returned text is empty in both cases.
std::u16string ClientString(VXClientFunctionHost& host, uint32_t id, bool* found = nullptr) {
    VXString text;
    bool ok = host.GetClientString(id, &text);
    if (found)
        *found = ok;
    return ok && text.GetBuffer() ? std::u16string(text.GetBuffer()) : std::u16string();
}

// The line break goes before each line but the first, so the text does not end in one. The value
// is put between the quotes as it stands, so text that may hold quotes or brackets has to pass
// through AsMarkupText first.
void AddInfoLine(std::u16string* out, const char16_t* label, const std::u16string& value) {
    if (!out->empty())
        *out += u"\n";
    *out += u"<C = 0x00ffffff, T = \"";
    *out += label;
    *out += value;
    *out += u"\">";
}

// Text from the server goes into T="..." as text: brackets escaped, quotes that would end the
// value replaced.
std::u16string AsMarkupText(const VXChar* text) {
    std::u16string plain = text ? text : u"";
    std::replace(plain.begin(), plain.end(), u'"', u'\'');
    if (plain.empty())
        return plain;
    // Leaves room for every unit to double, plus four spare units that also cover the terminator.
    std::u16string escaped(plain.size() * 2 + 4, u'\0');
    EscapeMarkup(plain.c_str(), escaped.data(), escaped.size());
    // The string still has the full buffer's length; without this cut the padding zeros would be
    // appended to the information line too.
    escaped.resize(std::char_traits<char16_t>::length(escaped.c_str()));
    return escaped;
}

// Posts a client event (kind 1) with integer parameters.
void PostIntegers(VXClientFunctionHost& host, uint32_t id, std::initializer_list<int32_t> values) {
    auto* params = new (std::nothrow) VXMsgParamList(uint32_t(values.size()));
    if (!params)
        return;
    uint32_t i = 0;
    for (int32_t v : values)
        if (VXMsgParam* cell = params->At(i++))
            cell->SetInteger(v);
    auto* event = new (std::nothrow) VXEvent(VX_EVENT_CLIENT, id, params);
    // Until an event exists to carry it, the parameter list belongs to this function, so a failed
    // allocation has to delete it here. Once posted, the event is not touched again.
    if (!event) {
        delete params;
        return;
    }
    host.PostEvent(event);
}

} // namespace

// Gives 0 for a null object, for one that is no performer and for a word past the record's end.
// Callers can therefore ask for high words without checking the record's size, but cannot tell an
// absent word from a stored 0.
uint32_t VXClientInfoWord(VXSimulationObject* object, uint32_t word) {
    auto* performer = dynamic_cast<VXPerformer*>(object);
    if (!performer)
        return 0;
    uint32_t* words = nullptr;
    uint32_t count = 0;
    performer->GetInfoRecord(&words, &count);
    return words && word < count ? words[word] : 0;
}

uint32_t GetCurrentZoneId() {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    return host ? host->GetZoneMapId() : 0;
}

uint32_t GetLocalPlayerId() {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    return host ? host->GetLocalPlayerId() : 0;
}

namespace {

void FillMarkerEntry(VXSimulationObject* object, VXZoneMarkerEntry* e) {
    e->objectId = object->GetId();
    e->positionBlock = VXClientInfoWord(object, VXInfo::kPositionBlock);
    e->x = VXClientInfoWord(object, VXInfo::kMapX);
    e->y = VXClientInfoWord(object, VXInfo::kMapY);
    e->kind = VXClientInfoWord(object, kWordMarkerKind);
    e->subKind = VXClientInfoWord(object, kWordMarkerSubKind);
    // The record's name may fill all 32 units without a terminator: it is cut there and
    // terminated inside the entry.
    VXString name = InfoText(object, VXInfo::kName);
    size_t n = std::min<size_t>(name.GetLength(), std::size(e->name) - 1);
    std::copy_n(name.GetBuffer(), n, e->name);
    e->name[n] = 0;
}

// The zone's visible performers that pass the test, in drawing order.
template <typename Take>
std::vector<VXSimulationObject*> VisiblePerformers(VXClientFunctionHost& host, Take take) {
    std::vector<uint32_t> ids;
    host.GetVisibleObjectIds(&ids);
    std::vector<VXSimulationObject*> taken;
    for (uint32_t id : ids) {
        // An id whose object is gone gives null, which IsInfoPerformer turns away. The pointers
        // collected are borrowed from the host, so use them at once and do not keep them across
        // frames, where objects can be deleted.
        VXSimulationObject* object = host.FindWorldObject(id);
        if (IsInfoPerformer(object) && take(object))
            taken.push_back(object);
    }
    return taken;
}

} // namespace

// Both outputs are cleared before anything can return, so no host, no match and a failed
// allocation all leave a count of 0 and no array. The count is set only once the entries are
// filled.
VXResult CollectZoneMarkers(uint32_t* count, std::unique_ptr<VXZoneMarkerEntry[]>* entries) {
    *count = 0;
    entries->reset();
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host)
        return VX_OK;
    std::vector<VXSimulationObject*> taken = VisiblePerformers(*host, [](VXSimulationObject* object) {
        uint32_t kind = VXClientInfoWord(object, kWordMarkerKind);
        // Read as signed, so a word of 0xFFFFFFFF counts as -1 and fails the test for kinds 2 and
        // 6. Kind 3 is taken whatever its hit points.
        int32_t hitPoints = int32_t(VXClientInfoWord(object, kWordHitPoints));
        return ((kind == 2 || kind == 6) && hitPoints > 0) || kind == 3;
    });
    if (taken.empty())
        return VX_OK;
    entries->reset(new (std::nothrow) VXZoneMarkerEntry[taken.size()]);
    if (!*entries)
        return VX_E_OUT_OF_MEMORY;
    for (size_t i = 0; i < taken.size(); ++i)
        FillMarkerEntry(taken[i], &(*entries)[i]);
    *count = uint32_t(taken.size());
    return VX_OK;
}

std::vector<VXZoneMarkerEntry> CollectZonePlayers() {
    std::vector<VXZoneMarkerEntry> players;
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host)
        return players;
    const uint32_t self = host->GetLocalPlayerId();
    VXSimulationObject* actor = host->GetLocalActor();
    for (VXSimulationObject* object : VisiblePerformers(*host, [&](VXSimulationObject* o) {
             // The local player is left out by pointer and by id, so the id still excludes it
             // while the host has no actor to compare with.
             return o->GetClassId() == VX_CLASS_ACTOR && o != actor && o->GetId() != self;
         })) {
        players.emplace_back();
        FillMarkerEntry(object, &players.back());
    }
    return players;
}

bool LocalPlayerMarker(VXZoneMarkerEntry* entry) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    VXSimulationObject* actor = host ? host->GetLocalActor() : nullptr;
    // On failure the caller's entry is left as it was; it is reset only when there is an actor to
    // fill it from.
    if (!IsInfoPerformer(actor))
        return false;
    *entry = VXZoneMarkerEntry{};
    FillMarkerEntry(actor, entry);
    return true;
}

VXResult GetBoundInteger(uint32_t kind, uint32_t propertyId, int32_t* value) {
    VXScriptDataRef ref;
    ref.kind = kind;
    ref.propertyId = propertyId;
    return VXScriptDataGetInteger(ref, value);
}

VXResult GetBoundString(uint32_t kind, uint32_t propertyId, VXString* text) {
    VXScriptDataRef ref;
    ref.kind = kind;
    ref.propertyId = propertyId;
    return VXScriptDataGetString(ref, text);
}

VXString VXPlayerInfoText(VXSimulationObject* object) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || !IsInfoPerformer(object))
        return VXString();
    bool player = object->GetClassId() == VX_CLASS_ACTOR;
    std::u16string text;
    bool campFound = false;
    // The camp number is an offset into the string resources: camp 2 reads string 202. Without
    // such a string the whole line is dropped, whereas the race line is written even when its
    // value is empty.
    std::u16string camp = ClientString(*host, VXClientInfoWord(object, kWordCamp) + kCampStrings, &campFound);
    if (campFound)
        AddInfoLine(&text, u"Camp: ", camp);
    AddInfoLine(&text, u"Race: ", ClientString(*host, VXClientInfoWord(object, kWordRace) + kRaceStrings));
    uint32_t gender = VXClientInfoWord(object, kWordGender);
    // Only 0 and 1 have a line, from strings 100 and 101; another value leaves it out.
    if (player && gender <= 1)
        AddInfoLine(&text, u"Gender: ", ClientString(*host, gender + kGenderStrings));
    // The first word holds the name's first two units, so 0 here means there is no guild name. The
    // name is record text and not a resource, hence the escaping.
    if (VXClientInfoWord(object, kWordGuild) != 0)
        AddInfoLine(&text, u"Guild: ", AsMarkupText(InfoText(object, kWordGuild).GetBuffer()));
    if (player)
        AddInfoLine(&text, u"Title: ", ClientString(*host, VXClientInfoWord(object, kWordTitle)));
    return VXString(text.c_str());
}

void VXBuildPlayerInfoText(VXSimulationObject* object) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host)
        return;
    VXString text = VXPlayerInfoText(object);
    host->GetScriptGlobals()[1].SetString(text.GetBuffer());
}

// Fails outside the game or without a player object, and then leaves *ms untouched. The level
// comes from the player's own skill words, since the cooldown depends on it.
VXResult GetSkillCooldown(uint32_t skillId, uint32_t* ms) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || !host->IsInGame())
        return VX_E_NOTHING;
    VXSimulationObject* player = host->FindWorldObject(host->GetLocalPlayerId());
    if (!player)
        return VX_E_NO_LOCAL_PLAYER;
    uint32_t index = 0;
    for (uint32_t i = 0; i < kSkillSlots; ++i)
        if (VXClientInfoWord(player, kWordSkills + i) == skillId) {
            index = i;
            break;
        }
    // The levels lie in the same order as the ids: a skill found at index 3 has its id in word 305
    // and its level in word 345.
    uint32_t level = VXClientInfoWord(player, kWordSkills + kSkillSlots + index);
    *ms = skillId == kPlainAttack ? 0 : uint32_t(LevelField(skillId, level, kLevelCooldown));
    return VX_OK;
}

// Returns 1 with both outputs 0 for an id outside 1-9999, and 0 when the cooldown cannot be read
// or the host does not accept the use. After an accepted use it returns 1 with the cooldown and
// the flag filled in.
uint32_t UseSkillFromGrid(uint32_t skillId, uint32_t* cooldown, uint32_t* flag) {
    *cooldown = 0;
    *flag = 0;
    if (skillId < 1 || skillId > kPlainAttack)
        return 1;
    uint32_t ms = 0;
    if (GetSkillCooldown(skillId, &ms) != VX_OK)
        return 0;
    // Needs no null test: GetSkillCooldown succeeds only when there is a host.
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    VXMsgParam* globals = host->GetScriptGlobals();
    globals[1].SetInteger(int32_t(skillId));
    // The answer is read from #2: cleared first, so a 1 some earlier call or script left there
    // cannot pass for this use's and hold back the slot's script.
    globals[2].SetInteger(0);
    // Both globals must be written before this call, and #2 read only after it. The cooldown is
    // handed out only past this point, so a use that failed reports 0.
    if (host->UseSkill() != VX_OK)
        return 0;
    int32_t answer = 0;
    *flag = globals[2].GetInteger(&answer) && answer == 1 ? 1 : 0;
    *cooldown = ms;
    return 1;
}

namespace {

constexpr uint32_t kLastGridSkill = 9998;
constexpr uint32_t kOtherSlotsMs = 1500;

// Every grid slot of the skill bars, with whether it counts only skill identifiers.
template <class Visit> void ForEachGridSlot(VXClientFunctionHost& host, Visit visit) {
    static constexpr struct {
        uint32_t first, last;
        bool skillsOnly;
    } kRanges[] = {{36004, 36023, true}, {30031, 30039, false}, {30131, 30139, false}};
    // Both ends of a range are included, giving 20, 9 and 9 slots. An id with no control, or with
    // one of another type, is skipped.
    for (const auto& range : kRanges)
        for (uint32_t id = range.first; id <= range.last; ++id)
            if (auto* slot = dynamic_cast<VXGridItemControl*>(host.GetUIManager().FindControl(id)))
                visit(*slot, range.skillsOnly);
}

} // namespace

// The upper limit is 9998, so the plain attack, 9999, starts no cooldown on any slot.
void StartGridItemCooldown(uint32_t skillId, uint32_t ms) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || skillId < 1 || skillId > kLastGridSkill)
        return;
    ForEachGridSlot(*host, [&](VXGridItemControl& slot, bool skillsOnly) {
        const uint32_t item = slot.itemId;
        if (item == 0 || (skillsOnly && item > kLastGridSkill))
            return;
        // Using skill 120 with 8000 ms gives slots that hold 120 the full 8000 ms, and the other
        // filled slots 1500 ms. Empty slots, and items above 9998 on the skills-only bar, have
        // already been passed over.
        if (item == skillId)
            slot.StartCooldown(2, ms, 1);
        else
            slot.StartCooldown(1, kOtherSlotsMs, 1);
    });
}

void StopGridItemCooldown(uint32_t skillId) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || skillId < 1 || skillId > kLastGridSkill)
        return;
    // Only slots holding this skill are cleared; the shorter cooldown StartGridItemCooldown gave
    // the others runs on. The skills-only mark can be ignored, as skillId is already within the
    // skill range.
    ForEachGridSlot(*host, [&](VXGridItemControl& slot, bool) {
        if (slot.itemId == skillId)
            slot.ClearCooldown();
    });
}

bool GetQuickBarEntry(uint32_t index, uint32_t* kind, uint32_t* id) {
    *kind = 0;
    *id = 0;
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    constexpr uint32_t kFirst = 170, kSecondBar = 179, kLast = 187;
    if (!host || index < kFirst || index > kLast)
        return false;
    int32_t value = 0;
    if (!host->GetScriptGlobals()[index].GetInteger(&value))
        return false;
    *kind = uint32_t(value);
    // Maps the globals onto the two nine-slot ranges of ForEachGridSlot: 170-178 become
    // 30031-30039 and 179-187 become 30131-30139. A missing slot leaves *id at 0 but still returns
    // true, because the kind was read.
    const uint32_t slotId = index < kSecondBar ? index + 29861 : index + 29952;
    if (auto* slot = dynamic_cast<VXGridItemControl*>(host->GetUIManager().FindControl(slotId)))
        *id = slot->itemId;
    return true;
}

// Takes 1 for the local actor and 2 for the locked target. Another value, a slot above 11 or a
// missing object leaves both outputs 0.
void GetPerformerSlotIcon(uint32_t who, uint32_t slot, uint32_t* icon, uint32_t* value) {
    *icon = 0;
    *value = 0;
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || slot > 11)
        return;
    VXSimulationObject* object = nullptr;
    if (who == 1)
        object = host->GetLocalActor();
    else if (who == 2)
        object = host->FindWorldObject(host->GetLockedTargetId());
    if (!object)
        return;
    // Slots 0-5 and 6-11 are two banks of six codes, each followed by its six values.
    uint32_t codeWord = (slot < 6 ? kWordBuffCodes : kWordBuffCodes + 6) + slot;
    // Slot 7 reads its code from word 382 + 6 + 7 = 395 and its value from word 401. The code
    // packs the skill id in the high half and the level in the low half: 0x00780003 is skill 120
    // at level 3.
    uint32_t code = VXClientInfoWord(object, codeWord);
    *value = VXClientInfoWord(object, codeWord + 6);
    *icon = uint32_t(LevelField(code >> 16, code & 0xFFFF, kLevelSlotIcon));
}

// Outside the game it answers 1 at once. In the game it answers 0 and posts an event that carries
// the id of the confirmation string.
uint32_t OnCloseRequest() {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host || !host->IsInGame())
        return 1;
    PostIntegers(*host, VX_CLIENT_EVENT_CLOSE_REQUEST, {VX_CLIENT_CONFIRM_QUIT_STRING});
    return 0;
}

void PostMenuCommandEvent(uint32_t index) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    if (!host)
        return;
    // The page id is read now, so the event tells which page was open when the command came, even
    // if the page changes before it is handled.
    PostIntegers(*host, VX_CLIENT_EVENT_MENU_COMMAND, {int32_t(index), int32_t(host->GetUIManager().pageId)});
}

int32_t GetPopupHeight(const VXTipBox* popup) {
    if (!popup || !popup->GetBox())
        return 0;
    // The 32 is added only when there is a box, so a popup without one has height 0 and not 32.
    return popup->GetBox()->contentHeight + 32;
}

void VXRandomClickDriver() {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    platform::Window* window = host ? host->GetMainWindow() : nullptr;
    if (!window)
        return;
    VXRandom random;
    random.SeedWith(host->TickCount());
    platform::Event event;
    // The lowest bit picks a click or a key. The same event object serves for press and release,
    // so both fall on one point within 1024 by 768.
    if (random.Next() & 1) {
        event.x = int32_t(random.Next() % 1024);
        event.y = int32_t(random.Next() % 768);
        event.kind = platform::EventKind::PointerDown;
        window->PostEvent(event);
        event.kind = platform::EventKind::PointerUp;
        window->PostEvent(event);
    } else {
        event.kind = platform::EventKind::Char;
        // The remainder runs from 0 to 117, so the key lies between 10 and 127.
        event.key = 10 + random.Next() % 118;
        window->PostEvent(event);
    }
}

// ---- the loading control ----

namespace {

constexpr uint32_t kLoadingControl = 11014;

void SetLoadingControl(uint16_t flags, bool redraw) {
    VXClientFunctionHost* host = VXGetClientFunctionHost();
    VXUIObject* control = host ? host->GetUIManager().FindControl(kLoadingControl) : nullptr;
    if (!control)
        return;
    // Replaces the whole flag word and does not merge: bits set elsewhere on this control are
    // lost, and hiding it with 0 also disables it.
    control->flags = flags;
    if (redraw)
        control->Draw();
}

} // namespace

void ShowLoadingControl() { SetLoadingControl(VX_UI_ENABLED | VX_UI_VISIBLE, true); }

void HideLoadingControl() { SetLoadingControl(0, false); }

// Uses the manager it is given, so it also works without a host. A missing control counts as not
// shown.
bool IsLoadingControlShown(VXUIManager& ui) {
    const VXUIObject* control = ui.FindControl(kLoadingControl);
    return control && (control->flags & VX_UI_VISIBLE) != 0;
}
