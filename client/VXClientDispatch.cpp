// What the client does with each message from the door and world servers. Every body is read
// through the checked reader: a message shorter than what it names is dropped whole, never read
// from stale bytes, and a record is applied only once it was read whole.
#include "client/VXSimulationClientManager.h"

#include "client/VXClientWorldServices.h"
#include "client/VXObjectFactory.h"
#include "client/net/VXGameRecords.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXMarkup.h"
#include "core/VXText.h"
#include "platform/Clock.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"
#include "world/skills/VXSkillUse.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr int kBatchDepthLimit = 8;
constexpr uint32_t kBodyRoom = VX_NET_MAX_FRAME; // an inflated batch holds this much

constexpr size_t kServerEntrySize = 152;
constexpr size_t kServerNameAt = 24;
constexpr size_t kServerAddressAt = 88;
constexpr size_t kSlotChars = 32;
constexpr size_t kTableRowsAt = 1040;
constexpr size_t kTableRowSize = 92;
constexpr size_t kTable4RowsAt = 16;
constexpr size_t kTable4RowSize = 84;
// The group table the script shows; a group record naming no group empties it.
constexpr uint32_t kGroupTable = 11;
constexpr uint32_t kEnterTimeoutMs = 60000;
// 0x4100c: zone id, map id, then the actor's whole record.
constexpr size_t kEnterRecordAt = 12;

