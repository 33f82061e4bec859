/*
 * Shows a quest text followed by up to two rows of item slots with headings, split into pages.
 * OnPageEvent collects headings and slots from the page, while SetText and SetItemIcon fill in the
 * content. Changes to the content end in Recompute, which assigns a page to each heading and row,
 * places them and calls ApplyVisibility. The paging methods change currentPage and call
 * ApplyVisibility themselves; they also keep the text box in step wherever its text is shown.
 */
#include "ui/controls/VXQuestForm.h"

#include "core/VXText.h"
#include "ui/controls/VXControlServices.h"
#include "ui/controls/VXGridItemControl.h"

#include <algorithm>
#include <new>

namespace {

// Null is accepted, because headings may be missing and rows may have gaps.
void SetShown(VXUIObject* object, bool on) {
    if (!object)
        return;
    if (on)
        object->flags |= VX_UI_ENABLED | VX_UI_VISIBLE;
    else
        object->flags &= uint16_t(~(VX_UI_ENABLED | VX_UI_VISIBLE));
}

} // namespace

VXQuestForm::VXQuestForm() = default;
VXQuestForm::~VXQuestForm() = default;

// The box exists only after this has succeeded, which is why other methods test for it. Its
// position, font and colour wait for the first SetText.
VXResult VXQuestForm::Init() {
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

VXUIObject* VXQuestForm::GetSlot(uint32_t row, uint32_t slot) const {
    return row < 2 && slot < VX_QUEST_SLOTS ? rows[row].slots[slot] : nullptr;
}

// Relies on the order of the page's children. The first three labels become the headings; a slot
// after the second heading joins the first row, one after the third joins the second row, and
// slots before the second heading are passed over.
VXResult VXQuestForm::OnPageEvent(uint32_t) {
    if (!objectMap)
        return VX_OK;
    int headingCount = 0;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        VXUIObject* child = nullptr;
        if (objectMap->Find(GetChildId(i), &child) != VX_OK || !child)
            continue;
        if (child->GetClassId() == VX_CLASS_UI_LABEL && headingCount < 3) {
            headings[headingCount].label = child;
            headings[headingCount].height = int16_t(child->bottom - child->top + 1);
            ++headingCount;
        } else if (child->GetClassId() == VX_CLASS_UI_GRID_ITEM && headingCount >= 2) {
            // At most six a row: further slots of the page are left alone.
            SlotRow& row = rows[headingCount == 2 ? 0 : 1];
            if (row.count < int16_t(VX_QUEST_SLOTS))
                row.slots[row.count++] = child;
        }
    }
    for (SlotRow& row : rows)
        if (row.count > 0) {
            // One slot sets the size used for both rows. Edges are inclusive: left 10 and right 41
            // make a width of 32.
            slotWidth = int16_t(row.slots[0]->right - row.slots[0]->left + 1);
            slotHeight = int16_t(row.slots[0]->bottom - row.slots[0]->top + 1);
            break;
        }
    Recompute();
    return VX_OK;
}

VXResult VXQuestForm::SetText(const VXChar* text) {
    if (!box)
        return VX_E_NOTHING;
    // The box takes its place and look from the form once; later moves reach it through Offset.
    if (!prepared_) {
        prepared_ = true;
        box->surface = surface;
        box->defaultFont = fontIndex;
        box->defaultColour = textColour;
        box->SetPosition(left, top, right - left + 1);
        box->pageHeight = bottom - top + 1;
        box->maxHeight = 0;
        box->shadow = 0;
    }
    currentPage = 0;
    box->SetText(text);
    box->FirstPage();
    // Must follow the box's SetText, because the layout starts from the height of the new content.
    Recompute();
    return VX_OK;
}

// row counts from 1 here but from 0 in GetSlot; slot counts from 0 in both.
VXResult VXQuestForm::SetItemIcon(uint32_t row, uint32_t slot, uint32_t itemId, int32_t icon, int32_t count) {
    if (row < 1 || row > 2 || slot >= VX_QUEST_SLOTS)
        return VX_E_BAD_ARG;
    SlotRow& r = rows[row - 1];
    if (!r.slots[slot]) {
        auto made = std::make_unique<VXGridItemControl>();
        if (made->Init() != VX_OK)
            return VX_E_OUT_OF_MEMORY;
        made->manager = manager;
        made->imageCache = imageCache;
        made->surface = surface;
        made->objectMap = objectMap;
        made->SetRect({left, top, left + slotWidth - 1, top + slotHeight - 1});
        // slots points to page slots and made slots alike; owned keeps only the made ones alive.
        r.slots[slot] = made.get();
        r.owned[slot] = std::move(made);
    }
    if (VXGridItemControl* grid = r.slots[slot]->GetClassId() == VX_CLASS_UI_GRID_ITEM
                                      ? static_cast<VXGridItemControl*>(r.slots[slot])
                                      : nullptr) {
        grid->itemId = itemId;
        grid->iconNumber = icon;
        grid->count = count;
    }
    // Counted once per slot, however often it is set.
    r.count = std::max<int16_t>(r.count, int16_t(slot + 1));
    // Setting slot 3 first gives a count of 4 while slots 0 to 2 may still be null; Place and
    // SetShown skip those.
    Recompute();
    return VX_OK;
}

