/*
 * Scrolls a picture endlessly or moves a text, one step for each visible Draw, so the pace follows
 * the frame rate. For a picture, Advance updates remainder and offset, and Draw joins up to two
 * parts of it at the offset. For a text, Draw paints at the current place and then shifts the
 * control's own rect.
 */
#include "ui/controls/VXMarQueeControl.h"

#include "core/VXEvent.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

// In picture mode speed counts 1/128 pixels a frame. With speed 2 the remainder reaches 128 after
// 64 frames; frame 65 makes 130, so offset grows by 1 and 2 remain.
void VXMarQueeControl::Advance() {
    int64_t r = int64_t(remainder) + speed;
    if (r >= 129) {
        offset += static_cast<int32_t>(r / 128);
        r %= 128;
    } else if (r < 0) {
        offset -= static_cast<int32_t>((-r) / 128);
        r = -((-r) % 128);
    }
    remainder = static_cast<int32_t>(r);
    int32_t width = static_cast<int32_t>(player.width);
    // Wrapping by whole pictures keeps the offset inside one picture's width.
    if (width > 0 && (offset >= width || offset <= -width))
        offset %= width;
}

VXResult VXMarQueeControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXUIRect screen = ScreenRect();
    if (mode == 0) {
        player.target = surface;
        // This comes before Advance, which wraps the offset by the picture's width.
        if (!player.loaded)
            LoadAnimation(false);
        Advance();
        int32_t width = std::min<int32_t>(static_cast<int32_t>(player.width), screen.right - screen.left + 1);
        int32_t height = std::min<int32_t>(static_cast<int32_t>(player.height), screen.bottom - screen.top + 1);
        int32_t picture = static_cast<int32_t>(player.width);
        if (width <= 0 || height <= 0)
            return VX_OK;
        bool grey = !IsEnabled();
        // Picture 200 wide, view 100, offset 30: columns 170 to 199 go to the left edge, then
        // columns 0 to 69 follow from 30 on.
        if (offset >= 0) {
            // The picture's end shows at the left, its start from the offset on.
            player.DrawPart(VXRect{picture - offset, 0, std::min(picture, picture - offset + width), height}, screen.left,
                            screen.top, grey);
            if (offset < width)
                player.DrawPart(VXRect{0, 0, width - offset, height}, screen.left + offset, screen.top, grey);
        } else {
            // Offset -150 with the same sizes: columns 150 to 199 come first, then 0 to 49 from 50
            // on.
            int32_t e = -offset;
            player.DrawPart(VXRect{e, 0, std::min(picture, e + width), height}, screen.left, screen.top, grey);
            if (picture - e < width)
                player.DrawPart(VXRect{0, 0, width - (picture - e), height}, screen.left + picture - e, screen.top,
                                grey);
        }
        return VX_OK;
    }
    // Nothing was drawn before the first frame, so there is nothing to wipe then.
    if (surface && !(previousRect == VXUIRect{}) && !(previousRect == GetRect())) {
        VXRect old{previousRect.left, previousRect.top, previousRect.right + 1, previousRect.bottom + 1};
        surface->FillRect(&old, 0, 0, 0);
    }
    // Stored before the rect moves below, so the next Draw can tell the old place from the new
    // one.
    previousRect = GetRect();
    VXDrawShadowText(VXGetControlServices().GetFonts(this), surface, screen.left, screen.top + 10, text.GetBuffer(),
                     fontIndex, textColour);
    SetRect({left + speed, top, right + speed, bottom});
    return VX_OK;
}

int VXMarQueeControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled() || !HitTest(event->x, event->y))
        return 0;
    return VXAnimationControl::HandleMessage(event);
}