// A wire text: UTF-16 from `at`, ending at its terminator, its field of `chars` characters or the
// body, whichever comes first.
std::u16string WireText(const uint8_t* body, size_t size, size_t at, size_t chars) {
    std::u16string text;
    for (size_t i = 0; i < chars && at + 2 * i + 2 <= size; ++i) {
        VXChar c = static_cast<VXChar>(VXLoadLE16(body + at + 2 * i));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// A value record's payload: the integer of its first word, or its words as text.
struct WireValue {
    uint32_t type = 0;
    uint32_t target = 0; // variable number (script messages)
    int32_t integer = 0;
    std::u16string text;
};

// {type, [target], L, L words}; false when the record runs past the body.
bool ReadValue(VXByteReader& r, bool withTarget, WireValue* out) {
    out->type = r.U32();
    if (withTarget)
        out->target = r.U32();
    const uint32_t words = r.U32();
    if (r.Failed() || uint64_t(words) * 4 > r.Left())
        return false;
    const uint8_t* value = r.Current();
    if (out->type == 0 || out->type == VX_PARAM_INTEGER) {
        if (words < 1)
            return false;
        out->integer = static_cast<int32_t>(VXLoadLE32(value));
    } else if (out->type == VX_PARAM_STRING) {
        out->text = WireText(value, size_t(words) * 4, 0, size_t(words) * 2);
    }
    return r.Skip(size_t(words) * 4);
}

// The zone shares the object manager with the performers: rows that act on a performer find only
// players and non-player characters.
VXRecordPerformer* FindPerformer(VXSimulationObjectManager& objects, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (objects.Find(id, &object) != VX_OK)
        return nullptr;
    const uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

// 0x42004: walk with no search limit to speak of, drawing the target nearer when it is blocked.
constexpr uint32_t kWalkSearchLimit = 0x0FFFFFFF;
// 0x42007: the queue holds ten entries; a longer sequence only stops the performer.
constexpr uint32_t kActionLimit = 10;
constexpr size_t kActionEntrySize = 12;
// Actions 4-12 face the performer's target; the rest keep its own direction.
constexpr int32_t kTargetedActionFirst = 4;
constexpr int32_t kTargetedActionLast = 12;
// 0x4100e's kinds: an effect on an object, and the weather.
constexpr uint32_t kWorldEffectPlayer = 2;
constexpr uint32_t kWorldEffectWeather = 3;
constexpr uint32_t kWeatherSnow = 1;
constexpr uint32_t kWeatherRain = 2;
// 0x45003: numbers follow one another at least this far apart.
constexpr uint32_t kNumberGapMs = 300;
constexpr uint32_t kNumberModeLife = 1;
constexpr uint32_t kNumberModeMagic = 2;
constexpr int32_t kNumberStyleMiss = 3;
constexpr int32_t kNumberRising = 9;
constexpr int32_t kNumberFalling = 8;
constexpr uint32_t kLifeWord = 58;
constexpr uint32_t kMagicWord = 60;
// 0x45002 writes these two record words.
constexpr uint32_t kExtraWordA = 71;
constexpr uint32_t kExtraWordB = 72;

void SetCell(VXMsgParam* cell, const WireValue& v) {
    if (v.type == 0 || v.type == VX_PARAM_INTEGER)
        cell->SetInteger(v.integer);
    else if (v.type == VX_PARAM_STRING)
        cell->SetString(v.text.c_str());
    else
        cell->Reset();
}

} // namespace

VXResult VXSimulationClientManager::OnMessage(const uint8_t* frame, size_t capacity) {
    if (!frame || capacity < VX_NET_HEADER_SIZE)
        return VX_OK;
    const uint32_t length = VXLoadLE32(frame + 4);
    if (length < VX_NET_HEADER_SIZE || length > capacity || length > VX_NET_MAX_FRAME + VX_NET_HEADER_SIZE)
        return VX_OK;
    return Dispatch(VXLoadLE32(frame + 12), frame + VX_NET_HEADER_SIZE, length - VX_NET_HEADER_SIZE, 0);
}

VXResult VXSimulationClientManager::HandleBatch(const uint8_t* body, uint32_t size, int depth) {
    if (depth >= kBatchDepthLimit)
        return VX_OK;
    VXByteReader r(body, size);
    while (r.Left() >= 8) {
        const uint32_t n = r.U32();
        const uint32_t id = r.U32();
        // An inner message that runs past its batch ends the walk.
        if (n > r.Left())
            break;
        // Handled in place: the dispatcher needs only the id and the body, not a rebuilt frame.
        const uint8_t* inner = r.Current();
        r.Skip(n);
        Dispatch(id, inner, n, depth + 1);
    }
    return VX_OK;
}

VXResult VXSimulationClientManager::Dispatch(uint32_t id, const uint8_t* body, uint32_t size, int depth) {
    ++counters_.messages;
    VXByteReader r(body, size);

    switch (id) {
    case 3:
        OnConnectionLost();
        return VX_OK;
    case 4:
        return HandleBatch(body, size, depth);
    case 5: {
        if (depth >= kBatchDepthLimit)
            return VX_OK;
        std::vector<uint8_t> inflated(kBodyRoom);
        uint32_t produced = kBodyRoom;
        if (zlib_.Uncompress(body, size, inflated.data(), &produced) != VX_OK)
            return VX_OK; // dropped
        produced &= ~3u;
        return HandleBatch(inflated.data(), produced, depth + 1);
    }
    case 0x20000: {
        const uint32_t sender = r.U32();
        const uint32_t channel = r.U32();
        if (r.Failed() || size < 76)
            return VX_OK;
        const std::u16string name = WireText(body, size, 12, kSlotChars);
        const std::u16string text = WireText(body, size, 76, (size - 76) / 2);
        std::unique_ptr<VXMsgParamList> list(new (std::nothrow) VXMsgParamList);
        std::unique_ptr<VXEvent> event(new (std::nothrow) VXEvent(VX_EVENT_REQUEST, 6, nullptr));
        if (!list || !event || list->Resize(4) != VX_OK)
            return VX_E_OUT_OF_MEMORY;
        list->At(0)->SetInteger(int32_t(channel));
        list->At(1)->SetInteger(sender == localPlayerId_ ? 0 : int32_t(sender));
        list->At(2)->SetString(name.c_str());
        list->At(3)->SetString(text.c_str());
        event->SetParamList(list.release());
        return PostEvent(event.release());
    }
    case 0x30001: {
        const uint32_t result = r.U32();
        uint32_t count = r.U32();
        if (r.Failed())
            return VX_OK;
        // Only the records that are really there count.
        const size_t present = r.Left() / kServerEntrySize;
        if (count > present)
            count = static_cast<uint32_t>(present);
        if (count != 0) {
            std::vector<ServerEntry> table;
            try {
                table.resize(count);
            } catch (const std::bad_alloc&) {
                return VX_E_OUT_OF_MEMORY;
            }
            for (uint32_t i = 0; i < count; ++i) {
                const size_t at = 8 + size_t(i) * kServerEntrySize;
                table[i].id = VXLoadLE32(body + at);
                table[i].name = WireText(body, size, at + kServerNameAt, kSlotChars);
                table[i].address = WireText(body, size, at + kServerAddressAt, kSlotChars);
            }
            servers_.swap(table);
        }
        PostNotice(13, int32_t(result));
        return VX_OK;
    }
    case 0x41007: {
        const uint32_t w0 = r.U32();
        if (r.Ok())
            PostNotice(4, int32_t(w0));
        return VX_OK;
    }
    case 0x41009: {
        const uint32_t w0 = r.U32();
        if (r.Ok() && w0 == 2)
            PostNotice(12, 2);
        return VX_OK;
    }
    case 0x4100b: {
        const uint32_t t = r.U32();
        const uint32_t rows = r.U32();
        const int32_t w2 = r.I32();
        if (r.Failed() || t < 1 || t > VX_CLIENT_PARAM_TABLES)
            return VX_OK;
        if (kTableRowsAt + uint64_t(rows) * kTableRowSize > size)
            return VX_OK;
        if (t == 3) {
            const int32_t w3 = r.I32();
            if (r.Failed())
                return VX_OK;
            globals_[72].SetInteger(w2);
            globals_[73].SetInteger(w3);
            globals_[74].SetString(WireText(body, kTableRowsAt, 16, (kTableRowsAt - 16) / 2).c_str());
        }
        if (t == 1)
            characterCount_ = rows;
        VXParamTable& table = *GetParamTable(t - 1);
        if (table.Allocate(rows, 8) != VX_OK)
            return VX_E_OUT_OF_MEMORY;
        table.valid = 1;
        for (uint32_t row = 0; row < rows; ++row) {
            const uint8_t* at = body + kTableRowsAt + size_t(row) * kTableRowSize;
            auto word = [&](int i) { return static_cast<int32_t>(VXLoadLE32(at + 4 * i)); };
            const std::u16string text = WireText(at, kTableRowSize, 28, kSlotChars);
            // a, b, text, c, e, d, f, g: the fifth cell holds e and the sixth d.
            table.Cell(row, 0)->SetInteger(word(0));
            table.Cell(row, 1)->SetInteger(word(1));
            table.Cell(row, 2)->SetString(text.c_str());
            table.Cell(row, 3)->SetInteger(word(2));
            table.Cell(row, 4)->SetInteger(word(4));
            table.Cell(row, 5)->SetInteger(word(3));
            table.Cell(row, 6)->SetInteger(word(5));
            table.Cell(row, 7)->SetInteger(word(6));
        }
        globals_[64 + t].SetInteger(w2);
        PostNotice(19, int32_t(t));
        return VX_OK;
    }
    case 0x4100f: {
        const uint32_t mode = r.U32(), a = r.U32(), b = r.U32(), c = r.U32();
        if (r.Failed())
            return VX_OK;
        if (mode == 0) {
            PlayMusic(a, b, c);
        } else {
            uint32_t handle = 0;
            PlaySoundFile(a, 0, &handle, 0, b, c);
        }
        return VX_OK;
    }
    case 0x41011: {
        r.Skip(12);
        const uint32_t rows = r.U32();
        if (r.Failed() || kTable4RowsAt + uint64_t(rows) * kTable4RowSize > size)
            return VX_OK;
        VXParamTable& table = *GetParamTable(4);
        if (table.Allocate(rows, 6) != VX_OK)
            return VX_E_OUT_OF_MEMORY;
        table.valid = 1;
        for (uint32_t row = 0; row < rows; ++row) {
            const uint8_t* at = body + kTable4RowsAt + size_t(row) * kTable4RowSize;
            auto word = [&](int i) { return static_cast<int32_t>(VXLoadLE32(at + 4 * i)); };
            table.Cell(row, 0)->SetInteger(word(0));
            table.Cell(row, 1)->SetInteger(word(4));
            table.Cell(row, 2)->SetInteger(word(3));
            table.Cell(row, 3)->SetInteger(word(1));
            table.Cell(row, 4)->SetInteger(word(2));
            table.Cell(row, 5)->SetString(WireText(at, kTable4RowSize, 20, kSlotChars).c_str());
        }
        return VX_OK;
    }
    case 0x4101b:
        ui_.LoadPage(3);
        return VX_OK;
    case 0x44000: {
        const uint32_t eventId = r.U32();
        const uint32_t count = r.U32();
        if (r.Failed() || count > r.Left() / 12)
            return VX_OK;
        std::vector<WireValue> values(count);
        for (WireValue& v : values)
            if (!ReadValue(r, true, &v) || v.target >= VX_SCRIPT_GLOBAL_COUNT)
                return VX_OK;
        for (const WireValue& v : values)
            if (v.type == 0 || v.type == VX_PARAM_INTEGER || v.type == VX_PARAM_STRING)
                SetCell(&globals_[v.target], v);
        script_.CallScript(VX_EVENT_CLIENT, eventId, 0, nullptr);
        return VX_OK;
    }
    case 0x44001: {
        const uint32_t index = r.U32();
        const uint32_t columns = r.U32();
        const uint32_t rows = r.U32();
        if (r.Failed() || index >= VX_CLIENT_PARAM_TABLES)
            return VX_OK;
        const uint64_t cells = (columns && rows) ? uint64_t(columns) * rows : 0;
        // Every cell record takes at least 8 bytes.
        if (cells > r.Left() / 8)
            return VX_OK;
        std::vector<WireValue> values(static_cast<size_t>(cells));
        for (WireValue& v : values)
            if (!ReadValue(r, false, &v))
                return VX_OK;
        VXParamTable& table = *GetParamTable(index);
        table.Clear();
        // A table without cells claims no rows either, so no reader walks cells that are not there.
        if (cells != 0 && table.Allocate(rows, columns) != VX_OK)
            return VX_E_OUT_OF_MEMORY;
        table.valid = 1;
        for (size_t i = 0; i < values.size(); ++i)
            SetCell(&table.cells[i], values[i]);
        return VX_OK;
    }
    case 0x4100c:
        return HandleEnterWorld(body, size);
    case 0x4100d:
        DropWorld();
        return VX_OK;
    case 0x42004: {
        const uint32_t who = r.U32();
        r.Skip(8);
        const int32_t x = r.I32(), y = r.I32();
        if (!inGame_ || r.Failed())
            return VX_OK;
        if (VXRecordPerformer* p = FindPerformer(objects_, who))
            p->WalkTo(x, y, kWalkSearchLimit, 1);
        return VX_OK;
    }
    case 0x42007:
        return HandleActions(body, size);
    case 0x4200a: {
        // The whole record, and only for a player: a non-player character's record is shorter.
        if (!inGame_ || size < 4 + 4u * VXActor::kRecordWords)
            return VX_OK;
        const uint32_t who = VXLoadLE32(body);
        VXRecordPerformer* p = FindPerformer(objects_, who);
        if (!p || p->GetClassId() != VX_CLASS_ACTOR || VXLoadLE32(body + 4) != who)
            return VX_OK;
        uint32_t* record = p->Words();
        for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
            record[i] = VXLoadLE32(body + 4 + 4 * i);
        return VX_OK;
    }
    case 0x4100e: {
        r.Skip(4);
        const uint32_t kind = r.U32();
        if (!inGame_ || r.Failed())
            return VX_OK;
        if (kind == kWorldEffectPlayer) {
            const uint32_t animation = r.U32(), object = r.U32(), layer = r.U32(), loop = r.U32();
            if (r.Failed())
                return VX_OK;
            uint32_t effect = 0;
            CreateEffectPlayer(object, animation, -1, layer, loop != 0 ? 1 : 0, &effect);
        } else if (kind == kWorldEffectWeather) {
            const uint32_t weather = r.U32();
            if (r.Failed())
                return VX_OK;
            if (GetWeatherEffectId() != 0) {
                RemoveEffectById(GetWeatherEffectId());
                SetWeatherEffectId(0);
            }
            if (weather == kWeatherSnow)
                StartSnow();
            else if (weather == kWeatherRain)
                StartRain();
        }
        return VX_OK;
    }
    case 0x42003: {
        r.Skip(4);
        const uint32_t target = r.U32();
        if (r.Ok())
            HandleTargetMessage(target);
        return VX_OK;
    }
    case 0x42005: {
        const uint32_t who = r.U32();
        if (!inGame_ || r.Failed())
            return VX_OK;
        // Removing the locked target lets go of the lock; a lock on an id the client does not
        // hold is let go all the same.
        RemoveWorldObject(who);
        if (who != 0 && who == lockedTargetId_)
            ReleaseTarget();
        return VX_OK;
    }
    case 0x42006: {
        const uint32_t object = r.U32(), animation = r.U32();
        const int32_t loop = r.I32();
        if (r.Ok())
            ReplaceObjectEffect(object, animation, loop, nullptr);
        return VX_OK;
    }
    case 0x4200b: {
        const int32_t x = r.I32(), y = r.I32();
        const uint32_t animation = r.U32();
        const int32_t loops = r.I32();
        if (r.Ok())
            UpdateSkillEffect(x, y, animation, loops);
        return VX_OK;
    }
    case 0x43000: {
        const uint32_t who = r.U32(), duration = r.U32();
        if (!inGame_ || r.Failed())
            return VX_OK;
        // The text ends at its terminator or with the body. A player's line comes as it went out
        // (its markup escaped); the bubble shows its words, as the chat view does.
        const std::u16string text = VXMarkupPlainText(VXUnescapeMarkup(WireText(body, size, 8, (size - 8) / 2)));
        ShowChatBubble(who, duration, text.c_str());
        return VX_OK;
    }
    case 0x45003:
        return HandleNumbers(body, size);
    case 0x45002: {
        const uint32_t who = r.U32(), a = r.U32(), b = r.U32();
        if (r.Failed())
            return VX_OK;
        if (VXRecordPerformer* p = FindPerformer(objects_, who)) {
            p->Words()[kExtraWordA] = a;
            p->Words()[kExtraWordB] = b;
        }
        return VX_OK;
    }
    case 0x45004: {
        const uint32_t who = r.U32(), skill = r.U32();
        if (r.Ok() && who == localPlayerId_)
            StopGridItemCooldown(skill);
        return VX_OK;
    }
    case VX_MSG_SKILL_REPLY:
        if (inGame_)
            UseSkill(body, size);
        return VX_OK;
    default:
        if (VXFindGameRecord(id))
            return HandleRecord(id, body, size);
        // Other message ids have no handler in the client; they are read and dropped.
        return VX_OK;
    }
}

VXResult VXSimulationClientManager::HandleRecord(uint32_t id, const uint8_t* body, uint32_t size) {
    if (!inGame_ || size < 4)
        return VX_OK;
    if (id == VX_REC_FULL)
        return HandleObjectAppears(body, size);
    if (id == VX_REC_STATE) {
        // A dead or released performer is no target any more (word 6: still active). Cleared
        // before the look-up, so a target the client no longer holds is let go as well.
        const uint32_t who = VXLoadLE32(body);
        const VXGameRecordRow* row = VXFindGameRecord(id);
        if (size >= 4u * row->bodyWords[VX_REC_PLAYER] && VXLoadLE32(body + 24) == 0 &&
            (who == localPlayerId_ || (who != 0 && who == lockedTargetId_)))
            ReleaseTarget();
    }
    VXSimulationObject* object = nullptr;
    if (objects_.Find(VXLoadLE32(body), &object) != VX_OK)
        return VX_OK;
    switch (id) {
    case VX_REC_HEAD:
        VXParseObjectRecordBody(object, id, body, size, 0);
        return VX_OK;
    case VX_REC_GROUP: {
        if (VXParseObjectRecordBody(object, id, body, size, 1) != VX_OK)
            return VX_OK;
        VXParamTable* group = GetParamTable(kGroupTable);
        if (VXLoadLE32(body + 8) == 0 && group->rows && group->cells)
            group->Clear();
        return VX_OK;
    }
    default:
        VXParseObjectRecordBody(object, id, body, size, 1);
        return VX_OK;
    }
}

VXResult VXSimulationClientManager::HandleObjectAppears(const uint8_t* body, uint32_t size) {
    VXByteReader r(body, size);
    const uint32_t id = r.U32();
    const uint32_t type = r.U32();
    if (r.Failed())
        return VX_OK;
    VXSimulationObject* known = nullptr;
    if (objects_.Find(id, &known) == VX_OK) {
        VXParseObjectRecordBody(known, VX_REC_FULL, body, size, 0);
        return VX_OK;
    }
    uint32_t cls = 0;
    if (type == VX_OBJECT_PLAYER)
        cls = VX_CLASS_ACTOR;
    else if (type == VX_OBJECT_NPC)
        cls = VX_CLASS_NPC;
    else
        return VX_OK;
    std::unique_ptr<VXSimulationObject> object(static_cast<VXSimulationObject*>(VXCreateObjectByClassId(cls)));
    if (!object)
        return VX_E_OUT_OF_MEMORY;
    object->SetZone(zone_);
    static_cast<VXPerformer*>(object.get())->SetAnimationManager(animations_.get());
    static_cast<VXPerformer*>(object.get())->SetNameColour(nameColour_);
    // A record that does not fit the new object (short, wrong type, id not its own) drops it.
    if (VXParseObjectRecordBody(object.get(), VX_REC_FULL, body, size, 1) != VX_OK)
        return VX_OK;
    if (AddWorldObject(object.get()) != VX_OK)
        return VX_OK; // an identifier the manager refuses: the new object goes
    object.release();
    return VX_OK;
}

VXResult VXSimulationClientManager::HandleEnterWorld(const uint8_t* body, uint32_t size) {
    // Nothing is read from a body that does not hold the whole record.
    if (size < kEnterRecordAt + 4u * VXActor::kRecordWords)
        return VX_OK;
    if (VXResult r = EnterZone(VXLoadLE32(body + 4), VXLoadLE32(body + 8)); r != VX_OK) {
        // Nobody is left waiting on "Entering the world...": back to the character list.
        worldRefused_ = 1;
        return r;
    }
    std::unique_ptr<VXActor> actor(static_cast<VXActor*>(VXCreateObjectByClassId(VX_CLASS_ACTOR)));
    if (!actor)
        return VX_E_OUT_OF_MEMORY;
    ShowLoadingControl();
    actor->SetZone(zone_);
    actor->SetAnimationManager(animations_.get());
    actor->SetNameColour(nameColour_);
    uint32_t* record = actor->Words();
    for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
        record[i] = VXLoadLE32(body + kEnterRecordAt + 4 * i);
    actor->SetId(record[VXInfo::kId]);
    actor->SetType(VX_OBJECT_PLAYER);
    // The zone itself holds one identifier: an actor under it could not be registered.
    if (AddWorldObject(actor.get()) != VX_OK)
        return VX_OK;
    localActor_ = actor.release();
    // Every message that names the local player uses the id the world gave it.
    localPlayerId_ = localActor_->GetId();
    zone_->SetFollowedObjectId(localPlayerId_);
    inGame_ = 1;
    if (connection_)
        connection_->SetTimeout(kEnterTimeoutMs);
    return VX_OK;
}

VXResult VXSimulationClientManager::HandleActions(const uint8_t* body, uint32_t size) {
    VXByteReader r(body, size);
    const uint32_t who = r.U32();
    const uint32_t count = r.U32();
    // The entries the count names must all be there, also when there are too many to queue.
    if (r.Failed() || uint64_t(count) * kActionEntrySize > r.Left())
        return VX_OK;
    VXRecordPerformer* p = FindPerformer(objects_, who);
    if (!p)
        return VX_OK;
    p->StopPath();
    if (count > kActionLimit)
        return VX_OK;
    const uint32_t* words = p->Words();
    const int32_t own = static_cast<int32_t>(words[VXInfo::kDirection]);
    int32_t toTarget = own;
    bool hasTarget = false;
    if (VXRecordPerformer* target = FindPerformer(objects_, words[VXInfo::kTarget])) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        p->GetMapPosition(&x0, &y0);
        target->GetMapPosition(&x1, &y1);
        toTarget = DirectionTo(x0, y0, x1, y1);
        hasTarget = true;
    }
    p->ClearPendingActions();
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t action = r.I32();
        r.Skip(4); // the direction is the client's own
        const uint32_t value = r.U32();
        const bool aimed = hasTarget && action >= kTargetedActionFirst && action <= kTargetedActionLast;
        p->AddPendingAction(action, aimed ? toTarget : own, value);
    }
    return VX_OK;
}

