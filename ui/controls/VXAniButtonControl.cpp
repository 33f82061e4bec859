/*
 * Draws a button as one of up to three pictures (base, pressed, hover) with its texts on top, and
 * turns input into the pressed state that selects the picture. HandleMessage sets state on a
 * pointer press and clears it on release or when the pointer leaves; Draw reads it on the next
 * frame. The two extra players sit beside the base animation, so moves and resizes are passed on
 * to them. Their ids are kept apart from the players, which lets loading wait until a picture is
 * needed.
 */
#include "ui/controls/VXAniButtonControl.h"

#include "core/VXEvent.h"
#include "ui/controls/VXControlServices.h"

VXAniButtonControl::~VXAniButtonControl() = default;

VXResult VXAniButtonControl::SetRect(const VXUIRect& rect) {
    VXAnimationControl::SetRect(rect);
    if (pressedPlayer)
        pressedPlayer->rect = rect;
    if (hoverPlayer)
        hoverPlayer->rect = rect;
    return VX_OK;
}

VXResult VXAniButtonControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    MovePlayer(pressedPlayer.get(), dx, dy);
    MovePlayer(hoverPlayer.get(), dx, dy);
    return VX_OK;
}

VXResult VXAniButtonControl::Unload() {
    VXAnimationControl::Unload();
    if (pressedPlayer)
        pressedPlayer->Release();
    return VX_OK;
}

// The old player goes first, so a failed make leaves no pressed picture, and Draw then treats the
// button as having none.
VXResult VXAniButtonControl::SetExtraAnimation1(uint32_t id) {
    pressedPlayer.reset();
    pressedId = id;
    pressedPlayer = MakeExtraPlayer(id);
    return pressedPlayer ? VX_OK : VX_E_FILE;
}

VXResult VXAniButtonControl::SetExtraAnimation2(uint32_t id) {
    hoverPlayer.reset();
    hoverId = id;
    // deferredLoad is zero just for this one make and is then restored, so the setting still holds
    // for other pictures.
    uint16_t deferred = deferredLoad;
    deferredLoad = 0;
    hoverPlayer = MakeExtraPlayer(id);
    deferredLoad = deferred;
    // Remembered so that Draw doesn't retry a failed hover picture every frame; another call to
    // this method tries again.
    hoverFailed = hoverPlayer ? 0 : 1;
    return hoverPlayer ? VX_OK : VX_E_FILE;
}

void VXAniButtonControl::SetCaptionAlign(int16_t alignment) {
    // Works as a latch: once the alignment reaches VX_UI_ALIGN_FINAL, later calls change nothing
    // and DrawTexts leaves the caption out.
    if (captionAlign < VX_UI_ALIGN_FINAL)
        captionAlign = alignment;
}

VXResult VXAniButtonControl::SetCaption(const VXChar* text) {
    caption = text ? text : u"";
    return VX_OK;
}

void VXAniButtonControl::PlayPress() {
    if (!pressedPlayer)
        return;
    // A pressed picture loads when first drawn; a press and release within one frame comes
    // before that draw, and its click would otherwise sound on the next press instead.
    if (!pressedPlayer->loaded)
        pressedPlayer->LoadById(pressedId);
    pressedPlayer->PlayOnce(true);
}

VXResult VXAniButtonControl::LoadWithPressedSize() {
    LoadAnimation(false);
    int32_t w = AnimWidth(), h = AnimHeight();
    if (pressedPlayer) {
        if (!pressedPlayer->loaded)
            pressedPlayer->LoadById(pressedId);
        pressedPlayer->target = surface;
        pressedPlayer->Draw(GetRect(), false, true);
        // The pressed picture's size replaces the base one when both sides are nonzero. With left
        // 10, base width 80 and pressed width 90, right becomes 100.
        if (pressedPlayer->width && pressedPlayer->height) {
            w = static_cast<int32_t>(pressedPlayer->width);
            h = static_cast<int32_t>(pressedPlayer->height);
        }
    }
    if (autoResize) {
        right = left + w;
        bottom = top + h;
        // Centring comes last because it must work on the new size.
        if (centred)
            CenterOnSurface();
    }
    return VX_OK;
}

void VXAniButtonControl::DrawExtra(VXAnimPlayer* p, uint32_t id, const VXUIRect& screen) {
    if (!p->loaded)
        p->LoadById(id);
    p->target = surface;
    p->rect = screen;
    p->Draw(screen, !IsEnabled(), true);
}

