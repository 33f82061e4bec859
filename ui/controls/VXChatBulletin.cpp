/*
 * Keeps a chat log by passing incoming text to a rich-text box that it owns and draws over its own
 * background. Init makes the box; the first AddLine or AddText copies the control's edges, font
 * and colour into it through Prepare. Both also stamp lastTextTick, which Draw compares with
 * autoClear to empty the log after a quiet spell. The methods that use the box test for it first,
 * so after a failed Init they do nothing with it.
 */
#include "ui/controls/VXChatBulletin.h"

#include "ui/controls/VXControlServices.h"

#include <cwctype>
#include <new>

VXResult VXChatBulletin::Init() {
    VXResult result = VXAnimationControl::Init();
    if (result != VX_OK)
        return result;
    box.reset(new (std::nothrow) VXRichTextBox());
    if (!box)
        return VX_E_OUT_OF_MEMORY;
    box->shadow = 1;
    box->owner = this;
    return VX_OK;
}

void VXChatBulletin::Prepare() {
    // Runs once, so a font, colour or size changed later does not reach the box; Draw renews only
    // the surface.
    if (!box || prepared_)
        return;
    prepared_ = true;
    box->owner = this;
    box->surface = surface;
    box->defaultFont = fontIndex;
    box->defaultColour = textColour;
    // The edges are inclusive: left 10 and right 209 give a width of 200.
    box->SetPosition(left, top, right - left + 1);
    box->pageHeight = bottom - top + 1;
    box->maxHeight = VX_CHAT_LOG_MAX_HEIGHT;
}

std::u16string VXChatBulletin::Shifted(const VXChar* text) const {
    std::u16string s(text);
    if (upperFirst && !s.empty())
        s[0] = static_cast<VXChar>(std::towupper(static_cast<wint_t>(s[0])));
    return s;
}

void VXChatBulletin::AddLine(const VXChar* text) {
    if (!box || !text)
        return;
    Prepare();
    // Appends: the box's SetText would clear the log first.
    std::u16string s = Shifted(text);
    size_t start = 0;
    // Goes one step past the end so that the last piece is flushed too. A separator at the very
    // end adds no blank line.
    for (size_t i = 0; i <= s.size(); ++i) {
        bool cut = i == s.size() || s[i] == u'\r' || s[i] == u'\n' ||
                   (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'n');
        if (!cut)
            continue;
        size_t next = i < s.size() && s[i] == u'\\' ? i + 2 : i + 1;
        if (i > start)
            box->AddLine(std::u16string_view(s).substr(start, i - start));
        else if (i < s.size() && next < s.size())
            box->AddBlankLine(); // two separators in a row, with more text after them
        i = next - 1;
        start = next;
    }
    lastTextTick = VXGetControlServices().TickCount();
}

void VXChatBulletin::AddText(const VXChar* text) {
    if (!box || !text || !*text)
        return;
    Prepare();
    box->AddLine(Shifted(text));
    lastTextTick = VXGetControlServices().TickCount();
}

bool VXChatBulletin::IsAtEnd() const { return box && box->currentPage == box->pageCount - 1; }
void VXChatBulletin::ScrollToTop() {
    if (box)
        box->FirstPage();
}
void VXChatBulletin::ScrollToEnd() {
    if (box)
        box->LastPage();
}
void VXChatBulletin::ScrollUp() {
    if (box)
        box->PageUp();
}
void VXChatBulletin::ScrollDown() {
    if (box)
        box->PageDown();
}

VXResult VXChatBulletin::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    // The box moves with the control once it is placed.
    if (box && prepared_)
        box->Offset(dx, dy);
    return VX_OK;
}

VXResult VXChatBulletin::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    if (autoClear > 0 && box) {
        uint32_t now = VXGetControlServices().TickCount();
        // Unsigned subtraction survives a wrap of the tick count. Whole seconds are compared, so
        // autoClear 10 clears from 11000 ms on.
        if ((now - lastTextTick) / 1000 > uint32_t(autoClear))
            box->Clear();
    }
    if (box) {
        if (!box->owner)
            box->owner = this;
        box->surface = surface;
        box->Draw(-1);
    }
    return VX_OK;
}
