/*
 * Plays a stored UI animation as pixels on a target surface, with its sounds, driven by the tick
 * count. A load either opens a file that the player then owns or checks that the shared cache can
 * lend the animation. Each step finds the animation again, picks the frame due by the clock and
 * decodes it into a picture and an alpha plane. Most draw calls step first, then trim their
 * rectangles and blend the result. Nothing is drawn until a load has succeeded and target is set.
 */
#include "ui/controls/VXAnimPlayer.h"

#include "core/VXString.h"
#include "core/VXText.h"
#include "gfx/CGfxSurface.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>
#include <new>

namespace {

// Frame records carry 8 bytes after the picture itself.
constexpr uint32_t kFrameTrailer = 8;
// Surface modes of a frame: the picture, and its alpha channel as grey.
constexpr uint32_t kModePicture = 0;
constexpr uint32_t kModeAlpha = 2;

// True when every pixel of the plane is white (alpha 255 everywhere).
bool PlaneIsWhite(VXSurfaceHolder& plane) {
    CGfxSurface* surface = plane.GetSurface();
    uint16_t white = 0;
    if (!surface || surface->ColorToNative(0xFFFFFF, &white) != GFX_OK)
        return false;
    CGfxLockInfo lock;
    if (surface->Lock(&lock) != GFX_OK)
        return false;
    // A surface that locks without bits counts as not white. The loops clear this flag instead of
    // returning, so Unlock still runs.
    bool all = lock.bits != nullptr;
    const uint8_t* row = reinterpret_cast<const uint8_t*>(lock.bits);
    for (int32_t y = 0; all && y < lock.height; ++y, row += lock.yPitch) {
        const uint8_t* p = row;
        for (int32_t x = 0; x < lock.width; ++x, p += lock.xPitch)
            if (*reinterpret_cast<const uint16_t*>(p) != white) {
                all = false;
                break;
            }
    }
    surface->Unlock();
    return all;
}

} // namespace

VXString UiRootedPath(const VXChar* root, const VXChar* rest) {
    VXChar buffer[1024];
    const VXChar* r = root ? root : u"";
    size_t length = std::char_traits<VXChar>::length(r);
    bool closed = length == 0 || r[length - 1] == u'\\' || r[length - 1] == u'/';
    FormatWide(buffer, 1024, closed ? u"%s%s" : u"%s\\%s", r, rest);
    return VXString(buffer);
}

VXString UiAnimationPath(const VXChar* root, uint32_t id) {
    VXChar rest[64];
    FormatWide(rest, 64, u"resource\\ui\\%05d.s01", id);
    return UiRootedPath(root, rest);
}

VXAnimPlayer::~VXAnimPlayer() { Release(); }

// Clearing loadFailed lets a load be tried again after a failure. The target, cache, manager,
// rect, opacity and animationId stay as they were set.
void VXAnimPlayer::Release() {
    if (ownAnimation)
        delete animation;
    animation = nullptr;
    ownAnimation = 0;
    picture.reset();
    alphaPlane.reset();
    opaque = 0;
    width = height = 0;
    loaded = 0;
    loadFailed = 0;
}

// The old animation is deleted before the new one is tried, so a failure leaves none. The
// unique_ptr frees a half-opened object; ownAnimation is set only once the file is open.
VXResult VXAnimPlayer::OpenOwned(const VXChar* path) {
    if (ownAnimation)
        delete animation;
    animation = nullptr;
    ownAnimation = 0;
    std::unique_ptr<VXResourceAnimation> owned(new (std::nothrow) VXResourceAnimation());
    if (!owned) {
        width = height = 0;
        return VX_E_OUT_OF_MEMORY;
    }
    VXResult result = owned->Init();
    if (result == VX_OK)
        result = owned->OpenFile(path);
    if (result != VX_OK) {
        width = height = 0;
        return result;
    }
    animation = owned.release();
    ownAnimation = 1;
    return VX_OK;
}

