/*
 * Serves effect animations, bitmaps and decoded frames from caches that fill on first request, and
 * owns what it hands out, so callers only borrow the pointers until the manager is destroyed. A
 * frame request goes through GetAnimation for the file, then decodes the picture and mask; a
 * mirrored request first obtains the plain frame and flips it. The digit controls use the manager
 * as their animation source, so they are torn down before the caches. SetBasePath has to come
 * before the first load, since paths are built from it at that moment.
 */
#include "world/VXEffectResourceManager.h"

#include "core/VXFile.h"
#include "platform/Files.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXFrameSurfaces.h"
#include "resources/VXScaRecords.h"
#include "resources/VXSurfaceHolder.h"

#include <memory>
#include <new>

VXSurfaceHolder* CreateSurfaceHolderFromMemory(const void* data, uint32_t size, uint32_t flags) {
    return VXCreateHolderFromMemory(data, size, flags);
}

VXEffectResourceManager::~VXEffectResourceManager() {
    // The pool's controls borrow cached frames: they go first.
    if (m_numberPoolLoaded) {
        for (auto& control : m_numberPool)
            if (control)
                control->Release();
        m_numberPoolLoaded = false;
    }
    for (auto& control : m_numberPool)
        control.reset();
    m_frames.clear();
    // These vectors hold plain pointers but own the objects, so they are deleted by hand.
    for (VXResourceAnimation* animation : m_animations)
        delete animation;
    for (VXSurfaceHolder* holder : m_bitmaps)
        delete holder;
}

// Only reserves room; the vectors still grow past 16 entries. Each key vector runs parallel to its
// object vector, so the two must always be extended together.
VXResult VXEffectResourceManager::Init() {
    m_animations.reserve(16);
    m_animationKeys.reserve(16);
    m_bitmaps.reserve(16);
    m_bitmapIds.reserve(16);
    return VX_OK;
}

void VXEffectResourceManager::SetBasePath(const VXChar* path) { m_basePath = path; }

// No separator is put after "effect", so the name must bring its own leading backslash, as in
// "\00030-2.s01".
VXString VXEffectResourceManager::EffectPath(const VXString& name) const {
    VXString path = m_basePath;
    path += u"resource";
    path += u"\\";
    path += u"effect";
    path += name;
    return path;
}

// Failed loads are not cached, so each later request tries the file again. The key keeps sub as
// given, although every negative value names the same file without a suffix.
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
    // The size is found by seeking to the end and reading the position; the second seek goes back
    // so that the read starts at the first byte.
    file.Seek(0, 2);
    uint32_t size = file.Tell();
    file.Seek(0, 0);
    if (size == 0) {
        VXSayDamagedPicture(path.GetBuffer(), nullptr);
        return VX_E_FILE;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block || file.Read(block.get(), size) != size)
        return VX_E_FILE;
    file.Close();
    // Parsing runs over the block in memory, so the file on disk is already closed by then.
    VXFile memory;
    memory.OpenMemory(block.get(), size, 0x8000);
    const VXResult result = loaded->Load(&memory);
    // Called before the result is tested, so it gets the animation after a failed load as well as
    // a good one.
    VXSayDamagedPicture(path.GetBuffer(), loaded.get());
    if (result != VX_OK)
        return VX_E_FILE;
    m_animations.push_back(loaded.get());
    m_animationKeys.push_back({id, sub});
    *animation = loaded.release();
    return VX_OK;
}

// Gives VX_OK even when the file could not be loaded, so a caller must check that the holder has a
// surface before drawing from it.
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
    // The leading :: picks the free function; without it the method would call itself for ever.
    return ::CreateSurfaceHolderFromMemory(data, size, flags);
}

