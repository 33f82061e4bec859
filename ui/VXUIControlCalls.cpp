#include "ui/VXUIControlCalls.h"

#include "ui/VXUIManager.h"
#include "ui/controls/VXAniButtonControl.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXEditControl.h"
#include "ui/controls/VXLabelControl.h"
#include "ui/controls/VXQuestForm.h"
#include "ui/controls/VXRadioControl.h"
#include "ui/controls/VXSoftKeyboard.h"
#include "ui/controls/VXSystemBulletin.h"
#include "ui/controls/VXTipBox.h"
#include "ui/controls/VXZoneMapControl.h"

#include <memory>

// Every class reached here belongs to the control set; a class not built yet answers as a
// control without that class: nothing happens and nothing is read.

void VXUIOffsetControl(VXUIObject* control, int32_t dx, int32_t dy) {
    if (!control)
        return;
    if (auto* animated = dynamic_cast<VXAnimationControl*>(control)) {
        animated->Offset(dx, dy);
        return;
    }
    VXUIRect rect = control->GetRect();
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    control->SetRect(rect);
}

bool VXUIIsReadOnlyEditor(VXUIObject* control) {
    // The page's read-only byte is the editor's log mode: it shows lines and takes no typing.
    auto* editor = dynamic_cast<VXEditControl*>(control);
    return editor && editor->logMode != 0;
}

void VXUIMoveControlPage(VXUIObject* control, VXUIPageMove move) {
    if (auto* list = dynamic_cast<VXAniListControl*>(control)) {
        switch (move) {
        case VXUIPageMove::Up:
            list->PageUp();
            break;
        case VXUIPageMove::Down:
            list->PageDown();
            break;
        case VXUIPageMove::First:
            list->PageHome();
            break;
        case VXUIPageMove::Last:
            list->PageEnd();
            break;
        }
    } else if (auto* label = dynamic_cast<VXLabelControl*>(control)) {
        switch (move) {
        case VXUIPageMove::Up:
            label->ScrollUp();
            break;
        case VXUIPageMove::Down:
            label->ScrollDown();
            break;
        case VXUIPageMove::First:
            label->ScrollToTop();
            break;
        case VXUIPageMove::Last:
            label->ScrollToEnd();
            break;
        }
    } else if (auto* chat = dynamic_cast<VXChatBulletin*>(control)) {
        switch (move) {
        case VXUIPageMove::Up:
            chat->ScrollUp();
            break;
        case VXUIPageMove::Down:
            chat->ScrollDown();
            break;
        case VXUIPageMove::First:
            chat->ScrollToTop();
            break;
        case VXUIPageMove::Last:
            chat->ScrollToEnd();
            break;
        }
    } else if (auto* quest = dynamic_cast<VXQuestForm*>(control)) {
        switch (move) {
        case VXUIPageMove::Up:
            quest->PageUp();
            break;
        case VXUIPageMove::Down:
            quest->PageDown();
            break;
        case VXUIPageMove::First:
            quest->PageTop();
            break;
        case VXUIPageMove::Last:
            quest->PageEnd();
            break;
        }
    } else if (auto* editor = dynamic_cast<VXEditControl*>(control)) {
        // An editor's log moves by lines.
        switch (move) {
        case VXUIPageMove::Up:
            editor->LineUp();
            break;
        case VXUIPageMove::Down:
            editor->LineDown();
            break;
        case VXUIPageMove::First:
            editor->FirstLine();
            break;
        case VXUIPageMove::Last:
            editor->LastLine();
            break;
        }
    }
}
void VXUIEditorAppendLine(VXUIObject* control, const VXChar* text) {
    // Only a log takes lines; an input editor refuses them itself.
    if (auto* editor = dynamic_cast<VXEditControl*>(control))
        editor->AppendLine(text);
}
void VXUIChatAddText(VXUIObject* control, const VXChar* text) {
    auto* chat = dynamic_cast<VXChatBulletin*>(control);
    if (!chat)
        return;
    // A reader scrolled back keeps his place; one at the end follows the new line.
    bool atEnd = chat->IsAtEnd();
    chat->AddText(text);
    if (atEnd)
        chat->ScrollToEnd();
}
void VXUISystemBulletinAdd(VXUIObject* control, const VXChar* text) {
    if (auto* bulletin = dynamic_cast<VXSystemBulletin*>(control))
        bulletin->AddMessage(text);
}
void VXUIRadioCheckInGroup(VXUIObject* control, int flag) {
    if (auto* radio = dynamic_cast<VXRadioControl*>(control))
        radio->CheckInGroup(flag);
}
void VXUIButtonPlayPress(VXUIObject* control) {
    if (auto* button = dynamic_cast<VXAniButtonControl*>(control))
        button->PlayPress();
}
void VXUIZoneMapSetMarker(VXUIObject* control, uint32_t animationId) {
    if (auto* map = dynamic_cast<VXZoneMapControl*>(control))
        map->SetMarkerAnimation(animationId);
}
VXUIObject* VXUIListSelectedRowControl(VXUIObject* control) {
    // The row's first cell stands for the row: the selection highlight is placed at it too.
    auto* list = dynamic_cast<VXAniListControl*>(control);
    if (!list || list->selected < 0 || list->selected >= list->GetRowCount())
        return nullptr;
    const VXAniListControl::Row& row = list->GetRow(list->selected);
    if (row.cells.empty())
        return nullptr;
    return row.cells[0].control.get();
}

