// A row file from the input: every column the header names (up to a few) is located and read.
#include "core/VXFile.h"
#include "world/VXSimulationMapResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    VXFile file;
    file.OpenMemory(data, uint32_t(size), 0);
    std::vector<uint8_t> picture;
    for (uint32_t column = 0; column < 6; ++column) {
        picture.clear();
        if (VXReadRowPicture(file, column, picture) == VX_OK && picture.empty())
            __builtin_trap(); // a found picture is never empty
    }
    // The same bytes as a request name.
    std::vector<char16_t> name(size / 2 + 1, 0);
    std::memcpy(name.data(), data, size / 2 * 2);
    uint32_t column = 0, row = 0;
    VXParsePieceName(name.data(), &column, &row);
    return 0;
}