VXResult VXAnimPlayer::Opened() {
    // Both flags must be set before Step, which gives up when loaded is 0 and fails in Resolve
    // when loadFailed is set. The zero size makes Step measure the new picture.
    loaded = 1;
    loadFailed = 0;
    width = height = 0;
    picture.reset();
    alphaPlane.reset();
    opaque = 0;
    if (Step()) {
        startTick = 0;
        frameIndex = 0;
    }
    return VX_OK;
}

VXResult VXAnimPlayer::LoadById(uint32_t id) {
    animationId = id;
    // Id 0 names no picture: controls that have none ask again on every draw, and each ask
    // would look for a file that is never there.
    if (id == 0) {
        if (ownAnimation)
            delete animation;
        animation = nullptr;
        ownAnimation = 0;
        width = height = 0;
        loadFailed = 1;
        return VX_E_NOT_FOUND;
    }
    VXControlServices& services = VXGetControlServices();
    if (!cache)
        cache = services.GetImageCache(manager);
    if (cache) {
        if (ownAnimation)
            delete animation;
        animation = nullptr;
        ownAnimation = 0;
        // This loan only proves that the cache can supply the id. The pointer is dropped here, and
        // Resolve borrows it again at each use.
        VXResourceAnimation* lent = nullptr;
        VXResult result = services.LendAnimation(cache, id, &lent);
        if (result != VX_OK || !lent) {
            width = height = 0;
            loadFailed = 1;
            return result != VX_OK ? result : VX_E_NOT_FOUND;
        }
    } else {
        VXString path = UiAnimationPath(services.GetResourceRoot(manager), id);
        VXResult result = OpenOwned(path.GetBuffer());
        if (result != VX_OK) {
            loadFailed = 1;
            return result;
        }
    }
    return Opened();
}

// A null or empty path is refused before anything changes, so the current animation stays. A named
// animation is opened from its file and owned, even when a cache is set.
VXResult VXAnimPlayer::LoadByName(const VXChar* path) {
    if (!path || !*path)
        return VX_E_BAD_ARG;
    animationId = 0;
    VXResult result = OpenOwned(path);
    if (result != VX_OK) {
        loadFailed = 1;
        return result;
    }
    return Opened();
}

// Must succeed before animation is read. An owned animation stays valid between calls; a
// remembered load failure ends the search early, so a missing picture costs no cache lookup on
// every draw.
VXResult VXAnimPlayer::Resolve() {
    if (ownAnimation)
        return animation ? VX_OK : VX_E_NOT_FOUND;
    if (loadFailed)
        return VX_E_NOT_FOUND;
    // A lent animation is asked for again each time: the cache may have dropped the last one.
    animation = nullptr;
    VXControlServices& services = VXGetControlServices();
    if (!cache)
        cache = services.GetImageCache(manager);
    if (cache) {
        VXResult result = services.LendAnimation(cache, animationId, &animation);
        if (result != VX_OK) {
            animation = nullptr;
            return result;
        }
    }
    return animation ? VX_OK : VX_E_NOT_FOUND;
}

// The old surfaces go first, so after a failure picture is null and Step reports no frame instead
// of a stale one.
bool VXAnimPlayer::MakeFrame(uint32_t index) {
    picture.reset();
    alphaPlane.reset();
    opaque = 0;
    VXScaFrame* frame = animation ? animation->GetFrame(index, 0) : nullptr;
    if (!frame || !frame->GetImageData() || frame->GetImageSize() < kFrameTrailer)
        return false;
    // The size test above keeps this unsigned subtraction from wrapping: 7 bytes are refused
    // there, 8 leave 0 and are refused below, 108 leave 100.
    uint32_t size = frame->GetImageSize() - kFrameTrailer;
    if (size == 0)
        return false;
    std::unique_ptr<VXSurfaceHolder> p(new (std::nothrow) VXSurfaceHolder());
    std::unique_ptr<VXSurfaceHolder> a(new (std::nothrow) VXSurfaceHolder());
    if (!p || !a || p->CreateFromMemory(kModePicture, frame->GetImageData(), size) != 0)
        return false;
    // The same bytes are decoded again as alpha. Failure here is tolerated: the frame has no plane
    // and Blit copies it plainly.
    if (a->CreateFromMemory(kModeAlpha, frame->GetImageData(), size) != 0)
        a.reset();
    opaque = a && PlaneIsWhite(*a) ? 1 : 0;
    picture = std::move(p);
    alphaPlane = std::move(a);
    return true;
}

