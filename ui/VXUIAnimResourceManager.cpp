/*
 * Hands out UI animations by identifier from a small list that owns them, and reads a file from
 * under the root folder when the list has no entry for it. Load asks PathOf for the file name, so
 * the root has to be set before the first load. Callers get plain pointers, which dangle once
 * Clear runs or a later load pushes their entry out.
 */
#include "ui/VXUIAnimResourceManager.h"

#include "core/VXFile.h"
#include "core/VXText.h"

#include <new>

VXResult VXUIAnimResourceManager::Init() {
    entries_.reserve(kLimit);
    return VX_OK;
}

VXString VXUIAnimResourceManager::PathOf(uint32_t id) const {
    // Built by appending: formatted output stops at 255 characters, a deep installation does not.
    VXString path = root_;
    uint32_t n = root_.GetLength();
    // A separator is added only when the root lacks one; an empty root gives a path that starts
    // with a backslash.
    if (n == 0 || (root_.GetAt(n - 1) != u'\\' && root_.GetAt(n - 1) != u'/'))
        path += u"\\";
    VXChar name[16];
    // Identifier 9 becomes 00009.s01. Even a ten-digit identifier needs just 15 characters with
    // its terminator, so 16 are enough.
    FormatWide(name, 16, u"%05u.s01", id);
    path += u"resource\\ui\\";
    path += name;
    return path;
}

VXResult VXUIAnimResourceManager::Load(uint32_t id, VXResourceAnimation** animation) {
    *animation = nullptr;
    // A hit does not move its entry, so the order stays that of loading, not of last use.
    for (auto& entry : entries_)
        if (entry.first == id) {
            *animation = entry.second.get();
            return VX_OK;
        }
    VXResult result = VX_OK;
    std::unique_ptr<VXResourceAnimation> loaded(VXNewInitialised<VXResourceAnimation>(&result));
    if (!loaded)
        return result;

    // The whole file in one read, then parsed from memory.
    VXString path = PathOf(id);
    VXFile disk;
    if (!disk.Open(path.GetBuffer(), 0x8000)) {
        VXSayDamagedPicture(path.GetBuffer(), nullptr);
        return VX_E_FILE;
    }
    disk.SeekToEnd();
    uint32_t size = disk.Tell();
    disk.SeekToBegin();
    if (size == 0 || size == UINT32_MAX) {
        VXSayDamagedPicture(path.GetBuffer(), nullptr);
        return VX_E_FILE;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
    if (!bytes)
        return VX_E_OUT_OF_MEMORY;
    if (disk.Read(bytes.get(), size) != size)
        return VX_E_FILE;
    disk.Close();
    VXFile memory;
    if (!memory.OpenMemory(bytes.get(), size, 0))
        return VX_E_FILE;
    result = loaded->Load(&memory);
    VXSayDamagedPicture(path.GetBuffer(), loaded.get());
    if (result != VX_OK)
        return result;
    // The oldest goes only once the new one is in hand, so a failed load drops nothing.
    if (entries_.size() >= kLimit)
        entries_.erase(entries_.begin());
    *animation = loaded.get();
    // Moving the unique_ptr leaves the animation itself where it is, so the pointer already given
    // out stays good.
    entries_.emplace_back(id, std::move(loaded));
    return VX_OK;
}

void VXUIAnimResourceManager::Clear() {
    std::vector<std::pair<uint32_t, std::unique_ptr<VXResourceAnimation>>>().swap(entries_);
    entries_.reserve(kLimit);
}
