// The user interface's images and animations: each UI animation file ("resource\ui\%05d.s01"
// under the installation folder) is read once and lent out until the page changes. At most 64
// are kept; loading a 65th drops the oldest.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"
#include "resources/VXResourceAnimation.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class VXUIAnimResourceManager : public VXObject {
public:
    static constexpr uint32_t kLimit = 64;

    VXUIAnimResourceManager() = default;
    ~VXUIAnimResourceManager() override = default;

    VXResult Init() override;
    void SetRoot(const VXString& root) { root_ = root; }
    const VXString& GetRoot() const { return root_; }

    // 0 with the cached or newly loaded animation (still owned here; not to be kept across a
    // page change); VX_E_FILE when the file does not open or is empty; the animation's own load
    // error. The out pointer stays null on failure.
    VXResult Load(uint32_t id, VXResourceAnimation** animation);
    // Deletes every cached animation.
    void Clear();

    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    // The file the identifier's animation comes from.
    VXString PathOf(uint32_t id) const;

private:
    // Identifier and animation side by side, oldest first: a hit always has its animation.
    std::vector<std::pair<uint32_t, std::unique_ptr<VXResourceAnimation>>> entries_;
    VXString root_;
};
