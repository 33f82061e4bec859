// Whole unpack of an untrusted pack into a scratch folder: chunk counts, lengths and inflation.
#include "platform/Utf.h"
#include "updater/CPackCompress.h"
#include "updater/VXUpdateLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Owns one temporary folder for the whole process, holding the pack file, the unpacked output and
// the updater's log. Each input replaces the pack and starts with an empty output folder, so
// nothing unpacked from one input affects the next. Extraction runs only after the index has been
// read successfully.
struct Scratch {
    std::string root;
    Scratch() {
        // Memory-backed when possible: every unpack ends with a file-system sync.
        char shm[] = "/dev/shm/vx-fuzz-unpack-XXXXXX";
        char tmp[] = "/tmp/vx-fuzz-unpack-XXXXXX";
        const char* made = ::mkdtemp(shm);
        // mkdtemp returns null when it cannot create the folder, which selects the second
        // template.
        root = made ? made : ::mkdtemp(tmp);
        std::u16string folder = platform::FromUtf8(root + "/");
        SetUpdaterLogFolder(folder.c_str());
    }
    ~Scratch() { std::filesystem::remove_all(root); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    std::string packPath = scratch.root + "/p.vxp";
    std::string out = scratch.root + "/out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::FILE* f = std::fopen(packPath.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the bytes to disk before the pack is opened by path.
    std::fclose(f);
    CPackCompress pack;
    std::u16string wide = platform::FromUtf8(packPath);
    pack.SetPackPath(wide.c_str());
    if (pack.ReadIndex()) {
        std::u16string base = platform::FromUtf8(out + "/");
        uint32_t start = 0;
        pack.ExtractAll(base.c_str(), &start);
    }
    // Keeps text from building up in the log folder over many inputs.
    std::filesystem::remove(scratch.root + "/debug.txt");
    return 0;
}
