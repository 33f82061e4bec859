/*
 * Lays out, draws and runs a popup menu of text rows and thin separator rows. Clear zeroes the
 * size, SetPosition measures the items while a size is zero and places the menu, Draw paints it,
 * and HandlePen turns a Return key or pointer release into a call to Choose, which posts the
 * item's event. Measure, Draw and HandlePen each walk the items from the top with the same row
 * heights, so a change to one walk must be made in all three.
 */
#include "ui/controls/VXPopupMenu.h"

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIManager.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

namespace {
constexpr int32_t kSeparatorRow = 4;
constexpr int32_t kBandHeight = 17;
} // namespace

void VXPopupMenu::Clear() {
    items.clear();
    left = top = 0;
    width = height = 0;
    highlight = 0;
}

// Adds 2 pixels of spacing to the font's height, or to 16 if there is no font or it reports 0: a
// 12 pixel font gives rows of 14.
int32_t VXPopupMenu::RowHeight(VXUIFonts* fonts) const {
    int32_t h = fonts ? fonts->GetHeight(static_cast<int32_t>(fontIndex)) : 0;
    return (h ? h : 16) + 2;
}

// An item with an empty title is measured like a separator. Two titles around a separator, in a 12
// pixel font, give a height of 4 + 14 + 4 + 14 = 36.
void VXPopupMenu::Measure() {
    VXUIFonts* fonts = VXGetControlServices().GetFonts(owner);
    int32_t widest = 0;
    height = 4;
    for (const VXPopupMenuItem& item : items) {
        if (item.separator || !item.title.GetLength()) {
            height += kSeparatorRow;
            continue;
        }
        height += RowHeight(fonts);
        if (fonts)
            widest = std::max(widest, fonts->GetTextWidth(item.title.GetBuffer(), static_cast<int32_t>(fontIndex)));
    }
    width = widest + 10;
}

void VXPopupMenu::SetPosition(int32_t x, int32_t y) {
    // Once measured, the size is kept here even if the items change, until Clear or Measure is
    // called.
    if (width == 0 || height == 0)
        Measure();
    left = x;
    top = y;
    if (!surface)
        return;
    if (left + width >= surface->GetWidth())
        left = surface->GetWidth() - width - 1;
    // On a surface 600 high, a menu 100 high asked for at 550 moves up to 499, so its last row is
    // 598.
    if (top + height >= surface->GetHeight())
        top = surface->GetHeight() - height - 1;
}

void VXPopupMenu::Draw() {
    if (!surface)
        return;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(owner);
    const int32_t right = Right(), bottom = Bottom();
    // Drawing rectangles end before their right and bottom edges.
    VXRect outline{left, top, right + 1, bottom + 1};
    surface->DrawRect(&outline, VX_MENU_OUTLINE, 0, 0);
    VXRect inside{left + 1, top + 1, right, bottom};
    surface->FillRect(&inside, VX_MENU_FILL, 0, 0);
    VXRect strip{left + 1, top + 1, left + 7, bottom};
    surface->FillRect(&strip, VX_MENU_STRIP, 0, 0);
    int32_t rowTop = top + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const VXPopupMenuItem& item = items[i];
        if (item.separator || !item.title.GetLength()) {
            surface->DrawLine(left + 8, rowTop + 2, right - 4, rowTop + 2, VX_MENU_OUTLINE, 0, 0);
            rowTop += kSeparatorRow;
            continue;
        }
        // The band is filled before the title is drawn, or it would cover the text.
        if (static_cast<int32_t>(i) == highlight) {
            VXRect band{left + 7, rowTop, right, rowTop + kBandHeight};
            surface->FillRect(&band, VX_MENU_HIGHLIGHT, 0, 0);
        }
        if (fonts)
            fonts->Draw(surface, left + 9, rowTop + 2, item.title.GetBuffer(), static_cast<int32_t>(fontIndex),
                        item.status > 0 ? VX_MENU_TEXT : VX_MENU_GREY);
        rowTop += RowHeight(fonts);
    }
}