VXResult VXEffectResourceManager::GetFrameSurfaces(uint32_t id, int32_t variant, uint32_t frame, bool mirrored,
                                                   VXFrameSurfaces* out) {
    if (!out)
        return VX_E_BAD_ARG;
    FrameKey key{id, variant, frame, mirrored};
    auto found = m_frames.find(key);
    if (found == m_frames.end()) {
        // The entry joins the cache only at the end, so an animation that does not load or a frame
        // number that does not exist returns an error and is tried again next time. A frame that
        // exists but does not decode is cached as empty and returns VX_OK with null surfaces.
        FrameEntry entry;
        if (mirrored) {
            VXFrameSurfaces plain;
            // The nested call caches the plain frame too, so asking for a mirrored frame first
            // leaves two entries.
            VXResult result = GetFrameSurfaces(id, variant, frame, false, &plain);
            if (result != VX_OK)
                return result;
            auto mirror = [](VXSurfaceHolder* from) -> std::unique_ptr<VXSurfaceHolder> {
                if (!from)
                    return nullptr;
                auto copy = std::make_unique<VXSurfaceHolder>();
                VXRect whole{0, 0, from->GetWidth(), from->GetHeight()};
                // A failed flip gives null for that surface, and the test below then drops its
                // partner as well.
                if (copy->CreateSurface(VX_SURFACE_FRAME, whole.right, whole.bottom) != GFX_OK ||
                    copy->Blt(&whole, from, &whole, GFX_BLT_MIRRORLEFTRIGHT, nullptr) != GFX_OK)
                    return nullptr;
                return copy;
            };
            entry.picture = mirror(plain.picture);
            entry.mask = mirror(plain.mask);
        } else {
            VXResourceAnimation* animation = nullptr;
            VXResult result = GetAnimation(id, &animation, variant);
            if (result != VX_OK)
                return result;
            VXScaFrame* record = animation->GetFrame(frame, 0);
            if (!record)
                return VX_E_NOT_FOUND;
            VXSurfaceHolder *picture = nullptr, *mask = nullptr;
            VXMakeFrameSurfaces(record, &picture, &mask, this);
            // The raw pointers are taken over at once, so the surfaces are freed with the entry.
            entry.picture.reset(picture);
            entry.mask.reset(mask);
        }
        // Half a frame draws nothing: both or neither.
        if (!entry.picture || !entry.mask) {
            entry.picture.reset();
            entry.mask.reset();
        }
        // The iterator is taken from the insertion, as the nested call may itself have inserted
        // and made older ones invalid. The surfaces sit behind unique_ptr, so pointers handed out
        // earlier survive a rehash of the map.
        found = m_frames.emplace(key, std::move(entry)).first;
    }
    out->picture = found->second.picture.get();
    out->mask = found->second.mask.get();
    return VX_OK;
}

VXResult VXEffectResourceManager::LoadNumberAnimations() {
    if (m_numberPoolLoaded)
        return VX_OK;
    // The outer loop runs over digits and the inner over styles, ten of each, which is why one
    // constant bounds both. Digit 3 in style 2 is control 32 and loads animation 33 with variant
    // 2; style 9 passes -1, the file without a suffix.
    for (uint32_t group = 0; group < kNumberStyles; ++group) {
        for (uint32_t style = 0; style < kNumberStyles; ++style) {
            auto& control = m_numberPool[group * 10 + style];
            if (!control)
                control = std::make_unique<VXScaCtrl>();
            // The source has to be set before Load, which needs somewhere to get the animation
            // from.
            control->SetSource(this);
            control->Init();
            // A digit that does not load stays an empty control: its number draws without it.
            control->Load(30 + group, style < 9 ? int32_t(style) : -1);
        }
    }
    // Set even when some digits failed, so those are not tried again by later calls.
    m_numberPoolLoaded = true;
    return VX_OK;
}

VXScaCtrl* VXEffectResourceManager::GetNumberControl(uint32_t index) const {
    if (!m_numberPoolLoaded || index >= kNumberControls)
        return nullptr;
    // The pool keeps ownership, and the control may be one whose digit did not load.
    return m_numberPool[index].get();
}
