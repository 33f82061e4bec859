// Loads the bitmaps and animations that effects draw from "resource\effect" under the
// installation folder, each once, and keeps them for the life of the program.
#pragma once

#include "core/VXObject.h"
#include "core/VXString.h"
#include "resources/VXScaCtrl.h"

#include <cstdint>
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

    size_t GetAnimationCount() const { return m_animations.size(); }
    size_t GetBitmapCount() const { return m_bitmaps.size(); }

private:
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
};

// The surface-from-memory service of the world: a new holder with its surface made from an
// image in memory, or null (the holder deleted) when the image fails.
VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags);
