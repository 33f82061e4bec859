// Per-file manager of a multi-part animation (".s16"): one VXMultiAniHead and its
// VXMultiAniFrameInfo children. Created directly by its user, not by the factory.
#pragma once

#include "resources/VXMultiAniRecords.h"
#include "resources/VXResourceObjectManager.h"

#include <cstdint>

class VXResourceMultiAnimation : public VXLocalResourceObjectManager {
public:
    VXResourceMultiAnimation() = default;
    ~VXResourceMultiAnimation() override;
    // A new head as root, under a new file id.
    virtual VXResult CreateNew();

    // Deletes what was loaded, then reads every record of the file; closes the file. VX_E_FILE,
    // with nothing loaded, when a record is stored shorter than its class.
    VXResult LoadFromFile(VXFile* file);
    // Deletes every object of the file and forgets its file id; 0 on success.
    VXResult Release();

    uint32_t GetRootId() const { return rootId_; }
    VXMultiAniHead* GetHead() const;
    // Null when there is no head or i is not below its frame count.
    VXMultiAniFrameInfo* GetFrameInfo(uint32_t i) const;

private:
    uint32_t rootId_ = 0;
    uint32_t fileId_ = 0;
};
