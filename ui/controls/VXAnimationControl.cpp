/*
 * Puts one animation player on a page as a control: it decides when the picture is loaded, where
 * it lies, whether it is drawn greyed, and which pointer events it takes. Loading may wait until
 * the control is shown or drawn; player.loaded is the flag that tells Draw and Show whether a load
 * is still due. Drawing passes the current surface and screen rect to the player, and hit testing
 * then reads the alpha plane of the frame the player holds.
 */
#include "ui/controls/VXAnimationControl.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"

#include <new>

namespace {

bool IsPointerEvent(uint32_t code) {
    return code == VX_INPUT_POINTER_DOWN || code == VX_INPUT_POINTER_UP || code == VX_INPUT_POINTER_MOVE ||
           code == VX_INPUT_DOUBLE_CLICK;
}

} // namespace

VXAnimationControl::~VXAnimationControl() = default;

VXResult VXAnimationControl::SetRect(const VXUIRect& rect) {
    // Three copies of the rectangle must agree here. Auto-resizing later writes right and bottom
    // directly, so originalRect keeps the size set here.
    VXUIObject::SetRect(rect);
    originalRect = rect;
    player.rect = rect;
    return VX_OK;
}

VXResult VXAnimationControl::Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    originalRect.left += dx;
    originalRect.right += dx;
    originalRect.top += dy;
    originalRect.bottom += dy;
    player.rect = GetRect();
    return VX_OK;
}

void VXAnimationControl::MovePlayer(VXAnimPlayer* p, int32_t dx, int32_t dy) {
    if (!p)
        return;
    p->rect.left += dx;
    p->rect.right += dx;
    p->rect.top += dy;
    p->rect.bottom += dy;
}

std::unique_ptr<VXAnimPlayer> VXAnimationControl::MakeExtraPlayer(uint32_t id) {
    std::unique_ptr<VXAnimPlayer> p(new (std::nothrow) VXAnimPlayer());
    if (!p)
        return nullptr;
    p->cache = imageCache;
    p->manager = manager;
    p->animationId = id;
    // With deferred loading the player is returned with only its id set; it shows nothing until
    // someone loads it. A failed load frees it and gives null.
    if (!deferredLoad && p->LoadById(id) != VX_OK)
        return nullptr;
    p->opacity = opacity;
    p->rect = GetRect();
    p->target = surface;
    return p;
}

VXResult VXAnimationControl::SetAnimationId(uint32_t id) {
    animationId = id;
    animationName = u"";
    if (deferredLoad) {
        // Loaded at the next show or draw, with the new id.
        player.Release();
        return VX_OK;
    }
    return LoadAnimation(false);
}

VXResult VXAnimationControl::SetAnimationName(const VXChar* name) {
    // The id is cleared because LoadAnimation prefers an id to a name. Unlike an id, a name is
    // loaded at once even when loading is deferred.
    animationName = name ? name : u"";
    animationId = 0;
    return LoadAnimation(false);
}

VXResult VXAnimationControl::LoadAnimation(bool drawNow) {
    player.cache = imageCache;
    player.manager = manager;
    player.Release();
    VXResult result = VX_OK;
    // Having neither id nor name is not an error: the mask is dropped and the result stays VX_OK.
    if (animationId == 0 && animationName.GetLength() == 0) {
        maskAnimation.reset();
        maskAlpha.reset();
        noAnimation = 1;
    } else {
        result = animationId ? player.LoadById(animationId) : player.LoadByName(animationName.GetBuffer());
        noAnimation = 0;
        if (result == VX_OK) {
            player.target = surface;
            player.opacity = opacity;
            player.rect = GetRect();
            if (IsVisible()) {
                if (drawNow) {
                    player.Draw(player.rect, false, true);
                } else if (player.Step()) {
                    player.startTick = 0;
                    player.frameIndex = 0;
                }
            }
            if (autoResize && player.width && player.height) {
                // Edges are inclusive, so a picture 64 wide at left 10 ends at 73.
                right = left + static_cast<int32_t>(player.width) - 1;
                bottom = top + static_cast<int32_t>(player.height) - 1;
                if (centred && IsVisible())
                    CenterOnSurface();
                player.rect = ScreenRect();
            }
        }
    }
    // Loaded in every case, so a failed load is not tried again on every frame.
    player.loaded = 1;
    return result;
}

VXResult VXAnimationControl::LoadMaskAnimation(uint32_t id) {
    // The old mask goes first and the new one is stored only when every step has succeeded, so a
    // failure leaves no mask. The file is opened directly, without the cache, so the control owns
    // it.
    maskAnimation.reset();
    maskAlpha.reset();
    maskAnimationId = id;
    std::unique_ptr<VXResourceAnimation> mask(new (std::nothrow) VXResourceAnimation());
    if (!mask)
        return VX_E_OUT_OF_MEMORY;
    VXResult result = mask->Init();
    if (result != VX_OK)
        return result;
    VXString path = UiAnimationPath(VXGetControlServices().GetResourceRoot(manager), id);
    result = mask->OpenFile(path.GetBuffer());
    if (result != VX_OK)
        return result;
    VXScaFrame* frame = mask->GetFrame(0, 0);
    // The last 8 bytes of a frame record are not picture data, so 8 or fewer leave nothing to
    // decode.
    if (!frame || !frame->GetImageData() || frame->GetImageSize() <= 8)
        return VX_E_NOT_FOUND;
    std::unique_ptr<VXSurfaceHolder> alpha(new (std::nothrow) VXSurfaceHolder());
    if (!alpha || alpha->CreateFromMemory(2, frame->GetImageData(), frame->GetImageSize() - 8) != 0)
        return VX_E_FILE;
    maskAnimation = std::move(mask);
    maskAlpha = std::move(alpha);
    return VX_OK;
}

