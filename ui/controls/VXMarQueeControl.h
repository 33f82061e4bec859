// The marquee: its picture scrolls sideways endlessly inside its rect, or a text moves across.
#pragma once

#include "core/VXString.h"
#include "ui/controls/VXAnimationControl.h"

class VXMarQueeControl : public VXAnimationControl {
public:
    VXMarQueeControl() = default;
    uint32_t GetClassId() const override { return VX_CLASS_UI_MARQUEE; }
    VXResult Draw() override;
    int HandleMessage(VXUserEvent* event) override;
    const VXChar* GetText() override { return text.GetBuffer(); }
    VXResult SetText(const VXChar* t) override {
        text = t ? t : u"";
        return VX_OK;
    }
    // One frame of picture scrolling: the remainder in 1/128 pixel and the offset in pixels.
    void Advance();

    VXString text;
    uint32_t mode = 0; // 0 scrolls the picture, 1 moves the text
    int32_t speed = 2;
    VXUIRect previousRect;
    int32_t remainder = 0;
    int32_t offset = 0;
};
