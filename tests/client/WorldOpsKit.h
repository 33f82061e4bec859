// Helpers of the in-game client tests: a zone on the default map entered by 0x4100c, objects
// appearing by 0x40000, and reading what the fake world server received.
#pragma once

#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXClientZone.h"
#include "world/VXRecordPerformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace worldkit {

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

inline constexpr uint32_t kActorId = 0x1234567;
inline constexpr uint32_t kZoneId = 900;
inline constexpr uint32_t kMapId = 1;


// Page 1 is the one page this installation holds.
inline InstallationSpec Spec() {
    InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}};
    spec.fonts = false;
    return spec;
}

// ASSERT_TRUE returns from this function alone, so after a failure the calling test runs on
// without a map unless it checks for a fatal failure itself.
inline void BuildMap(const std::string& folder) {
    VXMapDescription map;
    std::string error;
    ASSERT_TRUE(VXParseMapDescription(VXDefaultMapDescription(), &map, &error)) << error;
    // Each piece shows its column and row, so a golden shows a piece drawn in the wrong place.
    map.pieceNumbers = true;
    ASSERT_TRUE(VXBuildMap(map, folder, &error)) << error;
}

// The size in the header counts the header itself. The seal goes on last, over the full size, once
// the header and body are in place.
inline std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(f.data(), uint32_t(f.size()), 2, id);
    std::copy(body.begin(), body.end(), f.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(f.data(), uint32_t(f.size()));
    return f;
}

inline void Deliver(VXSimulationClientManager& c, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame = Frame(id, body);
    // The buffer is padded with zeros to the largest frame, and that padded size is what OnMessage
    // gets. The true length of the message stands in its header alone.
    frame.resize(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    c.OnMessage(frame.data(), frame.size());
}

// 0x4100c: the actor at (x, y) enters zone kZoneId on the default map.
inline void EnterGame(VXSimulationClientManager& c, int32_t x = 400, int32_t y = 300, uint32_t allyFlags = 0) {
    // Words not set below stay 0. The vector's size fixes how much follows the three leading words
    // of the body.
    std::vector<uint32_t> record(VXActor::kRecordWords);
    record[0] = kActorId;
    record[56] = record[57] = 1;
    // A negative coordinate travels as its two's complement, so -1 is sent as 0xFFFFFFFF.
    record[64] = uint32_t(x);
    record[65] = uint32_t(y);
    record[VXInfo::kAllyFlags] = allyFlags;
    VXByteWriter w;
    w.U32(0);
    w.U32(kZoneId);
    w.U32(kMapId);
    for (uint32_t v : record)
        w.U32(v);
    Deliver(c, 0x4100c, w.Bytes());
}

// 0x40000 of a new player (type 0) or non-player character (type 1) with some words set.
inline void Appear(VXSimulationClientManager& c, uint32_t id, uint32_t type, int32_t x, int32_t y,
            std::map<uint32_t, uint32_t> words = {}) {
    // emplace leaves a key that is already there, so the caller's words win over these defaults:
    // passing {{56, 5}} sends 5 in word 56. Overriding word 0 makes the record differ from the id
    // sent ahead of it.
    words.emplace(0, id);
    words.emplace(56, 1);
    words.emplace(57, 1);
    words.emplace(64, uint32_t(x));
    words.emplace(65, uint32_t(y));
    VXByteWriter w;
    w.U32(id);
    w.U32(type);
    // The record is 102 words long whatever the map holds; a key of 102 or more is silently left
    // out.
    for (uint32_t i = 0; i < 102; ++i)
        w.U32(words.count(i) ? words[i] : 0);
    Deliver(c, 0x40000, w.Bytes());
}

inline VXRecordPerformer* Performer(VXSimulationClientManager& c, uint32_t id) {
    VXSimulationObject* object = nullptr;
    if (c.GetObjectManager().Find(id, &object) != VX_OK)
        return nullptr;
    // The class is checked before the cast because static_cast checks nothing at run time. An
    // unknown id and an object of another class both give null, so a test can't tell them apart by
    // the result.
    uint32_t cls = object->GetClassId();
    return cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC ? static_cast<VXRecordPerformer*>(object) : nullptr;
}

inline std::vector<uint32_t> ZoneChildren(VXClientZone* zone) {
    std::vector<uint32_t> ids;
    uint32_t count = 0;
    zone->GetChildCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        zone->GetChild(i, &id);
        ids.push_back(id);
    }
    return ids;
}

inline bool Contains(const std::vector<uint32_t>& v, uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

inline VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

// The result is a copy in the order of the server's events; frames that arrive later need a new
// call.
inline std::vector<ServerEvent> FramesSeen(const GameServer& server, uint32_t id) {
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" && uint32_t(e.id) == id)
            frames.push_back(e);
    return frames;
}

// The high half of a byte comes first: 0x4f gives "4f".
inline std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b)
        s += digits[c >> 4], s += digits[c & 15];
    return s;
}

// Uses the same writer as the message bodies, so the text can be compared with Hex of received
// bytes without regard to byte order.
inline std::string Words(std::initializer_list<uint32_t> words) {
    VXByteWriter w;
    for (uint32_t v : words)
        w.U32(v);
    return Hex(w.Bytes());
}


} // namespace worldkit