int VXAnimPlayer::Step(VXResult* error) {
    if (error)
        *error = VX_OK;
    if (!loaded)
        return 0;
    VXResult result = Resolve();
    if (result != VX_OK) {
        if (error)
            *error = result;
        return 0;
    }
    // A startTick of 0 means the clock has not started, so the first step sees 0 elapsed. The
    // unsigned difference survives a wrap of the counter.
    uint32_t now = VXGetControlServices().TickCount();
    if (startTick == 0)
        startTick = now;
    uint32_t elapsed = now - startTick;
    uint32_t n = animation->GetChannelFrameCount(0);
    if (n == 0)
        return 0;
    if (n == 1) {
        if (!(width && height && picture))
            MakeFrame(0);
        frameIndex = 0;
        atLastFrame = 1;
    } else {
        if (frameIndex >= n)
            frameIndex = 0;
        auto delay = [&](uint32_t i) -> uint64_t {
            VXScaFrame* f = animation->GetFrame(i, 0);
            return f ? f->GetDuration() : 0;
        };
        uint64_t total = 0;
        for (uint32_t i = 0; i < n; ++i)
            total += delay(i);
        uint32_t index = frameIndex;
        uint64_t sum = 0;
        // A looping animation skips whole rounds at once, so a long gap costs one round at most;
        // one whose delays are all 0 holds its frame instead of turning for ever.
        bool canAdvance = !(loop == 1 && total == 0);
        // With three frames of 100 ticks and 750 elapsed, two whole rounds make sum 600; the loop
        // below passes one frame to reach 700 and stops, as 800 is not below 750. Whole rounds end
        // on the frame they began with, so index stays. A frame is left only once its delay is
        // exceeded, hence elapsed - 1.
        if (canAdvance && loop == 1 && elapsed > total)
            sum = ((elapsed - 1) / total) * total;
        if (canAdvance && delay(index) + sum < elapsed) {
            do {
                sum += delay(index);
                if (index + 1 < n) {
                    ++index;
                } else if (loop == 1) {
                    index = 0;
                } else {
                    break;
                }
            } while (delay(index) + sum < elapsed);
        }
        // The start moves by the time used up, not to now, so the remainder, 50 ticks in that
        // example, counts towards the next frame.
        if (sum)
            startTick += static_cast<uint32_t>(sum);
        if (index != frameIndex || !picture) {
            frameIndex = index;
            MakeFrame(index);
        }
        atLastFrame = frameIndex == n - 1 ? 1 : 0;
    }
    bool ready = picture != nullptr;
    // The size comes from the first picture after a load; later frames of another size do not
    // change it.
    if (ready && (width == 0 || height == 0)) {
        width = static_cast<uint32_t>(picture->GetWidth());
        height = static_cast<uint32_t>(picture->GetHeight());
    }
    SoundStep(now);
    return ready ? 1 : 0;
}

