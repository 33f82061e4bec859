/*
 * Draws two things above a world object: a text bubble and a number made of animated digits. The
 * bubble is composed once per SetText onto its own picture and mask surfaces, which Setup must
 * have created, and Draw then only blends that result onto the target. The number keeps a list of
 * digits with offsets from its centre, and Draw plays them through controls taken from the effect
 * source. The bubble ends after a time in milliseconds, the number after a count of animation
 * periods.
 */
#include "world/effects/VXOverheadEffects.h"

#include "core/VXText.h"
#include "platform/Clock.h"
#include "resources/TextLines.h"
#include "resources/VXClientServices.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXEffectResourceManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kTextTop = 16;
constexpr int32_t kTailGap = 15;
// Grey of the bubble's body in its mask: three quarters opaque.
constexpr uint32_t kBodyAlpha = 0xC0C0C0;
// Drawing flag that tints a frame through the playback control's effect.
constexpr uint32_t kTintFlag = 16;

} // namespace

// ---- VXHubbleBubbleBox ----

VXHubbleBubbleBox::VXHubbleBubbleBox() = default;
VXHubbleBubbleBox::~VXHubbleBubbleBox() = default;

VXResult VXHubbleBubbleBox::Setup(VXEffectResourceManager* source) {
    bubble_ = std::make_unique<VXSurfaceHolder>();
    mask_ = std::make_unique<VXSurfaceHolder>();
    if (bubble_->CreateSurface(VX_SURFACE_FRAME, kSurfaceWidth, kSurfaceHeight) != GFX_OK ||
        mask_->CreateSurface(VX_SURFACE_FRAME, kSurfaceWidth, kSurfaceHeight) != GFX_OK) {
        // Both surfaces exist or neither does; SetText and Draw then do nothing after a failed
        // setup.
        bubble_.reset();
        mask_.reset();
        return VX_E_OUT_OF_MEMORY;
    }
    if (!source)
        return VX_OK;
    for (int32_t k = 0; k < kPieces; ++k) {
        controls_[k].Init();
        controls_[k].SetSource(source);
        controls_[k].Load(10 + k, -1);
        controls_[k].Play(-1);
        source->GetBitmap(10 + k, &bitmaps_[k]);
    }
    return VX_OK;
}

// These values are only stored. SetText composes the bubble, so a change to the frame here, or to
// a colour or font through SetParam, shows after the next SetText.
void VXHubbleBubbleBox::SetStyle(uint32_t frame, uint32_t style, uint32_t spacing1, uint32_t spacing2) {
    frame_ = frame != 0;
    style_ = style;
    spacing1_ = spacing1;
    spacing2_ = spacing2;
}

VXResult VXHubbleBubbleBox::SetParam(uint32_t id, int32_t value) {
    switch (id) {
    case 1:
        textColour_ = uint32_t(value);
        return VX_OK;
    case 2:
        backColour_ = uint32_t(value);
        return VX_OK;
    case 4:
        frame_ = value != 0;
        return VX_OK;
    case 5:
        style_ = uint32_t(value);
        return VX_OK;
    case 6:
        font_ = value;
        return VX_OK;
    default:
        return VX_E_RANGE;
    }
}

VXResult VXHubbleBubbleBox::SetTextParam(uint32_t id, const VXChar* text) {
    if (id != 3)
        return VX_E_RANGE;
    SetText(text);
    return VX_OK;
}

void VXHubbleBubbleBox::SetDuration(uint32_t ms) {
    duration_ = ms;
    start_ = platform::TickCount();
}

uint32_t VXHubbleBubbleBox::GetStatus() {
    // The comparison is strict, so a bubble of 5000 ms still runs at exactly 5000. The unsigned
    // difference also holds when the tick count wraps.
    return platform::TickCount() - start_ > duration_ ? VX_EFFECT_FINISHED : VX_EFFECT_RUNNING;
}