void VXQuestForm::Reset() {
    if (box)
        box->Clear();
    // The slot objects stay for reuse by SetItemIcon; a count of 0 is enough for Recompute to hide
    // them.
    rows[0].count = rows[1].count = 0;
    currentPage = 0;
    Recompute();
}

void VXQuestForm::Place(VXUIObject* object, int32_t x, int32_t y) {
    if (!object)
        return;
    int32_t w = object->right - object->left, h = object->bottom - object->top;
    object->SetRect({x, y, x + w, y + h});
}

void VXQuestForm::Recompute() {
    // A form less than a pixel high still has pages one pixel high.
    int32_t page = std::max(bottom - top, 1);
    int32_t content = box ? box->contentHeight : 0;
    int32_t rest = page - content % page;
    int32_t pages = content / page + (rest == 8 ? 0 : 1);
    // free is the height left on the current page, less a gap of 8 under the text. With a page of
    // 200 and content of 450, the last page holds 50, rest is 150 and free is 142, so the first
    // heading starts 58 below the top.
    int32_t free = rest - 8;
    textPages = int16_t(std::max(pages, 1));
    pageCount = textPages;
    bool anySlots = rows[0].count > 0 || rows[1].count > 0;
    auto newPage = [&] {
        ++pageCount;
        free = page;
    };
    auto putHeading = [&](Heading& h) {
        if (!h.label)
            return;
        // A new page sets free to the full page height, so bottom - free is then the top of the
        // form.
        if (free <= h.height)
            newPage();
        h.page = int16_t(pageCount - 1);
        Place(h.label, h.label->left, bottom - free);
        free -= h.height + 2;
    };
    auto putRow = [&](SlotRow& r) {
        if (free <= slotHeight)
            newPage();
        r.page = int16_t(pageCount - 1);
        // Slots stand 2 pixels apart: with a width of 32 they start at 0, 34 and 68 from the left.
        for (int i = 0; i < r.count; ++i)
            Place(r.slots[i], left + i * (slotWidth + 2), bottom - free);
        free -= slotHeight + 2;
    };
    if (anySlots) {
        putHeading(headings[0]);
        if (rows[0].count > 0) {
            putHeading(headings[1]);
            putRow(rows[0]);
        }
        if (rows[1].count > 0) {
            putHeading(headings[2]);
            putRow(rows[1]);
        }
    }
    // The page count may have shrunk since the page was chosen.
    currentPage = int16_t(std::clamp<int32_t>(currentPage, 0, pageCount - 1));
    ApplyVisibility();
}

void VXQuestForm::ApplyVisibility() {
    bool anySlots = rows[0].count > 0 || rows[1].count > 0;
    // The first heading serves both rows; the other two show only if their own row has slots.
    for (Heading& h : headings)
        SetShown(h.label, anySlots && h.page == currentPage && (&h == &headings[0] || rows[&h == &headings[1] ? 0 : 1].count > 0));
    for (SlotRow& r : rows)
        for (uint32_t i = 0; i < VX_QUEST_SLOTS; ++i)
            SetShown(r.slots[i], anySlots && int32_t(i) < r.count && r.page == currentPage);
    if (box)
        box->drawingEnabled = currentPage < textPages ? 1 : 0;
}

void VXQuestForm::PageTop() {
    currentPage = 0;
    if (box)
        box->FirstPage();
    ApplyVisibility();
}

void VXQuestForm::PageDown() {
    if (currentPage + 1 >= pageCount)
        return;
    ++currentPage;
    if (box)
        box->PageDown();
    ApplyVisibility();
}

void VXQuestForm::PageEnd() {
    currentPage = int16_t(pageCount - 1);
    // If slot pages follow the text, the box stays on its old page, as it is not drawn there.
    if (box && pageCount == textPages)
        box->LastPage();
    ApplyVisibility();
}

void VXQuestForm::PageUp() {
    if (currentPage == 0)
        return;
    --currentPage;
    // Set directly, not stepped, since the box may lag behind: with 2 text pages of 3, PageEnd
    // from page 0 leaves the box on 0, and PageUp then puts both on page 1.
    if (box && currentPage < textPages)
        box->currentPage = currentPage;
    ApplyVisibility();
}

VXResult VXQuestForm::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    // Before the first SetText the box has no place to shift; it will take the form's moved rect
    // then.
    if (box && prepared_)
        box->Offset(dx, dy);
    return VX_OK;
}

VXResult VXQuestForm::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    if (box) {
        box->surface = surface;
        if (box->drawingEnabled)
            box->Draw(-1);
    }
    // Slots the form made itself are not in the page's tree: the form draws them.
    for (SlotRow& r : rows)
        for (auto& owned : r.owned)
            if (owned) {
                // The surface is passed on at each Draw because the form's own may have changed
                // since the slot was made.
                owned->surface = surface;
                owned->Draw();
            }
    return VX_OK;
}

int VXQuestForm::HandleMessage(VXUserEvent* event) {
    if (!event || !box || !IsVisible())
        return 0;
    switch (event->code) {
    case VX_INPUT_POINTER_DOWN:
    case VX_INPUT_POINTER_UP:
        // Pointer events must fall inside the form, while keys go to the box wherever the pointer
        // is.
        if (!VXRectContains(ScreenRect(), event->x, event->y))
            return 0;
        return box->HandleMessage(event);
    case VX_INPUT_KEY_DOWN:
    case VX_INPUT_KEY_UP:
        return box->HandleMessage(event);
    default:
        return 0;
    }
}
