// Game records: the messages that carry pieces of a performer's information record between the
// client and the world server. One table of runs (body word, record word, count; per class)
// serves parsing, serialising and the dispatcher's own copies.
#pragma once

#include "core/VXResult.h"

#include <cstddef>
#include <cstdint>

class VXPerformer;
class VXSimulationObject;
class VXSimulationObjectManager;

inline constexpr uint32_t VX_REC_FULL = 0x40000;
inline constexpr uint32_t VX_REC_HEAD = 0x40001;
inline constexpr uint32_t VX_REC_PROFILE = 0x40002;
inline constexpr uint32_t VX_REC_STATE = 0x40005;
inline constexpr uint32_t VX_REC_GROUP = 0x4000c;
inline constexpr uint32_t VX_REC_SKILLS = 0x4000f;
inline constexpr uint32_t VX_REC_POSITION = 0x40013;
inline constexpr uint32_t VX_REC_LIFE = 0x40018;
inline constexpr uint32_t VX_REC_WIDE = 0x4001d;
inline constexpr uint32_t VX_REC_TAIL = 0x40021;
inline constexpr uint32_t VX_REC_BUFFS = 0x40022;
inline constexpr uint32_t VX_REC_SKILL_BAR = 0x400010;

// Columns of the table: the actor's record, the non-player character's.
inline constexpr int VX_REC_PLAYER = 0;
inline constexpr int VX_REC_NPC = 1;

struct VXRecordRun {
    uint16_t body;  // first body word
    uint16_t info;  // first record word
    uint16_t count; // words
};

struct VXGameRecordRow {
    uint32_t id;
    bool typed;       // body word 1 carries the object type
    bool sent;        // the client may send it
    uint16_t bodyWords[2]; // per column; 0: the column has no such record
    uint8_t runCount[2];
    VXRecordRun runs[2][4];
};

// The row of a message id, or null when the id carries no record.
const VXGameRecordRow* VXFindGameRecord(uint32_t messageId);
// Every row, for tests and the fuzz target.
const VXGameRecordRow* VXGameRecordRows(size_t* count);

// Writes a received record (a whole frame: header and body) into a world object. fresh is 1 for
// a new object or a record that replaces it, 0 when 0x40000 or 0x40001 refresh an existing one.
// size is what the buffer holds; the frame's extent is the header's length. 0 when applied, or
// when a position arrives for a performer in state 3. VX_E_DATA when the record is dropped and
// the object left as it was: a header length above size or below the header, an id without a
// record, a body shorter than its record, a players-only record on a non-player character, an object without a record, a
// type word that is not the class's, or 0x40000/0x40001 whose record id is not the body's id.
VXResult VXParseObjectRecord(VXSimulationObject* object, const uint8_t* frame, size_t size, uint32_t fresh);
// The same for a body already cut from its frame (the dispatcher's in-place batches).
VXResult VXParseObjectRecordBody(VXSimulationObject* object, uint32_t messageId, const uint8_t* body, size_t size,
                                 uint32_t fresh);

// Fills an outgoing frame from the object held under objectId: header (magic, length, channel 2,
// message id, checksums 0 for the sender) and body. The look-up's error when the object is not
// held; VX_E_BAD_ARG for an id the client does not send, a players-only record for a
// non-player character or an object without a record; VX_E_RANGE when capacity is short.
// Nothing is written on failure. length receives the frame's length.
VXResult VXSerializeGameMessage(VXSimulationObjectManager& objects, uint32_t objectId, uint8_t* frame,
                                size_t capacity, uint32_t messageId, uint32_t* length = nullptr);

// Called when a record changes what a performer's buff effects show (0x40005 with a new state,
// every 0x40022). The skill-use code installs it; null calls nothing.
using VXBuffRefreshHook = void (*)(void* context, VXPerformer* performer);
void VXSetBuffRefreshHook(VXBuffRefreshHook hook, void* context);