// Steps over one separator: with a separator at 1, a step of 1 from item 0 lands on item 2. If the
// landing place is not allowed, the highlight stays where it was.
void VXPopupMenu::MoveHighlight(int32_t step) {
    int32_t count = static_cast<int32_t>(items.size());
    if (count == 0)
        return;
    int32_t next = highlight + step;
    if (next >= 0 && next < count && items[static_cast<size_t>(next)].separator)
        next += step;
    // Never past either end, and never onto a separator that ends the menu.
    if (next < 0 || next >= count || items[static_cast<size_t>(next)].separator)
        return;
    highlight = next;
}

int VXPopupMenu::HandlePen(const VXUserEvent* event) {
    if (!visible || !event)
        return 0;
    // Keys act on release. Return reports 1 whatever Choose answers; the arrows report 0 even when
    // they move the highlight.
    if (event->code == VX_INPUT_KEY_UP) {
        if (event->Key() == VX_KEY_RETURN) {
            Choose(highlight);
            return 1;
        }
        if (event->Key() == VX_KEY_UP)
            MoveHighlight(-1);
        else if (event->Key() == VX_KEY_DOWN)
            MoveHighlight(1);
        return 0;
    }
    if (event->code != VX_INPUT_POINTER_UP)
        return 0;
    if (!VXRectContains({left, top, left + width - 1, top + height - 1}, event->x, event->y))
        return 0;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(owner);
    int32_t rowTop = top + 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const VXPopupMenuItem& item = items[i];
        // Thin rows cannot be chosen but must still add their height, or the rows below would be
        // tested too high up.
        if (item.separator || !item.title.GetLength()) {
            rowTop += kSeparatorRow;
            continue;
        }
        if (VXRectContains({left, rowTop, left + width + 8, rowTop + kBandHeight}, event->x, event->y)) {
            Choose(static_cast<int32_t>(i));
            return 1;
        }
        rowTop += RowHeight(fonts);
    }
    return 0;
}

VXResult VXPopupMenu::Choose(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return VX_E_RANGE;
    const VXPopupMenuItem& item = items[static_cast<size_t>(index)];
    if (item.separator || item.status <= 0 || !item.event)
        return VX_E_BAD_ARG;
    const std::vector<VXMsgParam>& own = item.event->cells;
    // The item id and menu id go in front, so an event with 3 cells of its own posts 5, and its
    // cell 0 becomes cell 2.
    auto* params = new VXMsgParamList(static_cast<uint32_t>(own.size() + 2));
    // Checked before any cell is touched, since a shorter list would lack cells for the writes
    // below.
    if (params->GetCount() != own.size() + 2) {
        delete params;
        return VX_E_OUT_OF_MEMORY;
    }
    params->At(0)->SetInteger(static_cast<int32_t>(item.itemId));
    params->At(1)->SetInteger(static_cast<int32_t>(menuId));
    for (size_t i = 0; i < own.size(); ++i) {
        VXMsgParam* cell = params->At(static_cast<uint32_t>(i + 2));
        const VXMsgParam& source = own[i];
        // References are resolved at the moment of choosing, so the event carries the text the
        // control has then, or an empty string if the control is not found.
        if (source.GetType() == VX_PARAM_REFERENCE && source.GetReferenceKind() == 3) {
            // A control reference becomes the control's current text.
            VXUIObject* control = manager ? manager->FindControl(source.GetReferenceNumber()) : nullptr;
            const VXChar* text = control ? control->GetText() : nullptr;
            cell->SetString(text ? text : u"");
        } else if (source.GetType() == VX_PARAM_STRING) {
            const VXChar* text = source.GetText();
            cell->SetString(text ? text : u"");
        } else {
            *cell = source;
        }
    }
    VXGetControlServices().PostEvent(new VXEvent(item.event->kind, item.event->code, params));
    return VX_OK;
}