VXResult VXAniButtonControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXControlServices& services = VXGetControlServices();
    VXUIRect screen = ScreenRect();
    int32_t px = -1, py = -1;
    services.GetLastPointer(manager, &px, &py);
    // A pressed picture wins over hover. Without one, a held button under the pointer can still
    // show its hover picture.
    if (pressedPlayer && state != 0) {
        DrawExtra(pressedPlayer.get(), pressedId, screen);
    } else if (!hoverId) {
        if (state == 0)
            VXAnimationControl::Draw();
    } else if (HitTest(px, py)) {
        // The hover player is made on first need; if that fails, the base picture stands in while
        // state is 0.
        if (!hoverPlayer && !hoverFailed)
            SetExtraAnimation2(hoverId);
        if (hoverPlayer)
            DrawExtra(hoverPlayer.get(), hoverId, screen);
        else if (state == 0)
            VXAnimationControl::Draw();
    } else if (state == 0) {
        VXAnimationControl::Draw();
    }
    DrawTexts(screen);
    return VX_OK;
}

void VXAniButtonControl::DrawTexts(const VXUIRect& screen) {
    VXControlServices& services = VXGetControlServices();
    VXUIFonts* fonts = services.GetFonts(this);
    if (fonts && caption.GetLength() && captionAlign < VX_UI_ALIGN_FINAL) {
        // Both edges count as part of the rectangle: left 10 and right 109 give width 100. A text
        // 40 wide then starts at 40 when centred and at 70 when right-aligned.
        int32_t width = screen.right - screen.left + 1;
        int32_t height = screen.bottom - screen.top + 1;
        int32_t offset = height / 2 - fonts->GetHeight(fontIndex) / 2;
        int32_t textWidth = fonts->GetTextWidth(caption.GetBuffer(), fontIndex);
        int32_t x = screen.left;
        if (captionAlign == VX_UI_ALIGN_CENTRE)
            x = screen.left + (width - textWidth) / 2;
        else if (captionAlign == VX_UI_ALIGN_RIGHT)
            x = screen.left + width - textWidth;
        VXDrawShadowText(fonts, surface, x, screen.top + offset, caption.GetBuffer(), fontIndex, textColour);
    }
    VXSurfaceHolder* screenSurface = services.GetScreenSurface(manager);
    if (fonts && inlineText[0] && screenSurface) {
        int32_t font = services.GetScreenFont(manager);
        // The first pass, in colour 0 and one pixel right and down, forms the shadow, so it must
        // precede the white or grey text.
        fonts->Draw(screenSurface, screen.left + 2, screen.top + 1, inlineText, font, 0);
        fonts->Draw(screenSurface, screen.left + 1, screen.top, inlineText, font, IsEnabled() ? 0xffffff : 0xc0c0c0);
    }
}

int VXAniButtonControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    // Keys reach the button just while it is active; pointer events don't need that.
    if ((event->code == VX_INPUT_KEY_DOWN || event->code == VX_INPUT_KEY_UP) && !active)
        return 0;
    VXControlServices& services = VXGetControlServices();
    if (HandlePenMove(event)) {
        services.SetFocus(manager, this);
        return 1;
    }
    if (HandlePenClick(event)) {
        // This path returns before the general pointer code below, so a release over the button
        // has to clear state here.
        if (event->code == VX_INPUT_POINTER_UP && HitTest(event->x, event->y))
            state = 0;
        services.SetFocus(manager, this);
        return 1;
    }
    int taken = 0;
    if (event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
        event->code == VX_INPUT_POINTER_MOVE) {
        if (manager && HitTest(event->x, event->y)) {
            services.SetFocus(manager, this);
            if (event->code == VX_INPUT_POINTER_DOWN)
                state = 1;
            else if (event->code == VX_INPUT_POINTER_UP)
                state = 0;
            taken = 1;
        } else {
            // Dragging off the button lifts the press, but the event isn't taken, so other
            // handlers may still use it.
            state = 0;
        }
    }
    // The base handler runs even when the pointer code has already taken the event.
    if (VXUIObject::HandleMessage(event) == 1) {
        services.SetFocus(manager, this);
        taken = 1;
    }
    return taken;
}
