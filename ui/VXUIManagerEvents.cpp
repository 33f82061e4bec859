// Event records, UI timers, hints and tips, the message box and text commands, info lines.
#include "core/VXMarkup.h"
#include "core/VXText.h"
#include "core/WordFilter.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/controls/VXTipBox.h"

#include <algorithm>
#include <string>

namespace {

// A tip filled this recently stays up when asked to hide.
constexpr uint32_t kTipHoldMs = 2000;
// Chat lines of this kind and above are not word-filtered.
constexpr int32_t kUnfilteredKind = 7;

// A false result covers a missing list, a missing cell and a cell that yields no integer. Callers
// with optional cells preset *value and ignore the result, so a failed read has to leave that
// preset alone.
bool IntParam(VXMsgParamList* params, uint32_t index, int32_t* value) {
    VXMsgParam* cell = params ? params->At(index) : nullptr;
    return cell && cell->GetInteger(value);
}

// Null means there is no text cell at this index, which callers can tell apart from a cell holding
// empty text.
const VXChar* TextParam(VXMsgParamList* params, uint32_t index) {
    VXMsgParam* cell = params ? params->At(index) : nullptr;
    const VXChar* text = nullptr;
    return cell && cell->GetString(&text) ? text : nullptr;
}

// An integer, or the number a text cell holds; 0 when absent.
uint32_t NumberParam(VXMsgParamList* params, uint32_t index) {
    int32_t value = 0;
    // The integer reading comes first and text is parsed only when it fails. A negative integer
    // wraps in the cast, so -1 comes back as 4294967295.
    if (IntParam(params, index, &value))
        return static_cast<uint32_t>(value);
    if (const VXChar* text = TextParam(params, index))
        return static_cast<uint32_t>(ParseNumber(text));
    return 0;
}

} // namespace

// Copies the record's cells into a new parameter list and posts them as one event. The record is
// only read, so the same script can run again, and control references are looked up anew on each
// run.
void VXUIManager::RunEventScript(const VXUIPageScript* record) {
    if (!record)
        return;
    auto* params = new VXMsgParamList();
    // With no cells, or when Resize fails, the copy is skipped but the event is still posted.
    if (record->GetCount() > 0 && params->Resize(static_cast<uint32_t>(record->GetCount())) == VX_OK) {
        for (uint32_t i = 0; i < params->GetCount(); ++i) {
            const VXMsgParam& cell = record->cells[i];
            VXMsgParam& out = *params->At(i);
            if (cell.GetType() == VX_PARAM_REFERENCE) {
                // A control reference reaches the script as the control's text, empty when the
                // control or its text is missing; never as the packed number.
                const VXChar* text = nullptr;
                // A reference of any other kind leaves text null and so also arrives as an empty
                // string.
                if (cell.GetReferenceKind() == VX_UI_REF_CONTROL)
                    if (VXUIObject* control = FindControl(cell.GetReferenceNumber()))
                        text = control->GetText();
                out.SetString(text ? text : u"");
            } else if (cell.GetType() == VX_PARAM_STRING) {
                const VXChar* text = nullptr;
                cell.GetString(&text);
                out.SetString(text ? text : u"");
            } else {
                out = cell;
            }
        }
    }
    VXUIGetHost().PostEvent(new VXEvent(record->kind, record->code, params));
}

// ---- timers ----

void VXUIManager::AddTimerEvent(VXUITimerRecord record) { timers.push_back(std::move(record)); }

// Each timer fires once: its record is turned into an event, erased, then posted. The clock is
// read once, so the whole pass is judged by the same time.
void VXUIManager::RunTimers() {
    CallScope scope(*this);
    uint32_t now = VXUIGetHost().TickCount();
    for (size_t i = 0; i < timers.size();) {
        VXUITimerRecord& timer = timers[i];
        // The wait must be exceeded, not just reached: started at 1000 with a delay of 100, a
        // timer fires at 1101, not 1100. Unsigned subtraction keeps this right when the tick count
        // wraps: from 4294967290 to 10 is 16 ticks.
        if (now - timer.startTick <= timer.delay) {
            ++i;
            continue;
        }
        auto* params = new VXMsgParamList();
        // The cells can be moved out because the record is erased just below.
        if (!timer.cells.empty() && params->Resize(static_cast<uint32_t>(timer.cells.size())) == VX_OK)
            for (uint32_t c = 0; c < params->GetCount(); ++c)
                *params->At(c) = std::move(timer.cells[c]);
        VXEvent* event = new VXEvent(timer.kind, timer.id, params);
        // This ends the life of the timer reference, so the event has to be built before it. The
        // next record slides into slot i, which is why i does not advance.
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        // Posting last: a host that adds a timer from here must not see this one again.
        VXUIGetHost().PostEvent(event);
    }
    if (timers.empty())
        timers.shrink_to_fit();
}

