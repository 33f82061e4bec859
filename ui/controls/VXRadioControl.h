// The radio button: buttons of one group number under one parent keep at most one checked; the
// group's state is the index of the checked one among them, in the parent's child order.
#pragma once

#include "ui/controls/VXToggleControl.h"

#include <memory>
#include <vector>

class VXRadioControl : public VXToggleControl {
public:
    VXRadioControl();
    ~VXRadioControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_RADIO; }
    VXResult SetRect(const VXUIRect& rect) override;
    VXResult Draw() override;
    const VXChar* GetText() override;
    VXResult SetText(const VXChar* text) override;
    int HandleMessage(VXUserEvent* event) override;
    int UpdateGroup() override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    VXResult LoadAnimations();
    // The page's pictures: base and dot; the state pictures are loaded again.
    VXResult SetRadioAnimations(uint32_t base, uint32_t dot) {
        SetAnimationId(base);
        dotId = dot;
        return LoadAnimations();
    }
    void CheckInGroup(int32_t n);
    int32_t CheckedIndex();
    void UncheckGroup();
    void Select();

    std::unique_ptr<VXAnimPlayer> dotPlayer;
    uint32_t dotId = 0;
    uint32_t group = 0;
    uint32_t showCaption = 0;

private:
    // The radio buttons of this one's group, in the parent's child order (itself alone
    // without a parent).
    std::vector<VXRadioControl*> Group();
    VXChar textBuffer_[16] = {};
};
