// Per-file manager of a pack of Sca animations. The world's animation cache embeds one per
// entry and reads the pack itself through the embedded file, which stays open while the pack
// lives.
#pragma once

#include "core/VXFile.h"
#include "core/VXString.h"
#include "resources/VXResourceObjectManager.h"

#include <cstdint>

class VXResourceScaPack : public VXLocalResourceObjectManager {
public:
    static constexpr uint32_t kClassId = VX_RES_SCA_PACK;

    VXResourceScaPack() = default;
    ~VXResourceScaPack() override;
    uint32_t GetClassId() const override { return kClassId; }

    uint32_t GetRootId() const { return rootId_; }
    void SetRootId(uint32_t id) { rootId_ = id; }
    VXString& GetPath() { return path_; }
    VXFile& GetFile() { return file_; }
    // Three words of the reader's state, 0, -1 and 0 at the start.
    uint32_t GetState(uint32_t i) const { return i < 3 ? state_[i] : 0; }
    void SetState(uint32_t i, uint32_t value) {
        if (i < 3)
            state_[i] = value;
    }

private:
    uint32_t rootId_ = 0;
    VXString path_;
    uint32_t state_[3] = {0, 0xFFFFFFFFu, 0};
    VXFile file_;
};
