// The tip: a short marked-up text near the pointer in a bubble frame generated to the text's
// size from ten frame pieces (effect animations 10 to 19). One UI manager owns one tip box and
// one set of frame pieces and draws the tip after the page's controls.
#pragma once

#include "core/VXResult.h"
#include "core/VXTypes.h"
#include "ui/controls/VXRichTextBox.h"

#include <cstdint>
#include <memory>

class VXAnimationSource;
class VXScaCtrl;
class VXSurfaceHolder;
class VXUIObject;

inline constexpr uint32_t VX_TIP_FIRST_PIECE = 10;
inline constexpr uint32_t VX_TIP_PIECES = 10;
inline constexpr int32_t VX_TIP_WIDTH = 240;
inline constexpr int32_t VX_TIP_MIN_SIZE = 64;
inline constexpr uint32_t VX_TIP_TEXT_COLOUR = 0x90D9D9;
inline constexpr uint32_t VX_TIP_MASK_COLOUR = 0xC0C0C0;
inline constexpr uint32_t VX_TIP_DURATION = 8000;

// The ten frame pieces: picture and alpha plane of each (either may be missing).
class VXTipFramePieces {
public:
    VXTipFramePieces();
    ~VXTipFramePieces();

    // Loads effect animations 10 to 19 once; later calls do nothing. Always 0: a missing piece is
    // left out of the frame.
    VXResult Load(VXAnimationSource* source);
    // Pieces by index 0 to 9 (effect number less 10).
    VXSurfaceHolder* Picture(uint32_t i) const;
    VXSurfaceHolder* Alpha(uint32_t i) const;
    // Sets a piece from surfaces the pieces then own (pictures made elsewhere, tests).
    void SetPiece(uint32_t i, std::unique_ptr<VXSurfaceHolder> picture, std::unique_ptr<VXSurfaceHolder> alpha);

private:
    bool loaded_ = false;
    std::unique_ptr<VXScaCtrl> players_[VX_TIP_PIECES];
    std::unique_ptr<VXSurfaceHolder> pictures_[VX_TIP_PIECES];
    std::unique_ptr<VXSurfaceHolder> alphas_[VX_TIP_PIECES];
};

class VXTipBox {
public:
    VXTipBox();
    ~VXTipBox();

    // Lays the text out and rebuilds the frame.
    void SetText(const VXChar* text);
    // Draws frame and text; hides the tip once its duration has passed.
    void Draw();
    void Clear();

    int32_t FrameWidth() const;
    int32_t FrameHeight() const;
    VXRichTextBox* GetBox() const { return box.get(); }

    // Fields, in the order the system keeps them.
    VXSurfaceHolder* surface = nullptr;
    uint32_t reserved = 0;
    int32_t left = 0, top = 0;
    uint32_t maxWidth = 0; // 0 or above 240: 240
    uint32_t visible = 1;
    VXUIObject* owner = nullptr;
    // The manager's frame pieces (borrowed).
    VXTipFramePieces* pieces = nullptr;
    std::unique_ptr<VXSurfaceHolder> frame;
    std::unique_ptr<VXSurfaceHolder> mask;
    std::unique_ptr<VXRichTextBox> box;
    uint32_t shownTick = 0;
    uint32_t duration = VX_TIP_DURATION;

private:
    void BuildFrame(int32_t width, int32_t height);
    void Put(uint32_t piece, int32_t x, int32_t y);
};
