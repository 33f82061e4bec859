/*
 * Shows a text as paged rich text or as plain shadowed lines, and refreshes it from a bound value.
 * Each visible Draw runs ApplyBinding, which turns the bound value into a string and passes it to
 * SetText when it differs from the stored text. With alignment 0, SetText fills a rich text box
 * that draws itself, changes pages and takes pointer releases; with other alignments Draw wraps
 * the stored text anew. The box has a position of its own, so Offset has to move both.
 */
#include "ui/controls/VXLabelControl.h"

#include "core/VXEvent.h"
#include "core/VXText.h"
#include "resources/TextLines.h"
#include "ui/controls/VXControlServices.h"

#include <string>

VXLabelControl::~VXLabelControl() = default;

// Both operands are widened first, so the largest products stay in range, as does INT32_MIN
// divided by -1, which gives 2147483648. Division truncates toward zero: -7 / 2 gives -3.
int64_t VXLabelControl::Compute(uint32_t mode, int32_t value, int32_t operand) {
    int64_t v = value, o = operand;
    switch (mode) {
    case VX_LABEL_BIND_ADD:
        return v + o;
    case VX_LABEL_BIND_SUBTRACT:
        return v - o;
    case VX_LABEL_BIND_MULTIPLY:
        return v * o;
    case VX_LABEL_BIND_DIVIDE:
        return o == 0 ? v : v / o;
    default:
        return v;
    }
}

// Null is stored as an empty text. The page being read is restored only if the new layout has as
// many pages as the old one, as when page 2 of 5 meets another text of 5 pages.
VXResult VXLabelControl::SetText(const VXChar* value) {
    text = value ? value : u"";
    if (alignment != 0)
        return VX_OK;
    int32_t oldPage = 0, oldCount = 0;
    if (!richText) {
        richText = std::make_unique<VXRichTextBox>();
    } else {
        oldPage = richText->currentPage;
        oldCount = richText->pageCount;
        richText->Clear();
    }
    VXRichTextBox& box = *richText;
    VXUIRect screen = ScreenRect();
    box.owner = this;
    box.surface = surface;
    box.SetPosition(screen.left, screen.top, right - left + 1);
    box.pageHeight = bottom - top;
    box.maxHeight = 0;
    box.defaultColour = textColour;
    box.defaultFont = fontIndex;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    int32_t fontHeight = fonts ? fonts->GetHeight(fontIndex) : 0;
    // The page must hold at least one line: a label 10 high with a 16 pixel font gets a page of
    // 17.
    if (box.pageHeight <= fontHeight)
        box.pageHeight = fontHeight + 1;
    box.SetText(text.GetBuffer());
    if (box.pageCount == oldCount)
        box.currentPage = oldPage;
    return VX_OK;
}

void VXLabelControl::ApplyBinding() {
    std::u16string shown;
    switch (bindMode) {
    case VX_LABEL_BIND_STRING: {
        const VXChar* bound = nullptr;
        GetBoundString(0, &bound);
        if (!bound)
            return;
        shown = bound;
        break;
    }
    case VX_LABEL_BIND_ADD:
    case VX_LABEL_BIND_SUBTRACT:
    case VX_LABEL_BIND_MULTIPLY:
    case VX_LABEL_BIND_DIVIDE: {
        int32_t value = 0;
        GetBoundInteger(0, &value);
        // The digits and the minus sign are ASCII, so they can be widened one by one. Value 7 with
        // operand 3 in multiply mode shows 21.
        std::string digits = std::to_string(Compute(bindMode, value, operand));
        shown.assign(digits.begin(), digits.end());
        break;
    }
    case VX_LABEL_BIND_CLIENT_STRING: {
        int32_t value = 0;
        GetBoundInteger(0, &value);
        VXString found;
        // The sum is made in 64 bits so that it cannot overflow before it becomes an unsigned id.
        VXGetControlServices().GetClientString(static_cast<uint32_t>(int64_t(value) + operand), &found);
        shown = found.GetBuffer();
        break;
    }
    case VX_LABEL_BIND_HEAD_ICON: {
        int32_t value = 0;
        GetBoundInteger(0, &value);
        // This runs every frame, so the path is set only when the number changes. headIcon starts
        // at 0, so a bound 0 loads nothing at first. Number 42 gives 00042.s01.
        if (static_cast<uint32_t>(value) == headIcon)
            return;
        headIcon = static_cast<uint32_t>(value);
        VXChar rest[64];
        FormatWide(rest, 64, u"resource\\headericon\\%05d.s01", value);
        SetAnimationName(UiRootedPath(VXGetControlServices().GetResourceRoot(manager), rest).GetBuffer());
        return;
    }
    default:
        return;
    }
    // Laid out again only when the shown text changes.
    if (!(text == shown.c_str()))
        SetText(shown.c_str());
}