VXHubbleBubbleBox::Piece VXHubbleBubbleBox::CurrentPiece(int32_t k) {
    Piece piece;
    VXScaCtrl& control = controls_[k];
    uint32_t total = control.GetTotalDuration();
    // An empty piece has no picture and no size, so PutPiece skips it and BuildFrame's tiling
    // loops do not start.
    if (total == 0)
        return piece;
    uint32_t frame = control.FrameAtTime((platform::TickCount() - control.GetStartTime()) % total);
    piece.picture = control.GetFrameSurface(frame);
    piece.mask = control.GetFrameMaskSurface(frame);
    piece.bitmap = bitmaps_[k];
    if (!piece.picture || !piece.mask)
        return Piece{};
    piece.width = piece.picture->GetWidth();
    // The lower of the two heights keeps the shared source rectangle inside both picture and mask.
    piece.height = std::min(piece.picture->GetHeight(), piece.mask->GetHeight());
    return piece;
}

void VXHubbleBubbleBox::PutPiece(const Piece& piece, int32_t x, int32_t y) {
    if (!piece.picture)
        return;
    VXRect source{0, 0, piece.Width(), piece.Height()};
    VXSize size{piece.Width(), piece.Height()};
    // Clips to the bubble's current size and not to the surface, since only that part is shown.
    VXSize bounds{bubbleWidth_, bubbleHeight_};
    int32_t px = x, py = y;
    if (!ClipBlitRect(&size, &bounds, &source, &px, &py))
        return;
    bubble_->AlphaBlt(px, py, piece.picture, &source, piece.mask, &source, 0, nullptr);
    // The bitmap replaces the body's grey in the mask, which gives the frame its own outline when
    // Draw blends the bubble. It has to cover the clipped source; if not, the body's opacity stays
    // in place.
    if (piece.bitmap && piece.bitmap->GetWidth() >= source.right && piece.bitmap->GetHeight() >= source.bottom)
        mask_->BltFast(px, py, piece.bitmap, &source, 0, nullptr);
}

// Pieces 0 to 3 are the corners top left, top right, bottom left and bottom right; 4 to 7 are the
// top, right, bottom and left edges, and 8 is the tail in the middle of the bottom edge.
void VXHubbleBubbleBox::BuildFrame() {
    Piece p[kPieces];
    for (int32_t k = 0; k < kPieces; ++k)
        p[k] = CurrentPiece(k);
    const int32_t W = bubbleWidth_, H = bubbleHeight_;
    // Edges first, so the corners and the tail lie over their ends.
    if (p[4].Width() > 0 && p[4].Height() > 0)
        for (int32_t x = p[0].Width(); x < W - p[1].Width(); x += p[4].Width())
            PutPiece(p[4], x, 0);
    const int32_t tailLeft = (W - p[8].Width()) / 2, tailRight = tailLeft + p[8].Width();
    // A tile without width would keep these loops from ever ending.
    if (p[6].Width() > 0 && p[6].Height() > 0) {
        // The bottom edge leaves a gap for the tail. With W = 200 and a tail 20 wide the gap is 90
        // to 110; tiles 15 wide starting at 10 would put the last one at 85, so it is pulled back
        // to 75 and ends at the gap.
        for (int32_t x = p[2].Width(); x < tailLeft; x += p[6].Width())
            PutPiece(p[6], std::min(x, tailLeft - p[6].Width()), H - p[6].Height());
        for (int32_t x = tailRight; x < W - p[3].Width(); x += p[6].Width())
            PutPiece(p[6], x, H - p[6].Height());
    }
    if (p[7].Width() > 0 && p[7].Height() > 0)
        for (int32_t y = p[0].Height(); y < H - p[2].Height(); y += p[7].Height())
            PutPiece(p[7], 0, y);
    if (p[5].Width() > 0 && p[5].Height() > 0)
        for (int32_t y = p[1].Height(); y < H - p[3].Height(); y += p[5].Height())
            PutPiece(p[5], W - p[5].Width(), y);
    PutPiece(p[0], 0, 0);
    PutPiece(p[1], W - p[1].Width(), 0);
    PutPiece(p[2], 0, H - p[2].Height());
    PutPiece(p[3], W - p[3].Width(), H - p[3].Height());
    PutPiece(p[8], tailLeft, H - p[8].Height());
}

