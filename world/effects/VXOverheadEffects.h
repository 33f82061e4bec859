// Text over a world object: the speech bubble (wrapped text in a frame of ten pieces, gone after
// its duration) and the number over a head (digits from the shared pool of the effect resource
// manager).
#pragma once

#include "core/VXString.h"
#include "resources/VXScaCtrl.h"
#include "world/effects/VXEffectFactory.h"
#include "world/effects/VXEffectObject.h"

#include <memory>
#include <string>
#include <vector>

class VXEffectResourceManager;

class VXHubbleBubbleBox : public VXEffectObject {
public:
    static constexpr int32_t kPieces = 10;
    static constexpr int32_t kSurfaceWidth = 400;
    static constexpr int32_t kSurfaceHeight = 300;
    static constexpr int32_t kMaxWidth = 200;
    // Lines start 12 pixels in; wrapping 12 short of the widest bubble on the right as well
    // keeps every line off the right edge's frame pieces.
    static constexpr int32_t kTextLeft = 12;
    static constexpr int32_t kWrapWidth = kMaxWidth - 2 * kTextLeft;

    VXHubbleBubbleBox();
    ~VXHubbleBubbleBox() override;
    uint32_t GetClassId() const override { return VX_CLASS_BUBBLE_BOX; }

    // Makes the bubble and mask surfaces and takes the frame pieces (animations and bitmaps 10
    // to 19) from the effect resources.
    VXResult Setup(VXEffectResourceManager* source);
    void SetStyle(uint32_t frame, uint32_t style, uint32_t spacing1, uint32_t spacing2);
    // 1 text colour, 2 background colour, 4 frame flag, 5 style, 6 font; others VX_E_RANGE.
    VXResult SetParam(uint32_t id, int32_t value) override;
    // Id 3 lays out and renders the text; others VX_E_RANGE.
    VXResult SetTextParam(uint32_t id, const VXChar* text);
    // The duration; the clock starts now.
    void SetDuration(uint32_t ms) override;
    uint32_t GetStatus() override;
    VXResult Draw() override;

    // Renders the text and the frame into the bubble surfaces.
    void SetText(const VXChar* text);
    int32_t GetBubbleWidth() const { return bubbleWidth_; }
    int32_t GetBubbleHeight() const { return bubbleHeight_; }
    uint32_t GetLineCount() const { return lines_; }
    // The text last rendered.
    const std::u16string& GetText() const { return text_; }
    VXSurfaceHolder* GetBubbleSurface() const { return bubble_.get(); }
    VXSurfaceHolder* GetMaskSurface() const { return mask_.get(); }

private:
    struct Piece {
        VXSurfaceHolder* picture = nullptr;
        VXSurfaceHolder* mask = nullptr;
        VXSurfaceHolder* bitmap = nullptr;
        int32_t width = 0, height = 0;
        int32_t Width() const { return width; }
        int32_t Height() const { return height; }
    };
    Piece CurrentPiece(int32_t k);
    void PutPiece(const Piece& piece, int32_t x, int32_t y);
    void BuildFrame();

    VXScaCtrl controls_[kPieces];
    VXSurfaceHolder* bitmaps_[kPieces] = {};
    bool frame_ = false;
    uint32_t style_ = 2;
    uint32_t spacing1_ = 32, spacing2_ = 8;
    uint32_t textColour_ = 0, backColour_ = 0;
    int32_t font_ = 0;
    int32_t bubbleWidth_ = 0, bubbleHeight_ = 0;
    uint32_t lines_ = 0;
    std::u16string text_;
    std::unique_ptr<VXSurfaceHolder> bubble_, mask_;
    uint32_t start_ = 0;
};

class VXNumOverHead : public VXEffectObject {
public:
    struct Digit {
        int32_t offset;
        int32_t digit;
    };

    uint32_t GetClassId() const override { return VX_CLASS_NUM_OVER_HEAD; }

    // Keeps the source and loads its digit pool unless it is loaded already.
    void SetSource(VXEffectResourceManager* source);
    // The object's display position and the current zone's view (whatever the zone id).
    void BindTo(uint32_t objectId, uint32_t zoneId);
    void SetColor(uint32_t enable, uint32_t colour) {
        tint_ = enable;
        tintColour_ = colour;
    }
    // 1 the number, 2 tint flag, 3 tint colour; others VX_E_RANGE.
    VXResult SetParam(uint32_t id, int32_t value) override;
    void SetNumber(int32_t value, int32_t direction = 0);
    // How many periods to show, counted from now.
    void SetFrames(int16_t count);
    // The start delay.
    void SetDuration(uint32_t ms) override { delay_ = ms; }
    uint32_t GetStatus() override;
    VXResult Draw() override;

    const std::vector<Digit>& GetDigits() const { return digits_; }
    int32_t GetValue() const { return value_; }
    // The object it is shown over (0 before BindTo).
    uint32_t GetObjectId() const { return displayX_.objectId; }
    int16_t GetCounter() const { return counter_; }
    uint32_t GetTint() const { return tint_; }
    uint32_t GetTintColour() const { return tintColour_; }
    uint32_t GetStyle() const { return style_; }

private:
    VXScaCtrl* Control(int32_t digit) const;
    void Layout();

    int32_t value_ = 0;
    uint32_t style_ = 0;
    uint32_t tint_ = 0, tintColour_ = 0;
    std::vector<Digit> digits_;
    int16_t counter_ = 0, count_ = 0;
    uint32_t start_ = 0;
    uint32_t delay_ = 0;
    VXEffectResourceManager* source_ = nullptr;
};
