// The container reader over arbitrary bytes: enciphered lines, binary pages and plain text.
#include "core/EncTextFile.h"

#include <cstdint>
#include <cstdio>

namespace {
void* ReadSomePage(FILE* stream) {
    static char page[32];
    return std::fread(page, 1, sizeof page, stream) == sizeof page ? page : nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* stream = fmemopen(size ? const_cast<uint8_t*>(data) : nullptr, size ? size : 1, "rb");
    if (!stream)
        return 0;
    EncTextFile::SetPageReader(ReadSomePage);
    EncTextFile file;
    void* page = nullptr;
    file.ReadStream(stream, &page);
    std::fclose(stream);
    VXChar buffer[64];
    while (file.GetLine(buffer, sizeof buffer / sizeof buffer[0])) {
    }
    for (uint32_t i = 0; i < file.GetLineCount(); ++i) {
        const EncTextLine* line = file.GetLineAt(i);
        if (line->length % 8 != 0 || line->length < line->text.size() * 2 + 2)
            __builtin_trap();
        // A NUL always ends a line's text, in containers and plain files alike.
        if (line->text.find(u'\0') != std::u16string::npos)
            __builtin_trap();
    }
    return 0;
}