VXResult VXLabelControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    // The base has already drawn, so a head icon chosen here shows in a later frame at the
    // earliest, while a changed text is drawn below in this one.
    ApplyBinding();
    if (alignment == 0) {
        if (richText) {
            richText->surface = surface;
            richText->Draw();
        }
        return VX_OK;
    }
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (!fonts || !text.GetLength())
        return VX_OK;
    VXUIRect screen = ScreenRect();
    int32_t width = screen.right - screen.left + 1;
    TextLines lines;
    lines.Wrap(text.GetBuffer(), width, [fonts, this](const VXChar* t) { return fonts->GetTextWidth(t, fontIndex); });
    int32_t lineHeight = fonts->GetHeight(fontIndex);
    // With a height of 0 the right-aligned lines would all land on the same row.
    if (lineHeight == 0)
        lineHeight = 18;
    if (alignment == 1) {
        if (lines.GetLineCount() == 0)
            return VX_OK;
        const VXChar* line = lines.GetLine(0);
        int32_t x = screen.left + (width - fonts->GetTextWidth(line, fontIndex)) / 2;
        int32_t y = (screen.bottom - fonts->GetHeight(fontIndex) + screen.top) / 2;
        VXDrawShadowText(fonts, surface, x, y, line, fontIndex, textColour);
        return VX_OK;
    }
    int32_t y = screen.top;
    // Only whole lines are drawn, and bottom is inclusive: with top 0, bottom 39 and height 18,
    // lines start at 0 and 18; a third would end at 54 and is left out.
    for (uint32_t i = 0; i < lines.GetLineCount() && y + lineHeight <= screen.bottom + 1; ++i, y += lineHeight) {
        const VXChar* line = lines.GetLine(i);
        int32_t x = screen.right + 1 - fonts->GetTextWidth(line, fontIndex);
        VXDrawShadowText(fonts, surface, x, y, line, fontIndex, textColour);
    }
    return VX_OK;
}

int VXLabelControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsShownAndEnabled())
        return 0;
    int taken = 0;
    if (event->code == VX_INPUT_POINTER_UP && richText && alignment == 0)
        taken |= richText->HandleMessage(event);
    if (event->code == VX_INPUT_POINTER_MOVE && HitTest(event->x, event->y)) {
        VXControlServices& services = VXGetControlServices();
        if (script && hintText.GetLength() == 0 && hintStringId == 0) {
            // Without a tip the hover handling runs the hot-link record: once while the pen
            // keeps moving over the label, again only after a pause.
            uint32_t now = services.TickCount();
            // Every move restarts the pause. The unsigned difference stays right when the tick
            // counter wraps.
            bool recent = lastHintTick && now - lastHintTick < VX_UI_MOVE_EVENT_PAUSE;
            lastHintTick = now;
            if (!recent)
                services.RunEventScript(manager, script.get());
            taken = 1;
        } else if (script || GetEvent(VX_UI_EVENT_PEN_MOVING) || userCallback) {
            services.ShowControlTip(manager, this);
        }
    }
    taken |= VXAnimationControl::HandleMessage(event);
    return taken ? 1 : 0;
}

VXResult VXLabelControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    if (richText)
        richText->Offset(dx, dy);
    return VX_OK;
}

// A box made under alignment 0 outlives a change of alignment, so the scroll methods test both.
void VXLabelControl::ScrollToTop() {
    if (richText && alignment == 0)
        richText->FirstPage();
}
void VXLabelControl::ScrollToEnd() {
    if (richText && alignment == 0)
        richText->LastPage();
}
void VXLabelControl::ScrollUp() {
    if (richText && alignment == 0)
        richText->PageUp();
}
void VXLabelControl::ScrollDown() {
    if (richText && alignment == 0)
        richText->PageDown();
}
