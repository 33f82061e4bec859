/*
 * Builds a modal box from its own child controls and turns input into one answer. Init makes the
 * buttons and the label, SetText fits the label and places the buttons, and Draw paints the
 * background first and the children over it. HandleMessage works out the answer of one message in
 * result, then posts the events behind the answered flag. The children hold their own surface,
 * font, cache and manager, so a later change has to be handed on to them.
 */
#include "ui/controls/VXCommonMsgBox.h"

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "ui/controls/VXControlServices.h"

VXCommonMsgBox::~VXCommonMsgBox() = default;

// Gives the caller a button that is neither loaded nor placed: Init loads it, and PlaceButtons
// sets its rectangle.
std::unique_ptr<VXAniButtonControl> VXCommonMsgBox::MakeButton(uint32_t id, const VXChar* caption) {
    auto button = std::make_unique<VXAniButtonControl>();
    button->surface = surface;
    button->id = id;
    button->autoResize = 1;
    button->imageCache = imageCache;
    button->manager = manager;
    button->fontIndex = fontIndex;
    button->animationId = VX_MSGBOX_BUTTON;
    button->SetCaption(caption);
    button->SetTextColor(0xffffff);
    button->SetCaptionAlign(VX_UI_ALIGN_CENTRE);
    return button;
}

VXResult VXCommonMsgBox::Init() {
    // A failed base Init returns before any child exists, so the other methods test the child
    // pointers before use.
    VXResult r = VXUIObject::Init();
    if (r != VX_OK)
        return r;
    SetAnimationId(VX_MSGBOX_BACKGROUND);
    okButton = MakeButton(VX_MSGBOX_OK_ID, u"OK");
    okButton->flags = VX_UI_ENABLED | VX_UI_VISIBLE | VX_UI_FOCUS_ON_SHOW;
    okButton->active = 1;
    okButton->SetFocus(true);
    okButton->LoadWithPressedSize();
    if (style == VX_MSGBOX_STYLE_OK_CANCEL) {
        cancelButton = MakeButton(VX_MSGBOX_CANCEL_ID, u"Cancel");
        cancelButton->SetFocus(false);
        cancelButton->LoadWithPressedSize();
    }
    label = std::make_unique<VXLabelControl>();
    label->surface = surface;
    label->imageCache = imageCache;
    label->manager = manager;
    label->fontIndex = fontIndex;
    label->LoadAnimation(true);
    return VX_OK;
}

// Only the label takes the colour; the buttons keep the one set in MakeButton.
VXResult VXCommonMsgBox::SetTextColor(uint32_t colour) {
    textColour = colour;
    if (label)
        label->SetTextColor(colour);
    return VX_OK;
}

VXResult VXCommonMsgBox::SetFocus(bool on) {
    if (!on) {
        if (okButton)
            okButton->SetFocus(false);
        if (cancelButton)
            cancelButton->SetFocus(false);
    } else if (okButton) {
        okButton->SetFocus(true);
    }
    return VX_OK;
}

// The label is not fitted again here: it keeps the width measured with the earlier font until the
// next SetText.
void VXCommonMsgBox::SetFont(uint16_t font) {
    fontIndex = font;
    for (VXUIObject* child : {static_cast<VXUIObject*>(okButton.get()), static_cast<VXUIObject*>(cancelButton.get()),
                              static_cast<VXUIObject*>(label.get())})
        if (child)
            child->fontIndex = font;
}

void VXCommonMsgBox::SetSurface(VXSurfaceHolder* target) {
    surface = target;
    for (VXUIObject* child : {static_cast<VXUIObject*>(okButton.get()), static_cast<VXUIObject*>(cancelButton.get()),
                              static_cast<VXUIObject*>(label.get())})
        if (child)
            child->surface = target;
}

VXResult VXCommonMsgBox::CenterOnSurface() {
    VXUIObject::CenterOnSurface();
    // A box from 100,100 to 500,400 gives a label from 120,120 to 480,280. A later SetText
    // replaces this with a rectangle fitted to the text.
    if (label)
        label->SetRect({left + 20, top + 20, right - 20, bottom - 120});
    return VX_OK;
}

VXResult VXCommonMsgBox::DrawFocusFrame() {
    if (okButton && okButton->highlighted)
        return okButton->DrawFocusFrame();
    if (cancelButton && cancelButton->highlighted)
        return cancelButton->DrawFocusFrame();
    return VX_OK;
}