int32_t VXAnimationControl::AnimWidth() const {
    return player.width ? static_cast<int32_t>(player.width) : right - left + 1;
}

int32_t VXAnimationControl::AnimHeight() const {
    return player.height ? static_cast<int32_t>(player.height) : bottom - top + 1;
}

VXResult VXAnimationControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    player.target = surface;
    // Loading steps the player; the draw below shows the frame once, in the rect the load
    // may have sized to the picture.
    if (!player.loaded)
        LoadAnimation(false);
    VXUIRect screen = ScreenRect();
    player.rect = screen;
    player.Draw(screen, !IsEnabled(), true);
    if (showDuration && shownTick) {
        uint32_t now = VXGetControlServices().TickCount();
        // The division drops the remainder: with showDuration 5, the control is still shown at
        // 5999 ticks and is disabled and hidden at 6000. A shownTick of 0 means no timing is
        // running.
        if ((now - shownTick) / 1000 > showDuration) {
            flags &= static_cast<uint16_t>(~(VX_UI_ENABLED | VX_UI_VISIBLE));
            shownTick = 0;
        }
    }
    return VX_OK;
}

int VXAnimationControl::DrawAnimationFrame(uint32_t frame) {
    player.target = surface;
    if (!player.loaded)
        LoadAnimation(false);
    VXUIRect screen = ScreenRect();
    player.rect = screen;
    return player.DrawFrame(frame, screen);
}

VXResult VXAnimationControl::Show() {
    flags |= VX_UI_ENABLED | VX_UI_VISIBLE;
    // The load result is ignored; after a failure loaded stays 0, so the next Draw goes through
    // LoadAnimation.
    if (!player.loaded) {
        player.cache = imageCache;
        player.manager = manager;
        if (animationId)
            player.LoadById(animationId);
        else
            player.LoadByName(animationName.GetBuffer());
    }
    return VX_OK;
}

VXResult VXAnimationControl::Unload() {
    player.Release();
    return VX_OK;
}

int VXAnimationControl::HitTest(int32_t x, int32_t y) {
    VXUIRect screen = ScreenRect();
    if (!VXRectContains(screen, x, y))
        return 0;
    VXSurfaceHolder* alpha = player.GetAlphaPlane();
    // Without a usable alpha plane the whole rect counts as hit. With one, a pixel of value 0 is a
    // miss.
    if (!alpha || alpha->GetWidth() <= 0 || alpha->GetHeight() <= 0)
        return 1;
    // The plane lies at the screen rect; a point beside it is outside the picture.
    int32_t px = x - screen.left, py = y - screen.top;
    if (px >= alpha->GetWidth() || py >= alpha->GetHeight())
        return 0;
    uint32_t colour = 0;
    if (alpha->GetPixel(px, py, &colour) != 0)
        return 0;
    return colour != 0 ? 1 : 0;
}

int VXAnimationControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    int taken = HandlePenClick(event);
    if (taken)
        return taken;
    VXControlServices& services = VXGetControlServices();
    uint32_t classId = GetClassId();
    bool pointer = IsPointerEvent(event->code);
    bool on = pointer && HitTest(event->x, event->y);
    // Any pointer event on the control gives it focus, a plain move included; animations and
    // marquees are left out.
    if (on && manager && classId != VX_CLASS_UI_ANIMATION && classId != VX_CLASS_UI_MARQUEE)
        services.SetFocus(manager, this);
    if (flags & VX_UI_FLOATING) {
        if (manager) {
            if (event->code == VX_INPUT_POINTER_DOWN && on) {
                dragging = 1;
                lastDragX = event->x;
                lastDragY = event->y;
                taken = 1;
            } else if (event->code == VX_INPUT_POINTER_UP && on) {
                dragging = 0;
                lastDragX = lastDragY = 0;
                taken = 1;
            } else if (event->code == VX_INPUT_POINTER_MOVE && dragging) {
                // Each move shifts the control by the distance since the last event: from (100,
                // 50) to (108, 47) gives 8 and -3. No hit is required, so a fast pointer that
                // leaves the picture keeps dragging.
                int32_t dx = event->x - lastDragX, dy = event->y - lastDragY;
                lastDragX = event->x;
                lastDragY = event->y;
                services.OffsetControlTree(manager, this, dx, dy);
                taken = 1;
            }
        }
    } else {
        dragging = 0;
    }
    if (userCallback && IsEnabled())
        taken |= VXUIObject::HandleMessage(event);
    // A plain animation lets pointer events pass to what lies beneath unless it is flagged to
    // catch them or floats. Double clicks are not claimed here.
    if (classId == VX_CLASS_UI_ANIMATION && (flags & (VX_UI_CATCH_POINTER | VX_UI_FLOATING)) && on &&
        (event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
         event->code == VX_INPUT_POINTER_MOVE))
        taken = 1;
    return taken;
}
