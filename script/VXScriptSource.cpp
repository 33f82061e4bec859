/*
 * Loads a script through EncTextFile and copies its lines to the caller. The first four bytes are
 * checked beforehand, because only plain text arrives in pieces that have to be joined again.
 */
#include "script/VXScriptSource.h"

#include "core/EncTextFile.h"
#include "core/VXByteReader.h"
#include "core/VXString.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

VXResult ReadScriptLines(const VXChar* path, std::vector<std::u16string>* lines) {
    lines->clear();
    std::unique_ptr<FILE, FileCloser> file(platform::OpenFile(std::u16string_view(path, WideLength(path)), "rb"));
    if (!file)
        return VX_E_FILE;
    // A file shorter than four bytes counts as plain. The rewind lets ReadStream see these bytes
    // again.
    uint8_t head[4] = {};
    bool plain = std::fread(head, 1, 4, file.get()) != 4 || VXLoadLE32(head) != kEncTextMagic;
    std::rewind(file.get());
    EncTextFile text;
    VXResult r = text.ReadStream(file.get());
    // Running out of memory is tolerated: the lines held so far are still returned.
    if (r != VX_OK && r != VX_E_OUT_OF_MEMORY)
        return VX_E_FILE;
    bool joining = false;
    for (uint32_t i = 0; i < text.GetLineCount(); ++i) {
        const std::u16string& line = text.GetLineAt(i)->text;
        if (joining)
            lines->back() += line;
        else
            lines->push_back(line);
        // A plain line is read in pieces; put a long one back together so that its length shows.
        joining = plain && line.size() >= kEncTextMaxPlainLine && line.back() != u'\n';
    }
    return VX_OK;
}
