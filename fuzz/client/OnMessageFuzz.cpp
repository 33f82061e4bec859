// The client's message dispatcher over any body: the first four bytes pick the message id (a few
// values fold onto the ids it reads, so the fuzzer meets them often), the rest is the body. The
// client is in a zone on the default map with a player and a non-player character beside its
// actor before each input (re-entered when an input left the world), and a body's word 0 below 4
// names one of them, so the in-game rows reach real objects.
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXRecordPerformer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

const uint32_t kIds[] = {3,       4,       5,       0x20000, 0x30001, 0x41007, 0x41009, 0x4100b, 0x4100f,
                         0x41011, 0x4101b, 0x44000, 0x44001, 0x40000, 0x40001, 0x40005, 0x4000c, 0x4000f,
                         0x40013, 0x40021, 0x400010, 0x4100d, 0x4100e, 0x42003, 0x42004, 0x42005, 0x42006,
                         0x42007, 0x4200a, 0x4200b, 0x43000, 0x45002, 0x45003, 0x45004};

constexpr uint32_t kZone = 900;
constexpr uint32_t kActor = 0x100;
constexpr uint32_t kPlayer = 0x200;
constexpr uint32_t kNpc = 0x300;
const uint32_t kNames[] = {kActor, kPlayer, kNpc, kZone};
constexpr size_t kEffectLimit = 32;

void Deliver(VXSimulationClientManager& client, uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(frame.data(), static_cast<uint32_t>(frame.size()), 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    client.OnMessage(frame.data(), frame.size());
}

// A performer's first 102 record words: visible, active, at (x, y), aiming at `target`.
std::vector<uint32_t> Record(uint32_t id, int32_t x, int32_t y, uint32_t target) {
    std::vector<uint32_t> w(102);
    w[0] = id;
    w[2] = 'N';
    w[55] = target;
    w[56] = w[57] = 1;
    w[58] = 100;
    w[60] = 50;
    w[64] = uint32_t(x);
    w[65] = uint32_t(y);
    w[68] = 2;
    return w;
}

void EnterWorld(VXSimulationClientManager& client) {
    VXByteWriter enter;
    enter.U32(0);
    enter.U32(kZone);
    enter.U32(1); // the default map
    std::vector<uint32_t> actor = Record(kActor, 400, 300, kNpc);
    actor.resize(VXActor::kRecordWords);
    for (uint32_t v : actor)
        enter.U32(v);
    Deliver(client, 0x4100c, enter.Bytes());
    const struct {
        uint32_t id, type;
        int32_t x;
    } others[] = {{kPlayer, 0, 480}, {kNpc, 1, 640}};
    for (const auto& o : others) {
        VXByteWriter w;
        w.U32(o.id);
        w.U32(o.type);
        for (uint32_t v : Record(o.id, o.x, 300, kActor))
            w.U32(v);
        Deliver(client, 0x40000, w.Bytes());
    }
}

VXSimulationClientManager& Client() {
    static VXSimulationClientManager* client = [] {
        auto* c = new VXSimulationClientManager;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx_fuzz_onmessage";
        std::filesystem::create_directories(folder);
        const std::string narrow = folder.string();
        VXMapDescription map;
        std::string error;
        if (!VXParseMapDescription(VXDefaultMapDescription(), &map, &error) || !VXBuildMap(map, narrow, &error))
            std::abort();
        c->GetConfig().SetBasePath(std::u16string(narrow.begin(), narrow.end()));
        c->Init();
        return c;
    }();
    return *client;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t id = VXLoadLE32(data);
    if (id < 0x100)
        id = kIds[id % (sizeof kIds / sizeof kIds[0])];
    const size_t body = std::min<size_t>(size - 4, VX_NET_MAX_FRAME - VX_NET_HEADER_SIZE);
    std::vector<uint8_t> bytes(data + 4, data + 4 + body);
    if (bytes.size() >= 4 && VXLoadLE32(bytes.data()) < 4)
        VXStoreLE32(bytes.data(), kNames[VXLoadLE32(bytes.data())]);
    VXSimulationClientManager& client = Client();
    // Effects end only as frames draw them: a long run starts over before they pile up.
    if (client.IsInGame() && client.GetEffects().GetIds().size() > kEffectLimit)
        Deliver(client, 0x4100d, {});
    if (!client.IsInGame())
        EnterWorld(client);
    Deliver(client, id, bytes);
    // The frame's pass hands the notices on, so the queue never grows without end.
    client.Update();
    return 0;
}
