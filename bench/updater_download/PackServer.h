// The 256 MiB pack that the download benchmarks fetch from nginx on loopback in 1 MiB ranges,
// and the updater's range loop over it; one server for the whole process.
#pragma once

#include "Nginx.h"
#include "PatchServer.h"
#include "updater/VXHttpDownloader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxbench {

constexpr uint32_t kMiB = 1048576;
constexpr uint32_t kBlocks = 256;

struct PackServer {
    vxtest::TempFolder root;
    vxtest::Nginx nginx;
    std::string url;
    bool ok = false;
    PackServer();
};

PackServer& SharedPackServer();

// Every block of the pack through d into buffer (at least VXHttpDownloader::kRangeBufferSize),
// each checked by its first byte; false at the first failure.
bool FetchPackRanges(VXHttpDownloader& d, const std::u16string& url, std::vector<uint8_t>& buffer);

} // namespace vxbench
