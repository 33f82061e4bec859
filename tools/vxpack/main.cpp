// vxpack: builds an update pack (.vxp) and its block check list (.vxs) from a folder, and
// prints the values the version list needs for it.
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxpack/PackWriter.h"

#include "platform/Utf.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    VXToolCommandLine line(
        "vxpack",
        "usage: vxpack [--store] [--level N] [--chunk BYTES] [--title TEXT] [--scramble HEX] FOLDER OUTBASE\n"
        "Packs FOLDER into OUTBASE.vxp and OUTBASE.vxs and prints crc=, ZipSize=, UnzipSize=, files=.\n"
        "  --store          no compression (--level 0)\n"
        "  --level N        compression level, 0 to 9\n"
        "  --chunk BYTES    size of the pieces a file is packed in\n"
        "  --title TEXT     the pack's title\n"
        "  --scramble HEX   the pack's scramble key\n",
        {{"--store", false}, {"--level", true}, {"--chunk", true}, {"--title", true}, {"--scramble", true}});
    if (int status = line.Parse(argc, argv, 2, 2); status >= 0)
        return status;
    vxpack::Options options;
    if (line.Has("--level")) {
        long level = 0;
        if (!line.NumberValue("--level", 0, 9, &level))
            return line.Refuse("--level must be a number from 0 to 9");
        options.level = int(level);
    }
    if (line.Has("--store"))
        options.level = 0;
    if (line.Has("--chunk"))
        options.chunkSize = uint32_t(std::strtoul(line.Value("--chunk").c_str(), nullptr, 10));
    if (line.Has("--title"))
        options.title = platform::FromUtf8(line.Value("--title"));
    if (line.Has("--scramble"))
        options.scramble = int32_t(std::strtoul(line.Value("--scramble").c_str(), nullptr, 16));
    if (options.chunkSize == 0)
        return line.Refuse("--chunk must be a number above 0");
    vxpack::Summary summary;
    std::string error;
    if (!vxpack::BuildPack(line.Words()[0], line.Words()[1], options, &summary, &error)) {
        std::fprintf(stderr, "vxpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("crc=%08X\nZipSize=%" PRIu64 "\nUnzipSize=%" PRIu64 "\nfiles=%u\n", summary.blockListCrc,
                summary.packSize, summary.plainSize, summary.files);
    return 0;
}