void VXSimulationClientManager::PlanNumbers(int64_t value, int32_t pieces, uint32_t now, uint32_t last,
                                            std::vector<NumberShown>* shown, uint32_t* pace) {
    shown->clear();
    // Compared as a signed difference: a pacing tick on the other side of the wrap is neither
    // weeks ahead nor weeks behind.
    const int32_t since = static_cast<int32_t>(now - last);
    uint32_t delay = 0;
    if (since > 0)
        delay = uint32_t(since) < kNumberGapMs ? kNumberGapMs : 0;
    else
        delay = static_cast<uint32_t>(-int64_t(since)) + kNumberGapMs;
    if (pieces <= 1) {
        shown->push_back({static_cast<int32_t>(value), delay});
        *pace = now;
        return;
    }
    for (; pieces > 0; --pieces, delay += kNumberGapMs) {
        const int64_t part = value / pieces;
        if (part == 0)
            break;
        shown->push_back({static_cast<int32_t>(part), delay});
        value -= part;
    }
    if (value != 0)
        shown->push_back({static_cast<int32_t>(value), delay});
    *pace = now + delay;
}

VXResult VXSimulationClientManager::HandleNumbers(const uint8_t* body, uint32_t size) {
    VXByteReader r(body, size);
    const uint32_t who = r.U32();
    const int32_t word1 = r.I32();
    const uint32_t source = r.U32();
    const int32_t pieces = r.I8();
    const int32_t mode = r.I8();
    const int32_t style = r.I8();
    if (r.Failed())
        return VX_OK;
    // Numbers show over performers only: not over the zone, which shares their manager.
    VXRecordPerformer* p = FindPerformer(objects_, who);
    if (!p)
        return VX_OK;
    int64_t v = word1;
    if (mode == int32_t(kNumberModeLife))
        v = int64_t(word1) - int32_t(p->Words()[kLifeWord]);
    else if (mode == int32_t(kNumberModeMagic))
        v = int64_t(word1) - int32_t(p->Words()[kMagicWord]);
    v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    if (v == 0)
        return VX_OK;
    int32_t direction = 0;
    if (v > 0) {
        direction = kNumberRising;
    } else if (style == kNumberStyleMiss) {
        direction = kNumberFalling;
    } else if (VXRecordPerformer* from = FindPerformer(objects_, source)) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        from->GetMapPosition(&x0, &y0);
        p->GetMapPosition(&x1, &y1);
        direction = DirectionTo(x0, y0, x1, y1);
    }
    std::vector<NumberShown> shown;
    PlanNumbers(v, pieces, platform::TickCount(), numberPaceTick_, &shown, &numberPaceTick_);
    for (const NumberShown& n : shown)
        ShowNumberOverHead(who, n.value, n.delayMs, direction, mode, style);
    return VX_OK;
}
