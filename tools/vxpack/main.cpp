// vxpack: builds an update pack (.vxp) and its block check list (.vxs) from a folder, and
// prints the values the version list needs for it.
#include "tools/vxpack/PackWriter.h"

#include "platform/Utf.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int Usage() {
    std::fprintf(stderr,
                 "usage: vxpack [--store] [--level N] [--chunk BYTES] [--title TEXT] [--scramble HEX] FOLDER OUTBASE\n"
                 "writes OUTBASE.vxp and OUTBASE.vxs and prints crc=, ZipSize=, UnzipSize=, files=\n");
    return 2;
}

int main(int argc, char** argv) {
    vxpack::Options options;
    std::string folder, outBase;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--store")
            options.level = 0;
        else if (arg == "--level" && hasValue)
            options.level = std::atoi(argv[++i]);
        else if (arg == "--chunk" && hasValue)
            options.chunkSize = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--title" && hasValue)
            options.title = platform::FromUtf8(argv[++i]);
        else if (arg == "--scramble" && hasValue)
            options.scramble = int32_t(std::strtoul(argv[++i], nullptr, 16));
        else if (arg.rfind("--", 0) == 0)
            return Usage();
        else if (folder.empty())
            folder = arg;
        else if (outBase.empty())
            outBase = arg;
        else
            return Usage();
    }
    if (folder.empty() || outBase.empty() || options.chunkSize == 0)
        return Usage();
    vxpack::Summary summary;
    std::string error;
    if (!vxpack::BuildPack(folder, outBase, options, &summary, &error)) {
        std::fprintf(stderr, "vxpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("crc=%08X\nZipSize=%" PRIu64 "\nUnzipSize=%" PRIu64 "\nfiles=%u\n", summary.blockListCrc,
                summary.packSize, summary.plainSize, summary.files);
    return 0;
}
