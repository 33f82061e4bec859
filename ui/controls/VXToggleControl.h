// What the check box and the radio button share: a checked state bound as a number (binding 0)
// and a caption bound as a text (binding 1).
#pragma once

#include "core/VXString.h"
#include "ui/controls/VXAnimationControl.h"

class VXToggleControl : public VXAnimationControl {
public:
    VXResult SetCaption(const VXChar* text) {
        caption = text ? text : u"";
        return VX_OK;
    }
    VXResult OnValueChanged() override {
        SetBoundInteger(0, static_cast<int32_t>(checked));
        return VX_OK;
    }

    VXString caption;
    uint32_t lastBound = 0;
    uint32_t checked = 0;

protected:
    // The bound state overrides the control's only when it changed since the last frame, so a
    // click is not undone by a binding that still holds the old value.
    void ReadBindings() {
        int32_t bound = static_cast<int32_t>(lastBound);
        GetBoundInteger(0, &bound);
        if (static_cast<uint32_t>(bound) != lastBound) {
            lastBound = static_cast<uint32_t>(bound);
            checked = bound ? 1 : 0;
        }
        const VXChar* text = nullptr;
        GetBoundString(1, &text);
        if (text)
            caption = text;
    }
};
