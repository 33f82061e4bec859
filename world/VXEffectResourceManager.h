// Loads the bitmaps and animations that effects draw from "resource\effect" under the
// installation folder, each once, and keeps them for the life of the program; decodes each
// frame once (mirrored copies too) for every control that plays it; owns the pool of digit
// controls that numbers over heads draw with.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"
#include "resources/VXScaCtrl.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class VXResourceAnimation;
class VXSurfaceHolder;

class VXEffectResourceManager : public VXObject, public VXAnimationSource {
public:
    VXEffectResourceManager() = default;
    ~VXEffectResourceManager() override;
    VXResult Init() override;

    // The installation folder that "resource\effect" lies under.
    void SetBasePath(const VXChar* path);
    const VXString& GetBasePath() const { return m_basePath; }

    // The cached animation of (id, sub), else "%05u-%d.s01" (sub >= 0) or "%05u.s01" loaded and
    // cached; VX_E_FILE when the file cannot be opened, is empty or does not load.
    VXResult GetAnimation(uint32_t id, VXResourceAnimation** animation, int32_t sub) override;
    // The cached bitmap, else "%05d.bmp" loaded into a new holder (an empty holder when the file
    // is missing) and cached.
    VXResult GetBitmap(uint32_t id, VXSurfaceHolder** holder);
    VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags) override;

    // Decoded once per (animation, variant, frame, mirrored) and kept; a frame that does not
    // decode is kept as empty surfaces (null), so it is not tried again.
    VXResult GetFrameSurfaces(uint32_t id, int32_t variant, uint32_t frame, bool mirrored,
                              VXFrameSurfaces* out) override;

    // Digit pool: control s + 10 d plays digit d in style s (animation 30 + d, variant s for
    // styles 0 to 8, the whole animation for style 9). Loads once; later calls do nothing.
    static constexpr uint32_t kNumberStyles = 10;
    static constexpr uint32_t kNumberControls = 100;
    VXResult LoadNumberAnimations();
    bool IsNumberPoolLoaded() const { return m_numberPoolLoaded; }
    // Null before the pool is loaded or for an index of 100 or more.
    VXScaCtrl* GetNumberControl(uint32_t index) const;

    size_t GetAnimationCount() const { return m_animations.size(); }
    size_t GetBitmapCount() const { return m_bitmaps.size(); }
    size_t GetFrameCount() const { return m_frames.size(); }

private:
    struct FrameKey {
        uint32_t id;
        int32_t variant;
        uint32_t frame;
        bool mirrored;
        bool operator==(const FrameKey&) const = default;
    };
    struct FrameKeyHash {
        size_t operator()(const FrameKey& k) const {
            uint64_t h = (uint64_t(k.id) << 32) ^ (uint64_t(uint32_t(k.variant)) << 17) ^ (uint64_t(k.frame) << 1) ^
                         uint64_t(k.mirrored);
            return std::hash<uint64_t>()(h * 0x9E3779B97F4A7C15ull);
        }
    };
    struct FrameEntry {
        std::unique_ptr<VXSurfaceHolder> picture;
        std::unique_ptr<VXSurfaceHolder> mask;
    };

    struct AnimationKey {
        uint32_t id;
        int32_t sub;
    };
    // Builds base + "resource\effect\" + name.
    VXString EffectPath(const VXString& name) const;

    VXString m_basePath;
    std::vector<VXResourceAnimation*> m_animations;
    std::vector<AnimationKey> m_animationKeys;
    std::vector<VXSurfaceHolder*> m_bitmaps;
    std::vector<uint32_t> m_bitmapIds;
    std::unordered_map<FrameKey, FrameEntry, FrameKeyHash> m_frames;
    std::unique_ptr<VXScaCtrl> m_numberPool[kNumberControls];
    bool m_numberPoolLoaded = false;
};

// The surface-from-memory service of the world: a new holder with its surface made from an
// image in memory, or null (the holder deleted) when the image fails.
VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags);