void VXUIManager::FreeTimers() {
    timers.clear();
    timers.shrink_to_fit();
}

// ---- info lines and text commands ----

void VXUIManager::ShowInfoMessage(const VXChar* text) {
    VXUIObject* chat = FindControl(VX_UI_INFO_CONTROL);
    if (!chat || chat->GetClassId() != VX_CLASS_UI_CHAT_BULLETIN)
        return;
    VXString line;
    // The text "Saved" becomes <C = 0x00ffff00, T = "[Info]: Saved">.
    line.Format(u"<C = 0x00ffff00, T = \"[Info]: %s\">", text ? text : u"");
    VXUIChatAddText(chat, line.GetBuffer());
}

// Cell 0 is the control's id, cell 1 the text and cell 2 an optional kind. The control's class
// decides how the text is added; other classes ignore it, and empty text is dropped before the
// lookup.
void VXUIManager::PutTextToControl(VXEvent* event) {
    VXMsgParamList* params = nullptr;
    event->GetParamList(&params);
    int32_t id = 0;
    const VXChar* text = TextParam(params, 1);
    if (!IntParam(params, 0, &id) || !text || !*text)
        return;
    // A line that gives no kind counts as 1, below kUnfilteredKind, so it is filtered.
    int32_t kind = 1;
    IntParam(params, 2, &kind);
    VXUIObject* control = FindControl(static_cast<uint32_t>(id));
    if (!control)
        return;
    switch (control->GetClassId()) {
    case VX_CLASS_UI_EDITOR:
        VXUIEditorAppendLine(control, text);
        break;
    case VX_CLASS_UI_CHAT_BULLETIN: {
        // Declared outside the if because text may point into this buffer until the line is
        // unescaped. If the filter fails, the original text is shown.
        std::u16string filtered;
        if (wordFilter && kind < kUnfilteredKind && WordFilter::Filter(wordFilter, text, &filtered) == VX_OK)
            text = filtered.c_str();
        std::u16string line = VXUnescapeMarkup(text);
        VXUIChatAddText(control, line.c_str());
        break;
    }
    case VX_CLASS_UI_SYSTEM_BULLETIN:
        VXUISystemBulletinAdd(control, text);
        break;
    default:
        break;
    }
}

// Cell 0 is the box's id, which must carry the message box bit, cell 1 the style, cell 2 the text,
// and cells 3 and 4 take a number or text holding one. Absent optional cells become 0 or empty
// text.
void VXUIManager::ShowMessageBox(VXEvent* event) {
    VXMsgParamList* params = nullptr;
    event->GetParamList(&params);
    int32_t boxId = 0;
    if (!IntParam(params, 0, &boxId) || !(static_cast<uint32_t>(boxId) & VX_UI_MESSAGE_BOX_BIT))
        return;
    int32_t style = 0;
    IntParam(params, 1, &style);
    const VXChar* text = TextParam(params, 2);
    VXUIObject* box = VXUICreateMessageBox(this, static_cast<uint32_t>(boxId), static_cast<uint32_t>(style),
                                           text ? text : u"", NumberParam(params, 3), NumberParam(params, 4));
    if (!box)
        return;
    AddFloatingControl(box);
    // Must be read before focus is overwritten below, since CloseCommandBox hands the keys back to
    // this control.
    savedFocus = KeysToGoBackTo();
    if (focus)
        focus->SetActive(false);
    focus = highlight = box;
    // Forgets the button TAB framed last, so the next TAB does not go on from a control behind the
    // box.
    tabFramed_ = tabKeys_ = nullptr;
    DetachKeyboard();
    CloseMenus(); // the question has every input until it is answered
}

