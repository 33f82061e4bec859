#include "ui/VXUIControlCalls.h"

// Every class reached here belongs to the control set; none is built yet, so each call is the
// behaviour of a control without that class: nothing happens and nothing is read.

void VXUIOffsetControl(VXUIObject* control, int32_t dx, int32_t dy) {
    if (!control)
        return;
    VXUIRect rect = control->GetRect();
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    control->SetRect(rect);
}

bool VXUIIsReadOnlyEditor(VXUIObject*) { return false; }
void VXUIMoveControlPage(VXUIObject*, VXUIPageMove) {}
void VXUIEditorAppendLine(VXUIObject*, const VXChar*) {}
void VXUIChatAddText(VXUIObject*, const VXChar*) {}
void VXUISystemBulletinAdd(VXUIObject*, const VXChar*) {}
void VXUIRadioCheckInGroup(VXUIObject*, int) {}
void VXUIButtonPlayPress(VXUIObject*) {}
VXUIObject* VXUIListSelectedRowControl(VXUIObject*) { return nullptr; }

bool VXUITipFrameSize(VXUIManager*, const VXChar*, int32_t, int32_t*, int32_t*) { return false; }

VXUIObject* VXUICreateSoftKeyboard(VXUIManager*) { return nullptr; }
void VXUIKeyboardAttach(VXUIObject*, VXUIObject*) {}
void VXUIKeyboardDetach(VXUIObject*) {}

VXUIObject* VXUICreateMessageBox(VXUIManager*, uint32_t, uint32_t, const VXChar*, uint32_t, uint32_t) {
    return nullptr;
}
