/*
 * Writes the numbered blocks of the pack to a temporary folder, serves it through nginx, and
 * checks each block as the updater's downloader fetches it.
 */
#include "PackServer.h"

#include <cstdio>

namespace vxbench {

PackServer::PackServer() {
    // Fast to write and not compressible by anyone along the way.
    std::string block = vxtest::PatternBytes(kMiB, 5);
    FILE* f = std::fopen((root.Path() + "pack.vxp.txt").c_str(), "wb");
    for (uint32_t i = 0; f && i < kBlocks; ++i) {
        // The block's number is its first byte. With 256 blocks each value from 0 to 255 occurs
        // once, so FetchPackRanges notices a range taken from the wrong offset.
        block[0] = char(i);
        std::fwrite(block.data(), 1, block.size(), f);
    }
    if (f)
        std::fclose(f);
    ok = nginx.Start(root.Path());
    url = nginx.Url("/pack.vxp.txt");
}

PackServer& SharedPackServer() {
    static PackServer server;
    return server;
}

bool FetchPackRanges(VXHttpDownloader& d, const std::u16string& url, std::vector<uint8_t>& buffer) {
    for (uint32_t i = 0; i < kBlocks; ++i) {
        int32_t got = 0;
        if (d.DownloadRange(url.c_str(), buffer.data(), uint32_t(buffer.size()), &got, int32_t(i * kMiB),
                            int32_t(kBlocks * kMiB)) != 0 ||
            got != int32_t(kMiB) || buffer[0] != uint8_t(i))
            return false;
    }
    return true;
}

} // namespace vxbench