// ---- tips and hints ----

namespace {
// Tips keep this far from the surface's left and top and clear of its bottom 16 rows.
constexpr int32_t kTipMargin = 2, kTipBottom = 16;
// Command 24's width when none or a narrower one than 64 is given.
constexpr int32_t kTipDefaultWidth = 128, kTipMinWidth = 64;
} // namespace

// Centres the hint above the control with a one-pixel gap. For a control from 100 to 200 across
// with its top at 300, an 80 by 20 hint goes to x 110, y 279. The left and top margins are applied
// last, so a hint too big for the surface keeps its upper left corner in view.
void VXUIManager::PlaceHint(const VXUIRect& screen, int32_t w, int32_t h, int32_t surfaceW, int32_t surfaceH,
                            int32_t* x, int32_t* y) {
    *x = (screen.left + screen.right - w) / 2;
    *y = screen.top - h - 1;
    if (*x + w > surfaceW - 1)
        *x = surfaceW - w - 1;
    if (*y + h > surfaceH - kTipBottom)
        *y = surfaceH - h - kTipBottom;
    *x = std::max(*x, kTipMargin);
    *y = std::max(*y, kTipMargin);
}

void VXUIManager::PlaceTip(const VXUIRect* anchor, int32_t penX, int32_t penY, int32_t w, int32_t h,
                           int32_t surfaceW, int32_t surfaceH, int32_t* x, int32_t* y) {
    // Zero in either coordinate stands for no pen position, so a pen on row or column 0 counts as
    // unknown too.
    bool penKnown = penX != 0 && penY != 0;
    if (!penKnown && !anchor) {
        *x = (surfaceW - w) / 2;
        *y = (surfaceH - h) / 2;
        return;
    }
    // The pen wins over the anchor: at 400, 300 a 120 by 40 tip goes up and left to 279, 259.
    // Without a pen the tip goes right of the anchor, or left of it where the right side lacks
    // room: on an 800 wide surface, an anchor from 650 to 700 puts it at x 529.
    if (penKnown) {
        *x = penX - w - 1;
        *y = penY - h - 1;
    } else {
        *x = anchor->right + w >= surfaceW - 1 ? anchor->left - w - 1 : anchor->right + 1;
        *y = anchor->top + h >= surfaceH - 1 ? anchor->top - h - 1 : anchor->top;
    }
    *x = std::max(*x, kTipMargin);
    if (*y + h >= surfaceH - kTipBottom)
        *y = surfaceH - h - kTipBottom;
    *y = std::max(*y, kTipMargin);
}

// Can be called before every use: the box is built once, while font and surface are refreshed each
// time. The box holds plain pointers to tipOwner and tipPieces, so both must outlive it.
void VXUIManager::CreateTipBox() {
    if (!tipBox) {
        tipOwner = std::make_unique<VXUIObject>();
        tipOwner->manager = this;
        tipBox = std::make_unique<VXTipBox>();
        tipBox->owner = tipOwner.get();
        tipBox->pieces = tipPieces.get();
        tipBox->visible = 0;
    }
    // Loads once; tried again while the host has no effect animations yet.
    tipPieces->Load(VXUIGetHost().GetEffectAnimations());
    tipOwner->fontIndex = fontIndex;
    tipOwner->surface = surface;
    tipBox->surface = surface;
}

void VXUIManager::SetTipPosition(int32_t x, int32_t y) {
    CreateTipBox();
    tipX = tipBox->left = x;
    tipY = tipBox->top = y;
}

// Takes its place from tipX and tipY, so these must be set first. Filling the box does not show
// it; ShowTip does that.
void VXUIManager::SetTipText(const VXChar* text) {
    CreateTipBox();
    tipBox->left = tipX;
    tipBox->top = tipY;
    tipBox->SetText(text);
    // Starts the hold that HideTip respects, and the box gets the same tick as its shown time.
    tipStartTick = VXUIGetHost().TickCount();
    tipBox->shownTick = tipStartTick;
}

void VXUIManager::ShowTip() {
    tipVisible = true;
    if (tipBox)
        tipBox->visible = 1;
}