void VXCommonMsgBox::PlaceButtons() {
    int32_t h = bottom - top + 1;
    VXAniButtonControl* model = okButton ? okButton.get() : cancelButton.get();
    if (!model)
        return;
    // The row starts three quarters down: top 100 and bottom 299 give h 200 and rowTop 250.
    int32_t rowTop = top + ((3 * h) >> 2);
    int32_t rowBottom = rowTop + (model->bottom - model->top);
    int32_t okWidth = okButton ? okButton->right - okButton->left : 0;
    int32_t centre = (left + right) / 2;
    if (style != VX_MSGBOX_STYLE_OK_CANCEL || !cancelButton) {
        // With centre 300 and okWidth 79, half is 40 and the single button spans 260 to 340.
        int32_t half = (okWidth + 1) / 2;
        if (okButton)
            okButton->SetRect({centre - half, rowTop, centre + half, rowBottom});
        return;
    }
    // With the same numbers OK spans 212 to 292 and Cancel 308 to 388; both take OK's width and
    // stand 8 pixels from the centre.
    if (okButton)
        okButton->SetRect({centre - (okWidth + 1) - 8, rowTop, centre - 8, rowBottom});
    cancelButton->SetRect({centre + 8, rowTop, centre + (okWidth + 1) + 8, rowBottom});
}

VXResult VXCommonMsgBox::SetText(const VXChar* text) {
    if (!label)
        return VX_E_NOTHING;
    int32_t w = right - left + 1, h = bottom - top + 1;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    int32_t tw = fonts && text ? fonts->GetTextWidth(text, fontIndex) : 0;
    // For left 100, w 400 and tw 120 the label runs from 240 to 368; top 100 and h 200 put it at
    // 140 to 178, in the second fifth of the box.
    int32_t labelLeft = left + (w - tw) / 2;
    label->SetRect({labelLeft, top + h / 5, labelLeft + tw + 8, top + 2 * (h / 5) - 2});
    label->SetText(text);
    PlaceButtons();
    return VX_OK;
}

VXResult VXCommonMsgBox::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    // A left or top of 0 counts as not placed yet, so the buttons get their places here when
    // SetText has not run.
    if ((okButton && (okButton->left == 0 || okButton->top == 0)) ||
        (cancelButton && (cancelButton->left == 0 || cancelButton->top == 0)))
        PlaceButtons();
    if (okButton)
        okButton->Draw();
    if (cancelButton)
        cancelButton->Draw();
    if (label)
        label->Draw();
    return VX_OK;
}

int VXCommonMsgBox::HandleMessage(VXUserEvent* event) {
    // The result belongs to one message, so it is cleared before the early return as well.
    result = 0;
    if (!event || !IsShownAndEnabled())
        return 0;
    int taken = 0;
    switch (event->code) {
    case VX_INPUT_POINTER_DOWN:
    case VX_INPUT_POINTER_MOVE:
    case VX_INPUT_DOUBLE_CLICK:
        return 1; // modal: taken, nothing else
    case VX_INPUT_POINTER_UP:
        if (okButton && okButton->IsClickRelease(event))
            result = VX_MSGBOX_OK;
        else if (style == VX_MSGBOX_STYLE_OK_CANCEL && cancelButton && cancelButton->IsClickRelease(event))
            result = VX_MSGBOX_CANCEL;
        // A release beside the buttons is taken too, but result stays 0 and nothing is posted.
        taken = 1;
        break;
    case VX_INPUT_KEY_UP:
        if (event->Key() == VX_KEY_LEFT || event->Key() == VX_KEY_RIGHT) {
            if (cancelButton && okButton) {
                // Left and Right do the same: the highlight goes to OK if OK lacks it, otherwise
                // to Cancel. With a single button the key is taken and nothing moves.
                bool toOk = !okButton->highlighted;
                okButton->SetFocus(toOk);
                cancelButton->SetFocus(!toOk);
            }
            taken = 1;
        } else if (event->Key() == VX_KEY_RETURN || event->Key() == VX_KEY_ACTION) {
            // The highlighted button answers; the OK button's active byte does not override it.
            bool cancel = cancelButton && cancelButton->highlighted;
            result = cancel ? VX_MSGBOX_CANCEL : VX_MSGBOX_OK;
            taken = 1;
        } else {
            taken = VXAnimationControl::HandleMessage(event);
        }
        break;
    default:
        taken = VXAnimationControl::HandleMessage(event);
        break;
    }
    if (taken && result != 0 && !answered) {
        // Set before posting, and no method here clears it, so a second release posts nothing.
        answered = true;
        VXControlServices& services = VXGetControlServices();
        // A callbackId of 0 skips the answer event; the close event follows either way and names
        // the box by its id.
        if (callbackId != 0) {
            auto* params = new VXMsgParamList(3);
            if (params->GetCount() == 3) {
                params->At(0)->SetInteger(static_cast<int32_t>(callbackId));
                params->At(1)->SetInteger(static_cast<int32_t>(callbackValue));
                params->At(2)->SetInteger(static_cast<int32_t>(result));
            }
            services.PostEvent(new VXEvent(VX_EVENT_CLIENT, VX_EVENT_MSGBOX_ANSWER, params));
        }
        auto* params = new VXMsgParamList(1);
        if (params->GetCount() == 1)
            params->At(0)->SetInteger(static_cast<int32_t>(id));
        services.PostEvent(new VXEvent(VX_EVENT_CLIENT, VX_EVENT_MSGBOX_CLOSE, params));
    }
    return taken ? 1 : 0;
}
