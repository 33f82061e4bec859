/*
 * Turns marked-up text into a framed tip and paints it until its time runs out. SetText lays the
 * text out in a rich text box, measures it and has BuildFrame compose a picture and a matching
 * mask from the borrowed pieces. Draw blends that pair onto the target and puts the text on top.
 * Set position, width limit, owner and surface before SetText: it fixes the text's place, while
 * Draw reads left and top again for the frame alone, so a moved tip needs another SetText.
 */
#include "ui/controls/VXTipBox.h"

#include "resources/VXScaCtrl.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

namespace {

// The values index the frame pieces, so their order must follow the animation numbers: TOP_LEFT is
// 0 and animation 10, LEFT is 7 and animation 17.
enum Piece : uint32_t { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, TOP, RIGHT, BOTTOM, LEFT };

} // namespace

VXTipFramePieces::VXTipFramePieces() = default;
VXTipFramePieces::~VXTipFramePieces() = default;

VXResult VXTipFramePieces::Load(VXAnimationSource* source) {
    if (loaded_ || !source)
        return VX_OK;
    // Set before the loop so that failed pieces are not tried again on later calls. A null source
    // returns earlier and leaves the flag clear, so a later call can still load.
    loaded_ = true;
    for (uint32_t i = 0; i < VX_TIP_PIECES; ++i) {
        auto player = std::make_unique<VXScaCtrl>();
        player->SetSource(source);
        if (player->Init() != VX_OK || player->Load(VX_TIP_FIRST_PIECE + i, -1) != VX_OK)
            continue;
        players_[i] = std::move(player);
    }
    return VX_OK;
}

VXSurfaceHolder* VXTipFramePieces::Picture(uint32_t i) const {
    if (i >= VX_TIP_PIECES)
        return nullptr;
    // A surface given through SetPiece wins over the loaded animation's first frame.
    if (pictures_[i])
        return pictures_[i].get();
    return players_[i] ? players_[i]->GetFrameSurface(0) : nullptr;
}

VXSurfaceHolder* VXTipFramePieces::Alpha(uint32_t i) const {
    if (i >= VX_TIP_PIECES)
        return nullptr;
    if (alphas_[i])
        return alphas_[i].get();
    return players_[i] ? players_[i]->GetFrameMaskSurface(0) : nullptr;
}

void VXTipFramePieces::SetPiece(uint32_t i, std::unique_ptr<VXSurfaceHolder> picture,
                                std::unique_ptr<VXSurfaceHolder> alpha) {
    if (i >= VX_TIP_PIECES)
        return;
    // Setting one piece also makes a later Load do nothing.
    loaded_ = true;
    pictures_[i] = std::move(picture);
    alphas_[i] = std::move(alpha);
}

VXTipBox::VXTipBox() = default;
VXTipBox::~VXTipBox() = default;

int32_t VXTipBox::FrameWidth() const { return frame ? frame->GetWidth() : 0; }
int32_t VXTipBox::FrameHeight() const { return frame ? frame->GetHeight() : 0; }

void VXTipBox::Clear() {
    if (box)
        box->Clear();
}

void VXTipBox::SetText(const VXChar* text) {
    if (!box)
        box = std::make_unique<VXRichTextBox>();
    else
        box->Clear();
    box->owner = owner;
    int32_t width = maxWidth == 0 || maxWidth > uint32_t(VX_TIP_WIDTH) ? VX_TIP_WIDTH : int32_t(maxWidth);
    box->SetPosition(left + 12, top + 16, width);
    box->maxHeight = 480;
    box->surface = surface;
    box->defaultFont = owner ? owner->fontIndex : 0;
    box->defaultColour = VX_TIP_TEXT_COLOUR;
    box->SetText(text);
    // The margins leave room for the border around the text: content of 100 by 20 gives a frame of
    // 128 by 68, and content of 10 by 10 is raised to 64 by 64.
    BuildFrame(std::max(box->contentWidth + 28, VX_TIP_MIN_SIZE), std::max(box->contentHeight + 48, VX_TIP_MIN_SIZE));
}