void VXAnimPlayer::SoundStep(uint32_t now) {
    if (!soundOn || (playOnce && soundDone) || !animation)
        return;
    uint32_t count = animation->GetSoundUnitCount(0);
    if (count == 0) {
        soundDone = 1;
        return;
    }
    if (soundStartTick == 0)
        soundStartTick = now;
    uint32_t window = now - soundStartTick;
    VXControlServices& services = VXGetControlServices();
    bool matched = false;
    for (uint32_t i = 0; i < count && !matched; ++i) {
        uint32_t soundId = 0, offset = 0;
        if (animation->GetSoundUnit(i, &soundId, &offset, 0) != VX_OK)
            continue;
        // Picks the first unit whose offset lies from soundPosition to soundPosition plus window,
        // both included: at position 0 with window 40, offset 30 is due and 50 is not. The 64-bit
        // sum cannot wrap.
        if (offset < soundPosition || uint64_t(offset) > uint64_t(soundPosition) + window)
            continue;
        matched = true;
        if (soundId == 0)
            break;
        // A different sound replaces the current one at once. The same sound starts again only
        // when more ticks than the unit's offset have passed since its last start.
        if (soundId != currentSound) {
            if (soundHandle)
                services.StopSound(soundHandle);
            soundHandle = 0;
            services.PlaySound(soundId, &soundHandle);
            currentSound = soundId;
            lastSoundTick = now;
        } else if (now - lastSoundTick > offset) {
            if (soundHandle)
                services.StopSound(soundHandle);
            soundHandle = 0;
            services.PlaySound(soundId, &soundHandle);
            lastSoundTick = now;
        }
    }
    if (!matched)
        soundPosition = 0;
    else
        soundPosition += window;
    soundStartTick = now;
    soundDone = 1;
}

// Clearing soundDone arms the sounds again. SoundStep reads the animation directly, so Resolve
// must come first; if nothing is loaded yet, the flags wait for a later Step.
void VXAnimPlayer::PlayOnce(bool once) {
    soundOn = 1;
    soundDone = 0;
    playOnce = once ? 1 : 0;
    if (loaded && Resolve() == VX_OK)
        SoundStep(VXGetControlServices().TickCount());
}

int VXAnimPlayer::Blit(int32_t x, int32_t y, VXRect source, bool grey) {
    if (!picture || !target)
        return 0;
    int32_t targetWidth = target->GetWidth(), targetHeight = target->GetHeight();
    // An overhang at the left or top is cut from the source: at x -10, a source starting at 0
    // starts at 10 and is drawn at 0. The right and bottom cuts follow, using the width that
    // remains: at x 780 on a target 800 wide, 50 columns become 20.
    if (x < 0) {
        source.left -= x;
        x = 0;
    }
    if (y < 0) {
        source.top -= y;
        y = 0;
    }
    if (x + source.Width() > targetWidth)
        source.right -= x + source.Width() - targetWidth;
    if (y + source.Height() > targetHeight)
        source.bottom -= y + source.Height() - targetHeight;
    if (source.Width() <= 0 || source.Height() <= 0)
        return 0;
    // The greyed draw uses neither the alpha plane nor opacity.
    if (grey) {
        CGfxBltFx fx;
        fx[3] = VX_UI_GREY_COLOUR;
        return target->BltFast(x, y, picture.get(), &source, GFX_BLT_MULTIPLY, &fx) == 0 ? 1 : 0;
    }
    // A reduction of 255 or more leaves nothing to see.
    if (opacity >= 255)
        return 0;
    CGfxBltFx fx;
    fx[0] = 255 - opacity;
    if (!alphaPlane || (opaque && opacity == 0)) {
        CGfxBltFx plain;
        plain[1] = 255 - opacity;
        return target->BltFast(x, y, picture.get(), &source, GFX_BLT_OPACITY, &plain) == 0 ? 1 : 0;
    }
    return target->AlphaBlt(x, y, picture.get(), &source, alphaPlane.get(), &source, GFX_DRAW_OPACITY, &fx) == 0 ? 1 : 0;
}

int VXAnimPlayer::Draw(const VXUIRect& where, bool grey, bool play) {
    if (!Step())
        return 0;
    // The step has run, but the animation is rewound and nothing is drawn.
    if (!play) {
        startTick = 0;
        frameIndex = 0;
        return 0;
    }
    // The rect includes its right and bottom edges, hence the + 1: left 10 and right 19 make 10
    // columns. A larger frame is cropped, not scaled.
    int32_t w = std::min<int32_t>(where.right - where.left + 1, picture->GetWidth());
    int32_t h = std::min<int32_t>(where.bottom - where.top + 1, picture->GetHeight());
    return Blit(where.left, where.top, VXRect{0, 0, w, h}, grey);
}

