/*
 * Appends lines to the updater's log, and offers helpers that create folders and compute a file's
 * CRC. The log folder is shared state, and the file name is joined to it directly, so a folder
 * that is set must end in a separator.
 */
#include "updater/VXUpdateLog.h"

#include "core/VXString.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Utf.h"

#include <cstdio>
#include <memory>
#include <zlib.h>

namespace {

// Unset: the folder of the running program.
std::u16string& LogFolder() {
    static std::u16string folder = platform::FromUtf8(platform::FolderOf(platform::ProgramPath()));
    return folder;
}

} // namespace

void SetUpdaterLogFolder(const VXChar* folder) {
    LogFolder() = folder ? std::u16string(folder) : platform::FromUtf8(platform::FolderOf(platform::ProgramPath()));
}

std::string UpdaterLogPath() { return platform::HostPath(LogFolder() + u"debug.txt"); }

void UpdaterLog(const VXChar* text) {
    // Opening and closing on each call leaves no line waiting in a buffer; if the file cannot be
    // opened, the line is dropped.
    FILE* file = std::fopen(UpdaterLogPath().c_str(), "ab");
    if (!file)
        return;
    std::string bytes = platform::ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
    if (bytes.size() > 256) {
        // Cut at a character boundary.
        size_t n = 256;
        // bytes[n] is the first byte to be cut. If a three-byte character fills bytes 255 to 257,
        // n steps back to 255 and the whole character goes.
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
        bytes.resize(n);
    }
    bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void MakeDirectories(const VXChar* path) {
    if (!path)
        return;
    std::u16string_view text(path);
    size_t first = text.find_first_of(u"\\/");
    // A path without a separator creates nothing.
    if (first == std::u16string_view::npos)
        return;
    std::string host = platform::HostPath(text);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (!host.empty())
        platform::MakeDirectories(host);
}

// A result of 0 is ambiguous: a null path, a file that cannot be opened and an empty file all give
// it.
uint32_t FileCrc32(const VXChar* path) {
    if (!path)
        return 0;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return 0;
    constexpr size_t kBlock = 1 << 20;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBlock]);
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t n;
    // Feeding each result into the next call gives the CRC of the whole file with one block in
    // memory.
    while ((n = std::fread(buffer.get(), 1, kBlock, file)) > 0)
        crc = crc32(crc, buffer.get(), static_cast<uInt>(n));
    std::fclose(file);
    return static_cast<uint32_t>(crc);
}
