#include "script/VXScriptSource.h"

#include "core/VXString.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

void SplitLines(const std::u16string& text, std::vector<std::u16string>* lines) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            lines->push_back(text.substr(start));
            break;
        }
        lines->push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
}

} // namespace

VXResult ReadScriptLines(const VXChar* path, std::vector<std::u16string>* lines) {
    lines->clear();
    std::unique_ptr<FILE, FileCloser> file(platform::OpenFile(std::u16string_view(path, WideLength(path)), "rb"));
    if (!file)
        return VX_E_FILE;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, n);

    std::u16string text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        // UTF-16 little-endian after its byte-order mark.
        text.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(VXChar(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    } else {
        // Plain text: one byte a character.
        text.reserve(bytes.size());
        for (char c : bytes)
            text.push_back(VXChar(uint8_t(c)));
    }
    // Line ends CR LF read as LF.
    std::u16string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        clean.push_back(text[i]);
    }
    SplitLines(clean, lines);
    return VX_OK;
}