bool VXUITipFrameSize(VXUIManager* manager, const VXChar* text, int32_t maxWidth, int32_t* w, int32_t* h) {
    if (!manager || !text)
        return false;
    manager->CreateTipBox();
    VXTipBox* tip = manager->tipBox.get();
    tip->maxWidth = maxWidth > 0 ? static_cast<uint32_t>(maxWidth) : 0;
    tip->SetText(text);
    VXRichTextBox* box = tip->GetBox();
    if (!box || box->GetLineCount() == 0 || !tip->frame)
        return false;
    // The whole frame is placed: it is at least 64 high, taller than a short text and its margins,
    // and a hint placed by less would cover its own control.
    *w = tip->FrameWidth();
    *h = tip->FrameHeight();
    return true;
}

VXUIObject* VXUICreateSoftKeyboard(VXUIManager* manager) {
    auto keyboard = std::make_unique<VXSoftKeyboard>();
    if (keyboard->Init() != VX_OK || keyboard->BuildKeys() != VX_OK)
        return nullptr;
    keyboard->manager = manager;
    if (manager) {
        keyboard->surface = manager->surface;
        keyboard->fontIndex = manager->fontIndex;
        keyboard->imageCache = manager->imageCache;
    }
    // Made hidden and disabled; an editor taking the focus shows it.
    keyboard->flags = 0;
    return keyboard.release();
}
void VXUIKeyboardAttach(VXUIObject* keyboard, VXUIObject* editor) {
    if (auto* soft = dynamic_cast<VXSoftKeyboard*>(keyboard)) {
        soft->flags |= VX_UI_VISIBLE | VX_UI_ENABLED;
        soft->AttachToEdit(editor);
    }
}
void VXUIKeyboardDetach(VXUIObject* keyboard) {
    if (auto* soft = dynamic_cast<VXSoftKeyboard*>(keyboard))
        soft->AttachToEdit(nullptr);
}

VXUIObject* VXUICreateMessageBox(VXUIManager* manager, uint32_t boxId, uint32_t style, const VXChar* text,
                                 uint32_t callbackId, uint32_t secondValue) {
    auto box = std::make_unique<VXCommonMsgBox>(style);
    box->manager = manager;
    if (manager) {
        box->imageCache = manager->imageCache;
        box->surface = manager->surface;
        box->fontIndex = manager->fontIndex;
    }
    if (box->Init() != VX_OK)
        return nullptr;
    box->SetFont(box->fontIndex);
    box->SetSurface(box->surface);
    box->id = boxId;
    box->callbackId = callbackId;
    box->callbackValue = secondValue;
    box->CenterOnSurface();
    // The box's text colour (0x00BBGGRR); without it the label kept black text on the dark box.
    box->SetTextColor(0xC080C0);
    box->SetText(text);
    box->Show();
    return box.release();
}
