#include "world/VXEffectResourceManager.h"

#include "core/VXFile.h"
#include "platform/Files.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"

#include <memory>
#include <new>

VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags) {
    auto* holder = new (std::nothrow) VXSurfaceHolder;
    if (!holder)
        return nullptr;
    if (!holder->GetSurface() || !data || holder->CreateFromMemory(flags, data, size) != GFX_OK) {
        delete holder;
        return nullptr;
    }
    return holder;
}

VXEffectResourceManager::~VXEffectResourceManager() {
    for (VXResourceAnimation* animation : m_animations)
        delete animation;
    for (VXSurfaceHolder* holder : m_bitmaps)
        delete holder;
}

VXResult VXEffectResourceManager::Init() {
    m_animations.reserve(16);
    m_animationKeys.reserve(16);
    m_bitmaps.reserve(16);
    m_bitmapIds.reserve(16);
    return VX_OK;
}

void VXEffectResourceManager::SetBasePath(const VXChar* path) { m_basePath = path; }

VXString VXEffectResourceManager::EffectPath(const VXString& name) const {
    VXString path = m_basePath;
    path += u"resource";
    path += u"\\";
    path += u"effect";
    path += name;
    return path;
}

VXResult VXEffectResourceManager::GetAnimation(uint32_t id, VXResourceAnimation** animation, int32_t sub) {
    if (!animation)
        return VX_E_BAD_ARG;
    *animation = nullptr;
    for (size_t i = 0; i < m_animationKeys.size(); ++i) {
        if (m_animationKeys[i].id == id && m_animationKeys[i].sub == sub) {
            *animation = m_animations[i];
            return VX_OK;
        }
    }
    VXString name;
    if (sub >= 0)
        name.Format(u"\\%05u-%d.s01", id, sub);
    else
        name.Format(u"\\%05u.s01", id);
    VXString path = EffectPath(name);

    std::unique_ptr<VXResourceAnimation> loaded(new (std::nothrow) VXResourceAnimation);
    if (!loaded || loaded->Init() != VX_OK)
        return VX_E_FILE;
    VXFile file;
    if (!file.Open(path.GetBuffer(), 0x8000))
        return VX_E_FILE;
    file.Seek(0, 2);
    uint32_t size = file.Tell();
    file.Seek(0, 0);
    if (size == 0)
        return VX_E_FILE;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block || file.Read(block.get(), size) != size)
        return VX_E_FILE;
    file.Close();
    VXFile memory;
    memory.OpenMemory(block.get(), size, 0x8000);
    if (loaded->Load(&memory) != VX_OK)
        return VX_E_FILE;
    m_animations.push_back(loaded.get());
    m_animationKeys.push_back({id, sub});
    *animation = loaded.release();
    return VX_OK;
}

VXResult VXEffectResourceManager::GetBitmap(uint32_t id, VXSurfaceHolder** holder) {
    if (!holder)
        return VX_E_BAD_ARG;
    for (size_t i = 0; i < m_bitmapIds.size(); ++i) {
        if (m_bitmapIds[i] == id) {
            *holder = m_bitmaps[i];
            return VX_OK;
        }
    }
    VXString name;
    name.Format(u"\\%05d.bmp", id);
    VXString path = EffectPath(name);
    auto* loaded = new VXSurfaceHolder;
    // A missing file leaves an empty holder in the cache, so it is not looked for again.
    loaded->CreateFromFile(VX_SURFACE_FRAME, platform::HostPath(path.View()).c_str());
    m_bitmaps.push_back(loaded);
    m_bitmapIds.push_back(id);
    *holder = loaded;
    return VX_OK;
}

VXSurfaceHolder* VXEffectResourceManager::CreateSurfaceHolderFromMemory(const void* data, uint32_t size,
                                                                         uint32_t flags) {
    return ::CreateSurfaceHolderFromMemory(data, size, flags);
}
