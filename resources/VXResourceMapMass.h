// Per-file manager of one map mass: a VXMapMassInfo root (grid and image) followed by its
// VXConveringInfo sibling. Loaded from a file or from a zlib-packed block of a map file.
#pragma once

#include "resources/VXMapRecords.h"
#include "resources/VXResourceObjectManager.h"

#include <cstdint>

class VXResourceMapMass : public VXLocalResourceObjectManager {
public:
    static constexpr uint32_t kClassId = VX_RES_MAP_MASS;

    VXResourceMapMass() = default;
    ~VXResourceMapMass() override;
    uint32_t GetClassId() const override { return kClassId; }

    // A new mass info as root and a covering info as its next sibling, under a new file id.
    virtual VXResult CreateNew();
    // VX_E_DATA without a mass info; VX_E_FILE when the file cannot be written.
    virtual VXResult Save(const VXChar* path);
    // VX_E_FILE when the file cannot be opened, or, with nothing loaded, when a record is
    // stored shorter than its class.
    virtual VXResult LoadFromFile(const VXChar* path);
    // Inflates packedSize bytes at data + offset (data holds dataSize bytes) into unpackedSize
    // bytes and reads the records there. VX_E_BAD_ARG when the packed block lies outside the
    // data; VX_E_DATA when it does not inflate within the stated size; VX_E_FILE as LoadFromFile.
    virtual VXResult LoadFromBuffer(const uint8_t* data, uint32_t dataSize, uint32_t offset, uint32_t packedSize,
                                    uint32_t unpackedSize);

    uint32_t GetRootId() const { return rootId_; }
    // -1 without a mass info or outside the 32 x 32 grid.
    int16_t GetCell(uint16_t x, uint16_t y) const;
    uint32_t GetImageSize() const;
    const uint8_t* GetImageData() const;
    uint32_t GetCoveringCount() const;
    // VX_E_DATA without covering info; VX_E_RANGE past its entries. first = C[i], second = A[i],
    // third = B[i].
    VXResult GetCovering(uint32_t i, uint32_t* first, uint32_t* second, uint32_t* third) const;
    VXMapMassInfo* GetMassInfo() const { return massInfo_; }
    VXConveringInfo* GetCoveringInfo() const { return covering_; }

private:
    void Release();
    void TakeRoot();

    uint32_t rootId_ = 0;
    uint32_t fileId_ = 0;
    VXMapMassInfo* massInfo_ = nullptr;
    VXConveringInfo* covering_ = nullptr;
};
