// The client's message dispatcher over any body: the first four bytes pick the message id (a few
// values fold onto the ids it reads, so the fuzzer meets them often), the rest is the body.
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

const uint32_t kIds[] = {3, 4, 5, 0x20000, 0x30001, 0x41007, 0x41009, 0x4100b, 0x4100f, 0x41011, 0x4101b, 0x44000,
                         0x44001};

VXSimulationClientManager& Client() {
    static VXSimulationClientManager* client = [] {
        auto* c = new VXSimulationClientManager;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx_fuzz_onmessage";
        std::filesystem::create_directories(folder);
        const std::string narrow = folder.string();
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
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + body);
    VXNetWriteHeader(frame.data(), static_cast<uint32_t>(frame.size()), 2, id);
    std::copy(data + 4, data + 4 + body, frame.begin() + VX_NET_HEADER_SIZE);
    VXSimulationClientManager& client = Client();
    client.OnMessage(frame.data(), frame.size());
    // The frame's pass hands the notices on, so the queue never grows without end.
    client.Update();
    return 0;
}
