// The label: a text shown as paged rich text (alignment 0) or as plain shadowed lines, centred
// (1) or right-aligned (2); through its binding a bound text, a bound number after one
// arithmetic step, a client string or a head icon.
#pragma once

#include "core/VXString.h"
#include "ui/VXUIPageScript.h"
#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXRichTextBox.h"

#include <memory>

enum : uint32_t {
    VX_LABEL_BIND_TEXT = 0,
    VX_LABEL_BIND_STRING = 1,
    VX_LABEL_BIND_ADD = 2,
    VX_LABEL_BIND_SUBTRACT = 3,
    VX_LABEL_BIND_MULTIPLY = 4,
    VX_LABEL_BIND_DIVIDE = 5,
    VX_LABEL_BIND_CLIENT_STRING = 6,
    VX_LABEL_BIND_HEAD_ICON = 7,
};

class VXLabelControl : public VXAnimationControl {
public:
    VXLabelControl() = default;
    ~VXLabelControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_LABEL; }
    const VXChar* GetText() override { return text.GetBuffer(); }
    VXResult SetText(const VXChar* value) override;
    VXResult Draw() override;
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    // Stores the alignment unless the current one is final (3 or more).
    void SetAlignment(uint32_t value) {
        if (alignment < 3)
            alignment = value;
    }
    // Page movements of the rich text; nothing for plain text.
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollUp();
    void ScrollDown();
    // What a binding mode shows for a bound value (modes 2 to 5), in 64 bits.
    static int64_t Compute(uint32_t mode, int32_t value, int32_t operand);

    std::unique_ptr<VXUIPageScript> script; // the hot-link record
    VXString text;
    uint32_t alignment = 0;
    uint32_t bindMode = 0;
    int32_t operand = 0;
    uint32_t headIcon = 0;
    std::unique_ptr<VXRichTextBox> richText;

private:
    void ApplyBinding();
};