void VXHubbleBubbleBox::SetText(const VXChar* text) {
    if (!bubble_ || !mask_)
        return;
    // Null text makes an empty bubble and does not keep the old one.
    static const VXChar kEmpty[1] = {0};
    if (!text)
        text = kEmpty;
    text_ = text;
    VXFontManager* fonts = VXClientGetFontManager();
    const int32_t fontHeight = fonts ? fonts->GetHeight(font_) : 0;
    TextLines lines;
    // Only a framed bubble wraps its text; without a frame the text stays one line.
    if (frame_)
        lines.Wrap(text, font_, kWrapWidth);
    else
        lines.AddLine(text);
    // The bubble never outgrows its surfaces: lines past the last that fits are dropped.
    uint32_t count = lines.GetLineCount();
    if (fontHeight > 0) {
        // Matches the height formula below. If the surface were 256 high, a font of 16 would give
        // 220 / 16 - 1 = 12 lines, and those need 13 * 16 + 36 = 244.
        uint32_t fit = uint32_t(std::max(0, (kSurfaceHeight - 36) / fontHeight - 1));
        count = std::min(count, fit);
    }
    int32_t widest = 0;
    for (uint32_t i = 0; i < count && fonts; ++i)
        widest = std::max(widest, fonts->GetTextWidth(lines.GetLine(i), font_));
    Piece top = CurrentPiece(4), tail = CurrentPiece(8);
    // The narrowest bubble has room for two top tiles and the tail. Tiles of 16 and a tail of 20
    // give 76, so text 50 wide makes a bubble of 100 and text 120 wide makes one of 144, up to
    // kMaxWidth.
    int32_t frameWidth = 2 * top.Width() + tail.Width() + 24;
    bubbleWidth_ = std::min(std::max(frameWidth, widest) + 24, kMaxWidth);
    bubbleHeight_ = std::min(int32_t(count + 1) * fontHeight + 36, kSurfaceHeight);
    lines_ = count;

    // Only the W x H the bubble shows is ever drawn.
    VXRect body{0, 0, bubbleWidth_, bubbleHeight_};
    // The order matters: the fill wipes the previous text, the new text is blended against that
    // fill, and the frame goes on last, over both.
    bubble_->FillRect(&body, backColour_, 0, 0);
    mask_->FillRect(&body, kBodyAlpha, 0, 0);
    if (fonts) {
        // Straight onto the bubble, blended against its background.
        for (uint32_t i = 0; i < count; ++i)
            fonts->Draw(bubble_.get(), kTextLeft, kTextTop + int32_t(i) * fontHeight, lines.GetLine(i), font_,
                        textColour_, 0);
    }
    if (frame_)
        BuildFrame();
}

VXResult VXHubbleBubbleBox::Draw() {
    if (!target_)
        return VX_E_BAD_ARG;
    if (!bubble_ || bubbleWidth_ <= 0 || bubbleHeight_ <= 0)
        return VX_OK;
    int32_t x = 0, y = 0;
    VXResult result = GetScreenOffset(&x, &y);
    if (result != VX_OK)
        return result;
    // The bubble is centred on the object's point and ends 15 pixels above it. For a point (400,
    // 300) and a size of 100 x 68 the corner is (350, 217).
    int64_t left = int64_t(x) - bubbleWidth_ / 2, top = int64_t(y) - bubbleHeight_ - kTailGap;
    int32_t dx = VXClampToInt32(left), dy = VXClampToInt32(top);
    VXRect source{0, 0, bubbleWidth_, bubbleHeight_};
    VXSize size{bubbleWidth_, bubbleHeight_};
    VXSize bounds{target_->GetWidth(), target_->GetHeight()};
    if (!ClipBlitRect(&size, &bounds, &source, &dx, &dy))
        return VX_OK;
    target_->AlphaBlt(dx, dy, bubble_.get(), &source, mask_.get(), &source, 0, nullptr);
    return VX_OK;
}

// ---- VXNumOverHead ----

void VXNumOverHead::SetSource(VXEffectResourceManager* source) {
    digits_.reserve(16);
    source_ = source;
    // The digit animations belong to the source, so they are loaded only if no earlier call has
    // done so.
    if (source_ && !source_->IsNumberPoolLoaded())
        source_->LoadNumberAnimations();
}

void VXNumOverHead::BindTo(uint32_t objectId, uint32_t zoneId) {
    displayX_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_DRAW_X, 0);
    displayY_.Set(VX_DATAREF_OBJECT, objectId, VX_PROP_DRAW_Y, 0);
    // The view is the current zone's whatever the identifier: callers pass the player's.
    viewLeft_.Set(VX_DATAREF_ZONE, zoneId, VX_PROP_VIEW_LEFT, 0);
    viewTop_.Set(VX_DATAREF_ZONE, zoneId, VX_PROP_VIEW_TOP, 0);
}