void VXUIManager::HideTip() {
    // A tip filled at tick 5000 ignores a hide at 6999 and goes at 7000. A start tick of 0 means
    // no hold, which HideWindow uses to drop it. A refused hide leaves tipVisible set, and
    // RouteInput reads that to note that the pointer has left.
    if (tipStartTick == 0 || VXUIGetHost().TickCount() - tipStartTick >= kTipHoldMs) {
        tipVisible = false;
        hintOwner_ = nullptr;
        hintLeft_ = false;
        if (tipBox) {
            tipBox->visible = 0;
            tipBox->Clear();
        }
    }
}

void VXUIManager::DrawTip() {
    if (!tipVisible || !tipBox)
        return;
    tipBox->surface = surface;
    tipBox->Draw();
    // The tip hides itself once its time is over.
    if (!tipBox->visible)
        tipVisible = false;
}

// The control's own text comes first, then its string id, and only without both its hit event,
// which a list does not run from here.
void VXUIManager::ShowHint(VXUIObject* control) {
    if (!control)
        return;
    CallScope scope(*this);
    bool hasText = control->hintText.GetLength() > 0;
    const VXUIPageScript* hintEvent = control->GetEvent(VX_UI_EVENT_HIT);
    if (!hasText && !control->hintStringId && !hintEvent)
        return;
    if (!hasText && !control->hintStringId) {
        if (control->GetClassId() != VX_CLASS_UI_LIST)
            RunEventScript(hintEvent);
        return;
    }
    VXString text;
    if (hasText)
        text = control->hintText;
    else
        VXUIGetHost().GetClientString(control->hintStringId, &text);
    int32_t w = 0, h = 0;
    // Without a surface or a layout the hint still shows, at the last tipX and tipY.
    if (surface && VXUITipFrameSize(this, text.GetBuffer(), kTipDefaultWidth, &w, &h)) {
        VXUIRect screen;
        control->GetScreenRect(&screen);
        PlaceHint(screen, w, h, surface->GetWidth(), surface->GetHeight(), &tipX, &tipY);
    }
    SetTipText(text.GetBuffer());
    ShowTip();
    // RouteInput tests the pointer against this control to decide when the hint should go.
    hintOwner_ = control;
    hintLeft_ = false;
}

// Cell 0 is the text, cell 1 the anchor's id and cell 2 an optional width limit. An id that finds
// no control is accepted; the tip then goes by the pen, or to the middle of the surface.
void VXUIManager::ShowTipCommand(VXEvent* event) {
    VXMsgParamList* params = nullptr;
    event->GetParamList(&params);
    int32_t anchorId = 0;
    const VXChar* text = TextParam(params, 0);
    if (!text || !IntParam(params, 1, &anchorId))
        return;
    VXUIObject* anchor = FindControl(static_cast<uint32_t>(anchorId));
    if (anchor && anchor->GetClassId() == VX_CLASS_UI_LIST) {
        // The tip belongs beside the selected row, not the whole list. With no row selected it can
        // still be placed by a known pen.
        anchor = VXUIListSelectedRowControl(anchor);
        if (!anchor && (lastPenX == 0 || lastPenY == 0))
            return; // a list without a selected row shows nothing
    }
    int32_t maxWidth = kTipDefaultWidth;
    // A limit of 40 becomes 128, while 64 is kept.
    if (IntParam(params, 2, &maxWidth) && maxWidth < kTipMinWidth)
        maxWidth = kTipDefaultWidth;
    int32_t w = 0, h = 0;
    if (surface && !VXUITipFrameSize(this, text, maxWidth, &w, &h)) {
        // A text that does not lay out hides the tip.
        tipVisible = false;
        // Hidden directly, because HideTip would keep a tip filled less than kTipHoldMs ago.
        if (tipBox)
            tipBox->visible = 0;
        return;
    }
    if (surface) {
        VXUIRect rect;
        if (anchor)
            anchor->GetScreenRect(&rect);
        PlaceTip(anchor ? &rect : nullptr, lastPenX, lastPenY, w, h, surface->GetWidth(),
                 surface->GetHeight(), &tipX, &tipY);
    }
    SetTipText(text);
    ShowTip();
    hintControl = anchor;
    // A tip the page asked for belongs to no control under the pointer.
    hintOwner_ = nullptr;
    hintLeft_ = false;
}