void VXTipBox::Put(uint32_t piece, int32_t x, int32_t y) {
    VXSurfaceHolder* picture = pieces ? pieces->Picture(piece) : nullptr;
    VXSurfaceHolder* alpha = pieces ? pieces->Alpha(piece) : nullptr;
    // A missing piece leaves a gap rather than no frame.
    if (!picture || !alpha)
        return;
    // Both blits share one rect, so it is cut to the smaller of the two surfaces.
    VXRect r{0, 0, std::min(picture->GetWidth(), alpha->GetWidth()), std::min(picture->GetHeight(), alpha->GetHeight())};
    frame->AlphaBlt(x, y, picture, &r, alpha, &r, 0, nullptr);
    mask->BltFast(x, y, alpha, &r, 0, nullptr);
}

void VXTipBox::BuildFrame(int32_t w, int32_t h) {
    frame = std::make_unique<VXSurfaceHolder>();
    mask = std::make_unique<VXSurfaceHolder>();
    // Frame and mask are only usable as a pair. If either fails both go, and Draw then shows the
    // text alone.
    if (frame->CreateSurface(0, w, h) != 0 || mask->CreateSurface(0, w, h) != 0) {
        frame.reset();
        mask.reset();
        return;
    }
    VXRect all{0, 0, w, h};
    frame->FillRect(&all, 0, 0, 0);
    mask->FillRect(&all, VX_TIP_MASK_COLOUR, 0, 0);
    auto width = [&](uint32_t p) {
        VXSurfaceHolder* s = pieces ? pieces->Picture(p) : nullptr;
        return s ? s->GetWidth() : 0;
    };
    auto height = [&](uint32_t p) {
        VXSurfaceHolder* s = pieces ? pieces->Picture(p) : nullptr;
        return s ? s->GetHeight() : 0;
    };
    int32_t tlw = width(TOP_LEFT), tlh = height(TOP_LEFT);
    // A missing piece has width 0, which must not reach the division. One tile more than fits is
    // laid: with w 128, corners 16 wide and tiles 32 wide, 96 / 32 + 1 gives 4.
    if (int32_t tw = width(TOP); tw > 0)
        for (int32_t i = 0, n = (w - tlw - width(TOP_RIGHT)) / tw + 1; i < n; ++i)
            Put(TOP, tlw + i * tw, 0);
    // The bottom count is kept even: the same sizes give 2 * (3 / 2 + 1) = 4 tiles.
    if (int32_t bw = width(BOTTOM); bw > 0)
        for (int32_t i = 0, n = 2 * ((w - tlw - width(BOTTOM_RIGHT)) / bw / 2 + 1); i < n; ++i)
            Put(BOTTOM, tlw + i * bw, h - height(BOTTOM));
    int32_t rows = 0;
    if (int32_t lh = height(LEFT); lh > 0) {
        rows = (h - height(BOTTOM_LEFT) - tlh) / lh + 1;
        for (int32_t i = 0; i < rows; ++i)
            Put(LEFT, 0, tlh + i * lh);
    }
    if (int32_t rh = height(RIGHT); rh > 0)
        for (int32_t i = 0, n = (h - height(BOTTOM_LEFT) - tlh) / rh + 1; i < n; ++i)
            Put(RIGHT, w - width(RIGHT), tlh + i * rh);
    // Corners go last because the edge tiles run on into their places.
    Put(TOP_LEFT, 0, 0);
    Put(TOP_RIGHT, w - width(TOP_RIGHT), 0);
    Put(BOTTOM_LEFT, 0, h - height(BOTTOM_LEFT));
    Put(BOTTOM_RIGHT, w - width(BOTTOM_RIGHT), h - height(BOTTOM_RIGHT));
}

void VXTipBox::Draw() {
    if (!visible)
        return;
    uint32_t now = VXGetControlServices().TickCount();
    // Unsigned subtraction stays right when the tick counter wraps: shown at 0xFFFFFF00 and now
    // 0x100 gives 512. A zero shownTick or duration means the tip does not expire.
    if (shownTick && duration && now - shownTick > duration) {
        visible = 0;
        shownTick = 0;
        if (owner)
            owner->tipShown = 0;
        return;
    }
    if (!surface)
        return;
    if (frame && mask) {
        VXRect r{0, 0, frame->GetWidth(), frame->GetHeight()};
        surface->AlphaBlt(left, top, frame.get(), &r, mask.get(), &r, 0, nullptr);
    }
    if (box) {
        box->surface = surface;
        box->Draw(-1);
    }
}