VXResult VXNumOverHead::SetParam(uint32_t id, int32_t value) {
    switch (id) {
    case 1:
        SetNumber(value);
        return VX_OK;
    case 2:
        tint_ = uint32_t(value);
        return VX_OK;
    case 3:
        tintColour_ = uint32_t(value);
        return VX_OK;
    default:
        return VX_E_RANGE;
    }
}

VXScaCtrl* VXNumOverHead::Control(int32_t digit) const {
    // Digit 7 in style 0 is control 70. The result is null without a source, so callers have to
    // check it.
    return source_ ? source_->GetNumberControl(style_ + 10 * uint32_t(digit)) : nullptr;
}

void VXNumOverHead::SetNumber(int32_t value, int32_t) {
    value_ = value;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    digits_.clear();
    // Only digits are kept, so the sign is lost: -42 shows as 42.
    for (const char* c = text; *c; ++c)
        if (*c >= '0' && *c <= '9')
            digits_.push_back({0, *c - '0'});
    style_ = 0;
    // Digits are added with offset 0 and would lie on top of each other without this.
    Layout();
}

void VXNumOverHead::Layout() {
    auto width = [this](int32_t digit) {
        VXScaCtrl* control = Control(digit);
        // A missing control still takes the 2 pixels of spacing.
        return (control ? control->GetFrameWidth(0) : 0) + 2;
    };
    int64_t total = 0;
    for (const Digit& d : digits_)
        total += width(d.digit);
    int64_t before = 0;
    for (Digit& d : digits_) {
        int32_t w = width(d.digit);
        // The offset runs from the number's centre to the digit's. Two digits of width 12 make a
        // total of 24 and get 6 - 12 = -6 and 6 - 12 + 12 = 6.
        d.offset = VXClampToInt32(w / 2 - total / 2 + before);
        before += w;
    }
}

// The count is in periods of the digit animation, not in drawn frames. Setting it also restarts
// the clock.
void VXNumOverHead::SetFrames(int16_t count) {
    count_ = count;
    counter_ = 0;
    start_ = platform::TickCount();
}

uint32_t VXNumOverHead::GetStatus() {
    if (digits_.empty())
        return VX_EFFECT_NOT_STARTED;
    return counter_ >= count_ ? VX_EFFECT_FINISHED : VX_EFFECT_RUNNING;
}

VXResult VXNumOverHead::Draw() {
    if (!target_)
        return VX_E_DATA;
    uint32_t now = platform::TickCount();
    // Nothing is drawn or counted during the delay. It is cleared once it has passed, so it
    // applies a single time.
    if (delay_ != 0) {
        if (now - start_ < delay_)
            return VX_OK;
        delay_ = 0;
        SetFrames(count_);
    }
    // Control 0 sets the period for the whole number, so the digits start each round together.
    VXScaCtrl* first = source_ ? source_->GetNumberControl(0) : nullptr;
    uint32_t period = first ? first->GetTotalDuration() : 0;
    if (period == 0) {
        // Nothing to time the number by: it ends here.
        counter_ = count_;
        return VX_E_DATA;
    }
    uint32_t elapsed = now - start_;
    if (elapsed > period) {
        // Moves the start on by whole periods and keeps the rest: 1200 ms at a period of 500 moves
        // it by 1000 and leaves 200. The counter still rises by one only, even if several periods
        // went by between two draws.
        start_ += elapsed / period * period;
        if (counter_ >= 0 && counter_ < INT16_MAX)
            ++counter_;
    }
    if (counter_ >= count_)
        return VX_E_DATA;
    int32_t x = 0, y = 0;
    VXResult result = GetScreenOffset(&x, &y);
    if (result != VX_OK)
        return result;
    uint32_t t = now - start_;
    for (const Digit& d : digits_) {
        VXScaCtrl* control = Control(d.digit);
        if (!control)
            continue;
        // The controls come from the source and not from this number, and 11 asks for the same one
        // twice. Effect and position are therefore set before each digit is drawn, with 0 clearing
        // an earlier tint.
        control->SetEffect(tint_ ? kTintFlag : 0, tintColour_);
        control->SetPosition(VXClampToInt32(int64_t(x) + d.offset), y);
        control->DrawFrame(target_, control->FrameAtTime(t));
    }
    return VX_OK;
}
