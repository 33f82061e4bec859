/*
 * Creates, loads and saves one map mass and answers queries about its grid, image and covering
 * entries. Each way in (new, file or packed block) starts with Release, gets a file id, fills the
 * object list and finishes with TakeRoot, which caches the mass info and its covering sibling. The
 * getters work through those two pointers and answer -1, 0, null or VX_E_DATA while they are null.
 * Pointers handed out are good only until the next Release.
 */
#include "resources/VXResourceMapMass.h"

#include "core/ZContext.h"

#include <new>
#include <vector>

namespace {
// deflate cannot pack more than about 1032 bytes into one; a stated size beyond that is a lie
// and must not decide how much memory is taken.
constexpr uint64_t kMaxInflateRatio = 1032;
} // namespace

VXResourceMapMass::~VXResourceMapMass() { Release(); }

// The cached pointers go together with the objects they point to. The file id is given back after
// the objects are deleted, since their own ids still carry it until then.
void VXResourceMapMass::Release() {
    massInfo_ = nullptr;
    covering_ = nullptr;
    DeleteObjects();
    ReleaseFileId(&fileId_);
    rootId_ = 0;
}

void VXResourceMapMass::TakeRoot() {
    // With no object to carry it, the file id is given back at once.
    if (Objects().empty()) {
        ReleaseFileId(&fileId_);
        return;
    }
    rootId_ = Objects().front()->GetId();
    massInfo_ = VXResourceCast<VXMapMassInfo>(Objects().front());
    covering_ = massInfo_ ? VXFindResource<VXConveringInfo>(massInfo_->GetNextSibling()) : nullptr;
}

VXResult VXResourceMapMass::CreateNew() {
    Release();
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    fileId_ = registry->NewFileId();
    if (fileId_ == 0)
        return VX_E_RANGE;
    // The mass info has to be created before the covering info, as TakeRoot takes the front of the
    // object list for the root.
    VXMapMassInfo* info = NewRecord<VXMapMassInfo>(fileId_);
    VXConveringInfo* covering = NewRecord<VXConveringInfo>(fileId_);
    if (!info || !covering) {
        Release();
        return VX_E_OUT_OF_MEMORY;
    }
    // TakeRoot reaches the covering info through this link, so it must be set first.
    info->SetNextSibling(covering->GetId());
    TakeRoot();
    return VX_OK;
}

VXResult VXResourceMapMass::Save(const VXChar* path) {
    if (!massInfo_)
        return VX_E_DATA;
    VXBufferFile buffer;
    // Saving to memory first means that a failure halfway through the records leaves the file at
    // path untouched. The walk also follows the root's next sibling, which brings the covering
    // info along.
    VXResult result = massInfo_->SaveSubtree(&buffer, rootId_);
    if (result != VX_OK)
        return result;
    return VXWriteWholeFile(path, buffer.Data());
}

VXResult VXResourceMapMass::LoadFromFile(const VXChar* path) {
    Release();
    VXFile file;
    if (!path || !file.Open(path, VXFILE_BINARY))
        return VX_E_FILE;
    VXResult result = ReadFileObjects(&file, &fileId_);
    if (result == VX_OK)
        TakeRoot();
    return result;
}

VXResult VXResourceMapMass::LoadFromBuffer(const uint8_t* data, uint32_t dataSize, uint32_t offset,
                                           uint32_t packedSize, uint32_t unpackedSize) {
    Release();
    // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (!data || uint64_t(offset) + packedSize > dataSize)
        return VX_E_BAD_ARG;
    // For 100 packed bytes the largest accepted size is 100 * 1032 + 64 = 103264.
    if (unpackedSize > uint64_t(packedSize) * kMaxInflateRatio + 64)
        return VX_E_DATA;
    VXResourceObjectManager* registry = VXGetResourceRegistry();
    if (!registry)
        return VX_E_BAD_ARG;
    std::vector<uint8_t> unpacked;
    try {
        unpacked.resize(unpackedSize);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    ZContext inflater;
    // Goes in as the room available and comes back as the bytes produced, so ReadAll stops at the
    // real end of the data.
    uint32_t produced = unpackedSize;
    if (inflater.Uncompress(data + offset, packedSize, unpacked.data(), &produced) != VX_OK)
        return VX_E_DATA;
    // Taken only after inflating has succeeded, so the earlier error returns have no id to give
    // back.
    fileId_ = registry->NewFileId();
    if (fileId_ == 0)
        return VX_E_RANGE;
    VXResult result = ReadAll(unpacked.data(), produced, fileId_);
    if (result != VX_OK) {
        ReleaseFileId(&fileId_);
        return result;
    }
    TakeRoot();
    return VX_OK;
}

int16_t VXResourceMapMass::GetCell(uint16_t x, uint16_t y) const {
    return massInfo_ ? massInfo_->GetCell(x, y) : int16_t(-1);
}

uint32_t VXResourceMapMass::GetImageSize() const { return massInfo_ ? massInfo_->GetImageSize() : 0; }

const uint8_t* VXResourceMapMass::GetImageData() const { return massInfo_ ? massInfo_->GetImageData() : nullptr; }

uint32_t VXResourceMapMass::GetCoveringCount() const { return covering_ ? covering_->GetEntryCount() : 0; }

VXResult VXResourceMapMass::GetCovering(uint32_t i, uint32_t* first, uint32_t* second, uint32_t* third) const {
    if (!covering_)
        return VX_E_DATA;
    uint32_t a = 0, b = 0, c = 0;
    // Read into locals so that the caller's outputs stay as they were when the entry does not
    // exist.
    VXResult result = covering_->GetEntry(i, &a, &b, &c);
    if (result != VX_OK)
        return result;
    *first = c;
    *second = a;
    *third = b;
    return VX_OK;
}