int VXAnimPlayer::DrawClipped(const VXUIRect& clip, bool grey) {
    if (!Step() || !target)
        return 0;
    VXUIRect c = clip;
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min(c.right, target->GetWidth() - 1);
    c.bottom = std::min(c.bottom, target->GetHeight() - 1);
    // The frame lies at the player's rect; only its part inside the clip is drawn.
    VXRect source{c.left - rect.left, c.top - rect.top, c.right - rect.left + 1, c.bottom - rect.top + 1};
    int32_t x = c.left, y = c.top;
    // When the clip starts before the frame, drawing moves to the frame's edge: with the frame at
    // 100 and the clip at 80, source.left is -20, so x becomes 100.
    if (source.left < 0) {
        x -= source.left;
        source.left = 0;
    }
    if (source.top < 0) {
        y -= source.top;
        source.top = 0;
    }
    source.right = std::min(source.right, picture->GetWidth());
    source.bottom = std::min(source.bottom, picture->GetHeight());
    if (source.Width() <= 0 || source.Height() <= 0)
        return 0;
    return Blit(x, y, source, grey);
}

int VXAnimPlayer::DrawPart(const VXRect& source, int32_t x, int32_t y, bool grey) {
    if (!Step())
        return 0;
    VXRect s = source;
    s.left = std::max(s.left, 0);
    s.top = std::max(s.top, 0);
    s.right = std::min(s.right, picture->GetWidth());
    s.bottom = std::min(s.bottom, picture->GetHeight());
    if (s.Width() <= 0 || s.Height() <= 0)
        return 0;
    return Blit(x, y, s, grey);
}

int VXAnimPlayer::DrawWithAlpha(int32_t x, int32_t y, const VXRect& source, VXSurfaceHolder* plane,
                                const VXRect& alphaRect) {
    if (!Step() || !target || !plane)
        return 0;
    if (opacity >= 255)
        return 0;
    // Cut both parts alike at the target's edges, as Blit does, so a part partly off the
    // target still shows what is on it.
    VXRect s = source, a = alphaRect;
    // The smaller part sets the size, keeping picture and plane aligned: widths 20 and 12 at x -5
    // give w 12, then 7, with both left edges moved by 5.
    int32_t w = std::min(s.Width(), a.Width()), h = std::min(s.Height(), a.Height());
    if (x < 0) {
        s.left -= x;
        a.left -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        s.top -= y;
        a.top -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, target->GetWidth() - x);
    h = std::min(h, target->GetHeight() - y);
    if (w <= 0 || h <= 0)
        return 0;
    s.right = s.left + w;
    s.bottom = s.top + h;
    a.right = a.left + w;
    a.bottom = a.top + h;
    CGfxBltFx fx;
    fx[0] = 255 - opacity;
    return target->AlphaBlt(x, y, picture.get(), &s, plane, &a, GFX_DRAW_OPACITY, &fx) == 0 ? 1 : 0;
}

int VXAnimPlayer::DrawFrame(uint32_t frame, const VXUIRect& where) {
    // The clock and the sounds are left alone, but frameIndex changes, so a later Step goes on
    // from this frame.
    if (!loaded || Resolve() != VX_OK || frame >= animation->GetChannelFrameCount(0))
        return 0;
    if (frame != frameIndex || !picture) {
        frameIndex = frame;
        if (!MakeFrame(frame))
            return 0;
    }
    int32_t w = std::min<int32_t>(where.right - where.left + 1, picture->GetWidth());
    int32_t h = std::min<int32_t>(where.bottom - where.top + 1, picture->GetHeight());
    return Blit(where.left, where.top, VXRect{0, 0, w, h}, false);
}
