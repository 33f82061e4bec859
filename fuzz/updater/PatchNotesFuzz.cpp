// Patch notes as the server sends them: 8-bit text widened for the notes box. First byte: bit 0
// says the file went on past what was read. A cut never adds text, and nothing widens to more
// UTF-16 units than it had bytes.
#include "updater/VXUpdaterApp.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const std::u16string whole = VXWidenPatchNotes(text, length, false);
    if (whole.size() > length)
        __builtin_trap();
    if (data[0] & 1) {
        const std::u16string cut = VXWidenPatchNotes(text, length, true);
        if (cut.size() > whole.size())
            __builtin_trap();
    }
    return 0;
}
