// vxpack: builds an update pack (.vxp) and its block check list (.vxs) from a folder, and
// prints the values the version list needs for it.
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxpack/PackWriter.h"

#include "platform/Utf.h"

#include <cinttypes>
#include <cstdio>
#include <string>

// Turns the options into vxpack::Options, builds the pack and prints the figures. A failed build
// gives status 1 and prints no figures on standard output.
int main(int argc, char** argv) {
    VXToolCommandLine line(
        "vxpack",
        "usage: vxpack [--store] [--level N] [--chunk BYTES] [--title TEXT] [--scramble HEX] FOLDER OUTBASE\n"
        "Packs FOLDER into OUTBASE.vxp and OUTBASE.vxs and prints crc=, ZipSize=, UnzipSize=, files=.\n"
        "  --store          no compression (--level 0)\n"
        "  --level N        compression level, 0 (none) to 9 (smallest); default 6\n"
        "  --chunk BYTES    each file is packed in pieces of this many bytes, each compressed on its\n"
        "                   own: 1 to 67108864 (64 MiB, the largest piece the updater unpacks);\n"
        "                   default 1048576\n"
        "  --title TEXT     a title kept in the pack's index (UTF-8); the updater reads it and shows\n"
        "                   it nowhere; default none\n"
        "  --scramble HEX   the word that hides the pieces' lengths in the pack, 1 to 8 hexadecimal\n"
        "                   digits (0 to FFFFFFFF); the updater reads any; default 5A17C3E1\n"
        "A number outside its range, or with any other character, is refused with status 2.\n",
        {{"--store", false}, {"--level", true}, {"--chunk", true}, {"--title", true}, {"--scramble", true}});
    if (int status = line.Parse(argc, argv, 2, 2); status >= 0)
        return status;
    vxpack::Options options;
    // Shared by the numeric options; each one is range-checked before it is narrowed to its
    // field's type.
    long number = 0;
    if (line.Has("--level")) {
        if (!line.NumberValue("--level", 0, 9, &number))
            return line.Refuse("--level must be a number from 0 to 9");
        options.level = int(number);
    }
    // Comes after --level so that it wins when both are given: "--level 9 --store" packs at level
    // 0.
    if (line.Has("--store"))
        options.level = 0;
    if (line.Has("--chunk")) {
        // The lower limit of 1 matters because AddFileData reads a chunk size of 0 as its default
        // block size.
        if (!line.NumberValue("--chunk", 1, vxpack::kMaxChunkSize, &number))
            return line.Refuse("--chunk must be a number from 1 to " + std::to_string(vxpack::kMaxChunkSize));
        options.chunkSize = uint32_t(number);
    }
    if (line.Has("--title"))
        options.title = platform::FromUtf8(line.Value("--title"));
    if (line.Has("--scramble")) {
        if (!line.NumberValue("--scramble", 0, 0xFFFFFFFFL, &number, 16))
            return line.Refuse("--scramble must be 1 to 8 hexadecimal digits (0 to FFFFFFFF)");
        // Goes through uint32_t so that the upper half of the range keeps its bit pattern:
        // FFFFFFFF becomes -1.
        options.scramble = int32_t(uint32_t(number));
    }
    vxpack::Summary summary;
    std::string error;
    if (!vxpack::BuildPack(line.Words()[0], line.Words()[1], options, &summary, &error)) {
        std::fprintf(stderr, "vxpack: %s\n", error.c_str());
        return 1;
    }
    // The crc is that of the .vxs list, not of the pack. ZipSize is the whole .vxp file, and
    // UnzipSize is the sum of the plain file sizes without any index or chunk heads.
    std::printf("crc=%08X\nZipSize=%" PRIu64 "\nUnzipSize=%" PRIu64 "\nfiles=%u\n", summary.blockListCrc,
                summary.packSize, summary.plainSize, summary.files);
    return 0;
}
