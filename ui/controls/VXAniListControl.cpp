/*
 * Shows a parameter table as pages of cell controls. Draw drives the work: it fetches the bound
 * table, lets Rebuild make new rows when the table is marked changed or its row count differs, and
 * then draws the shown page, its counts and the highlight. Columns come before rows, since a row
 * gets one cell per column. The selection and the page are separate state: turning a page leaves
 * the selection where it is, while SelectRow and the arrow keys can move both. Cells of the other
 * pages stay in place without their visible flag, and hit tests rely on that flag.
 */
#include "ui/controls/VXAniListControl.h"

#include "core/VXCompareValues.h"
#include "core/VXEvent.h"
#include "core/VXText.h"
#include "gfx/CGfxContext.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXControlServices.h"

#include <algorithm>

namespace {

// A negative result from the formatter counts as no characters, so a failure gives an empty string
// and not a huge length.
std::u16string Decimal(int32_t value) {
    VXChar buffer[16];
    int n = FormatWide(buffer, 16, u"%d", value);
    return std::u16string(buffer, size_t(std::max(n, 0)));
}

} // namespace

VXResult VXListTextCell::Draw() {
    if (!IsVisible() || text.empty() || !surface)
        return VX_OK;
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (!fonts)
        return VX_OK;
    int32_t x = left;
    if (alignment == 1 || alignment == 2) {
        // The spare room shifts the start: a column from 100 to 160 with a text 40 wide has 20 to
        // spare, so the text starts at 110 centred and at 120 right-aligned. A text wider than the
        // column makes this negative and starts left of the column.
        int32_t spare = right - left - fonts->GetTextWidth(text.c_str(), fontIndex);
        x += alignment == 1 ? spare / 2 : spare;
    }
    // A text wider than its column is cut at the column's sides: it must not run into the next
    // column or past the list. Upwards and downwards the text keeps whatever room it had.
    CGfxSurface* target = surface->GetSurface();
    if (!target) {
        VXDrawShadowText(fonts, surface, x, top, text.c_str(), fontIndex, textColour);
        return VX_OK;
    }
    // The clip rectangle belongs to the shared surface, so it is narrowed for this one text and
    // put back afterwards. An empty one stands for the whole surface and is widened to that before
    // the column's sides are applied.
    const VXRect saved = target->GetClipRect();
    VXRect clip = saved;
    if (CGfxContext::IsRectEmpty(clip))
        clip = {0, 0, target->GetWidth(), target->GetHeight()};
    clip.left = std::max(clip.left, left);
    clip.right = std::min(clip.right, right);
    // An empty clip rectangle would mean no clipping at all.
    if (!CGfxContext::IsRectEmpty(clip)) {
        target->SetClipRect(&clip);
        VXDrawShadowText(fonts, surface, x, top, text.c_str(), fontIndex, textColour);
        target->SetClipRect(&saved);
    }
    return VX_OK;
}

VXAniListControl::VXAniListControl() = default;
VXAniListControl::~VXAniListControl() = default;

// ---- columns, players and layout ----

int32_t VXAniListControl::AddColumn(const VXUIColumnInfo* info) {
    return InsertColumn(GetColumnCount(), info);
}

int32_t VXAniListControl::InsertColumn(int32_t index, const VXUIColumnInfo* info) {
    // Columns are fixed once there are rows, because a row's cells are matched to the columns by
    // index.
    if (!info || !rows.empty())
        return -1;
    index = std::clamp(index, 0, GetColumnCount());
    Column c;
    c.kind = info->kind;
    c.width = static_cast<int16_t>(info->width);
    c.font = info->font;
    c.sourceColumn = info->columnNumber;
    c.countColumn = info->countReference;
    c.base = info->referenceNumber;
    c.title = info->referenceText;
    columns.insert(columns.begin() + index, std::move(c));
    // All columns are laid out again from the left, since an insertion shifts those behind it.
    // With left at 10 and widths 50 and 30 the columns start at 12 and 62.
    int32_t x = left + 2;
    for (Column& col : columns) {
        col.x = x;
        x += col.width;
    }
    return index;
}

// Gives null for id 0 and for a picture that fails to load, which the users of the players take as
// an absent picture. While loading is deferred the player comes back unloaded, but with its id set
// so that it can be loaded later.
std::unique_ptr<VXAnimPlayer> VXAniListControl::MakePlayer(uint32_t id) {
    if (!id)
        return nullptr;
    auto p = std::make_unique<VXAnimPlayer>();
    p->cache = imageCache;
    p->manager = manager;
    p->target = surface;
    p->animationId = id;
    // Loading waits for LoadAnimations while the page defers it.
    if (!deferredLoad && p->LoadById(id) != VX_OK)
        return nullptr;
    return p;
}

void VXAniListControl::SetColumnAnimation(uint32_t id) {
    highlightId = id;
    highlight = MakePlayer(id);
}

void VXAniListControl::SetScrollAnimations(uint32_t upId, uint32_t upFocusedId, uint32_t downId, uint32_t downFocusedId) {
    // The stored order differs from the parameters: both normal pictures come first, then both
    // focused ones.
    scrollIds[0] = upId;
    scrollIds[1] = downId;
    scrollIds[2] = upFocusedId;
    scrollIds[3] = downFocusedId;
    up = MakePlayer(upId);
    upFocused = MakePlayer(upFocusedId);
    down = MakePlayer(downId);
    downFocused = MakePlayer(downFocusedId);
}

void VXAniListControl::SetCellOffset(int32_t height, int32_t width) {
    buttonHeight = height;
    buttonWidth = width;
}

void VXAniListControl::LoadAnimations() {
    LoadAnimation(false);
    for (Row& row : rows)
        for (Cell& cell : row.cells)
            if (cell.control && cell.control->IsVisible())
                cell.control->LoadAnimation(false);
    // Loads what was deferred and drops a player whose picture cannot be loaded, so that drawing
    // skips it from then on.
    auto load = [&](std::unique_ptr<VXAnimPlayer>& p) {
        if (p && !p->loaded && p->LoadById(p->animationId) != VX_OK)
            p.reset();
    };
    load(highlight);
    load(up);
    load(upFocused);
    load(down);
    load(downFocused);
    // The pictures' size replaces any size given through SetCellOffset. Where both have a width
    // the down picture wins, and both buttons share that one size.
    if (up && up->width) {
        buttonWidth = int32_t(up->width);
        buttonHeight = int32_t(up->height);
    }
    if (down && down->width) {
        buttonWidth = int32_t(down->width);
        buttonHeight = int32_t(down->height);
    }
    // This comes last because the button rectangles, and through CellRect the rows beside or below
    // them, depend on the size just found.
    PlaceButtons();
}

void VXAniListControl::SetPageCtrlLayout(int32_t value) {
    if (value < 0)
        return;
    layout = uint32_t(value);
    PlaceButtons();
}

// Works out where a scroll button lies for the current layout; drawing and hit tests both use it,
// so they agree. Right and bottom are inclusive, hence the +1 and -1: with a bottom of 200 and a
// height of 16 the down button covers 183 to 198.
VXUIRect VXAniListControl::ButtonRect(bool isDown) const {
    VXUIRect s = ScreenRect();
    int32_t w = buttonWidth, h = buttonHeight;
    int32_t x = 0, y = 0; // left and top of the button
    switch (layout) {
    case 0:
        x = s.left + 2;
        y = isDown ? s.bottom - 2 - h + 1 : s.top + 2;
        break;
    case 1:
        x = isDown ? s.right - 2 - w + 1 : s.left + 2;
        y = s.top + 2;
        break;
    case 3:
        x = isDown ? s.right - 2 - w + 1 : s.left + 2;
        y = s.bottom - 2 - h + 1;
        break;
    case 4:
        x = isDown ? s.right - 2 - w + 1 : s.left + 2;
        // Centred between top and bottom: from 0 to 99 with a height of 20 the button covers 40 to
        // 59.
        y = s.top + (s.bottom - h - s.top + 1) / 2;
        break;
    case 5:
        x = s.left + (s.right - w - s.left + 1) / 2;
        y = isDown ? s.bottom - 2 - h + 1 : s.top + 2;
        break;
    default: // 2
        x = s.right - 2 - w + 1;
        y = isDown ? s.bottom - 2 - h + 1 : s.top + 2;
        break;
    }
    return {x, y, x + w - 1, y + h - 1};
}

void VXAniListControl::PlaceButtons() {
    VXUIRect u = ButtonRect(false), d = ButtonRect(true);
    for (VXAnimPlayer* p : {up.get(), upFocused.get()})
        if (p)
            p->rect = u;
    for (VXAnimPlayer* p : {down.get(), downFocused.get()})
        if (p)
            p->rect = d;
}

// Layouts 0 and 2 have the buttons at the side and use the full height; 1 and 3 give up one button
// height. A list from 0 to 100 with rows of 16 holds (100 - 4) / 16 = 6 rows. The other layouts
// show a single row a page. RowHeight never gives zero, so the division holds.
int32_t VXAniListControl::RowsPerPage() const {
    int32_t rh = RowHeight(), n = 1;
    switch (layout) {
    case 0:
    case 2:
        n = (bottom - top - 4) / rh;
        break;
    case 1:
    case 3:
        n = (bottom - buttonHeight - top - 4) / rh;
        break;
    default:
        n = 1;
        break;
    }
    // A list shorter than one row still shows one row a page.
    return std::max(n, 1);
}

int32_t VXAniListControl::PageCount() const {
    int32_t rpp = RowsPerPage();
    // Rounds up: 13 rows at 6 a page make 3 pages. No rows make 0 pages, so callers that want the
    // last page's index must clamp it.
    return (GetRowCount() + rpp - 1) / rpp;
}

// A row's place depends on its slot within the page, so rows of different pages share the same
// rectangles: at 6 rows a page, rows 2 and 8 both lie in slot 2. Layouts 0 and 4 move the cells
// right past the up button, 1 and 5 move them below it.
VXUIRect VXAniListControl::CellRect(int32_t row, int32_t column) const {
    const Column& c = columns[size_t(column)];
    int32_t rh = RowHeight(), slot = row % RowsPerPage();
    int32_t x = c.x, y = top + rh * slot;
    switch (layout) {
    case 0:
        x += buttonWidth;
        break;
    case 1:
        y = top + buttonHeight + rh * slot;
        break;
    case 4:
        x += buttonWidth;
        y = top + 2;
        break;
    case 5:
        y = top + buttonHeight + 2;
        break;
    default:
        break;
    }
    return {x, y, x + c.width, y + rh};
}

void VXAniListControl::PlaceRow(int32_t row) {
    Row& r = rows[size_t(row)];
    for (size_t c = 0; c < r.cells.size(); ++c)
        if (r.cells[c].control)
            r.cells[c].control->SetRect(CellRect(row, int32_t(c)));
}

// ---- rows ----

VXResult VXAniListControl::AddRow(int32_t index, uint32_t key) {
    index = std::clamp(index, 0, GetRowCount());
    Row row;
    row.key = key;
    // Rows added once the first page is full start hidden. ShowPage sets the flags afresh when a
    // page is shown.
    bool hidden = GetRowCount() >= RowsPerPage();
    for (size_t c = 0; c < columns.size(); ++c) {
        Cell cell;
        std::unique_ptr<VXAnimationControl> control;
        if (columns[c].kind == 1) {
            control = std::make_unique<VXAnimationControl>();
        } else {
            auto textCell = std::make_unique<VXListTextCell>();
            textCell->alignment = itemTextAlign;
            control = std::move(textCell);
        }
        control->imageCache = imageCache;
        control->manager = manager;
        control->surface = surface;
        control->fontManager = fontManager;
        control->fontIndex = columns[c].font;
        control->textColour = normalColour;
        // The cell keeps the rectangle CellRect gives it instead of taking the size of its
        // picture.
        control->autoResize = 0;
        control->flags = hidden ? 0 : (VX_UI_ENABLED | VX_UI_VISIBLE);
        cell.control = std::move(control);
        row.cells.push_back(std::move(cell));
    }
    rows.insert(rows.begin() + index, std::move(row));
    // An insertion moves the later rows down one slot, so they are placed again together with the
    // new one.
    for (int32_t i = index; i < GetRowCount(); ++i)
        PlaceRow(i);
    return VX_OK;
}

// Fills one cell. In an image column the text is read as a number that names the picture; a text
// column shows the text as it is, and null clears it. The value the cell was made from is kept
// beside the control.
VXResult VXAniListControl::SetCell(int32_t row, int32_t column, uint32_t id, const VXChar* text, const VXMsgParam* data) {
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return VX_E_BAD_ARG;
    Cell& cell = rows[size_t(row)].cells[size_t(column)];
    const Column& col = columns[size_t(column)];
    if (data)
        cell.data = *data;
    else
        cell.data.Reset();
    VXAnimationControl* control = cell.control.get();
    control->animationId = id;
    if (col.kind == 1) {
        int32_t number = text ? ParseNumber(text) : 0;
        if (col.base == 0) {
            control->SetAnimationId(uint32_t(number));
        } else if (col.base == 1 || col.base == 2) {
            VXChar rest[64];
            // The number is padded to five digits: 42 with base 1 gives resource\icon\00042.s01,
            // which is then placed under the resource root.
            FormatWide(rest, 64, col.base == 1 ? u"resource\\icon\\%05d.s01" : u"resource\\headericon\\%05d.s01",
                       number);
            control->SetAnimationName(UiRootedPath(VXGetControlServices().GetResourceRoot(manager), rest).GetBuffer());
        }
    } else {
        control->SetText(text);
    }
    return VX_OK;
}

// The selection and page are left alone, so that Rebuild can carry them over to the new rows.
// Until then the selection may lie outside the rows, which is why its users check it against the
// row count.
void VXAniListControl::ClearRows() {
    rows.clear();
}

void VXAniListControl::ClearDataTable() { VXUIGetHost().ClearParamTable(dataTable); }

// Only records the wish: the rows keep their order until the next rebuild, as ApplySort runs
// there.
void VXAniListControl::SortByRowKey(bool descending) {
    sortMode = VX_LIST_SORT_KEY;
    sortDescending = descending;
}

void VXAniListControl::SortByColumn(uint32_t column, bool descending) {
    sortMode = VX_LIST_SORT_COLUMN;
    // This is an index into the list's own columns, not the table's; ApplySort translates it
    // through the column's source. It is kept in 8 bits.
    sortColumn = static_cast<uint8_t>(column);
    sortDescending = descending;
}

void VXAniListControl::Recolour() {
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (Cell& cell : rows[size_t(r)].cells)
            if (cell.control)
                cell.control->SetTextColor(r == selected ? selectedColour : normalColour);
}

void VXAniListControl::ShowPage(int32_t page) {
    int32_t rpp = RowsPerPage();
    // Computed in 64 bits so that a large page number cannot overflow the product.
    int64_t first = int64_t(page) * rpp, last = first + rpp;
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        bool on = r >= first && r < last;
        for (Cell& cell : rows[size_t(r)].cells)
            if (cell.control) {
                // Both flags go together: a hidden cell must neither draw nor be found by PartAt,
                // which looks at visible cells alone.
                if (on)
                    cell.control->flags |= VX_UI_ENABLED | VX_UI_VISIBLE;
                else
                    cell.control->flags &= uint16_t(~(VX_UI_ENABLED | VX_UI_VISIBLE));
            }
    }
}

void VXAniListControl::PageUp() {
    if (currentPage > 0)
        ShowPage(--currentPage);
}

void VXAniListControl::PageDown() {
    if (currentPage + 1 < PageCount())
        ShowPage(++currentPage);
}

void VXAniListControl::PageHome() {
    if (currentPage != 0)
        ShowPage(currentPage = 0);
}

void VXAniListControl::PageEnd() {
    // An empty list has 0 pages, and the clamp keeps its page at 0 instead of -1.
    int32_t last = std::max(PageCount() - 1, 0);
    if (currentPage != last)
        ShowPage(currentPage = last);
}

// Runs no page script, unlike a click or an arrow key that selects.
VXResult VXAniListControl::SelectRow(int32_t index) {
    if (index < 0 || index >= GetRowCount())
        return VX_E_BAD_ARG;
    selected = index;
    Recolour();
    int32_t page = index / RowsPerPage();
    if (page != currentPage)
        ShowPage(currentPage = page);
    return VX_OK;
}

// ---- rebuild ----

void VXAniListControl::ApplySort(VXParamTable* table, std::vector<uint32_t>* order) {
    // Sorting permutes row numbers and leaves the table untouched. Keys 5, 2, 9 turn the order 0,
    // 1, 2 into 1, 0, 2, and descending into 2, 0, 1.
    auto cellOf = [&](uint32_t row, uint32_t column) { return table->Cell(row, column); };
    auto smaller = [&](uint32_t a, uint32_t b) {
        if (sortMode == VX_LIST_SORT_KEY) {
            const VXMsgParam* ka = cellOf(a, 0);
            const VXMsgParam* kb = cellOf(b, 0);
            // Keys compare as unsigned numbers, so a negative word sorts behind the positive ones.
            // A missing cell counts as 0.
            return uint32_t(ka ? ka->GetWord() : 0) < uint32_t(kb ? kb->GetWord() : 0);
        }
        uint32_t source = columns[sortColumn].sourceColumn;
        return CompareValues(cellOf(a, source), cellOf(b, source)) == VX_COMPARE_SMALLER;
    };
    // Leaves the table's order when no sort is set, and also when the sort column does not exist,
    // which would otherwise index past the columns above.
    if (sortMode == VX_LIST_SORT_NONE || (sortMode == VX_LIST_SORT_COLUMN && sortColumn >= columns.size()))
        return;
    // Insertion sort: stable, and safe with values that do not order strictly.
    for (size_t i = 1; i < order->size(); ++i) {
        uint32_t v = (*order)[i];
        size_t j = i;
        while (j > 0 && smaller(v, (*order)[j - 1])) {
            (*order)[j] = (*order)[j - 1];
            --j;
        }
        (*order)[j] = v;
    }
    // Reversing also turns round rows that compare equal, so in a descending sort these come in
    // the opposite of their table order.
    if (sortDescending)
        std::reverse(order->begin(), order->end());
}

// Makes the rows anew from the table and tells Draw whether to run the refresh script. All cell
// controls are destroyed and created again, so no pointer to a cell may be kept across a call.
bool VXAniListControl::Rebuild(VXParamTable* table) {
    // A nonzero valid flag means a change is waiting to be shown. The row count is compared as
    // well, so a table that grew or shrank is noticed without the flag.
    if (!table->valid && int64_t(table->rows) == int64_t(GetRowCount()))
        return false;
    ++rebuilds_;
    // Cleared before the rows are read, so that the next frame does not rebuild again for the same
    // change.
    table->valid = 0;
    ClearRows();
    VXControlServices& services = VXGetControlServices();
    std::vector<uint32_t> order(table->rows);
    for (uint32_t i = 0; i < table->rows; ++i)
        order[i] = i;
    ApplySort(table, &order);
    rows.reserve(order.size());
    for (uint32_t t : order) {
        const VXMsgParam* first = table->Cell(t, 0);
        int32_t r = GetRowCount();
        // The word in the table's first column becomes the row's key, which GetText reports for
        // the selection.
        AddRow(r, first ? uint32_t(first->GetWord()) : 0);
        for (int32_t c = 0; c < GetColumnCount(); ++c) {
            const Column& col = columns[size_t(c)];
            // A source outside the table gives an empty cell.
            const VXMsgParam* cell = col.sourceColumn < table->columns ? table->Cell(t, col.sourceColumn) : nullptr;
            std::u16string text;
            if (cell && !cell->IsNull()) {
                int32_t value = 0;
                const VXChar* s = nullptr;
                if (cell->GetInteger(&value)) {
                    // A text column with a base looks its number up as a client string: base 1000
                    // and value 7 ask for string 1007, and show "1000 + 7" when there is none.
                    // Image columns need the bare number for SetCell.
                    if (col.base == 0 || col.kind == 1) {
                        text = Decimal(value);
                    } else {
                        VXString found;
                        if (services.GetClientString(col.base + uint32_t(value), &found) && found.GetBuffer())
                            text = found.GetBuffer();
                        else
                            text = Decimal(int32_t(col.base)) + u" + " + Decimal(value);
                    }
                } else if (cell->GetType() == VX_PARAM_FLAG) {
                    text = cell->GetWord() ? u"TRUE" : u"FALSE";
                } else if (cell->GetString(&s)) {
                    text = s;
                }
            }
            SetCell(r, c, 0, text.c_str(), cell);
            // Table column 0 cannot serve as a count, because 0 means that the column has none.
            if (col.countColumn && col.countColumn < table->columns) {
                const VXMsgParam* count = table->Cell(t, col.countColumn);
                int32_t n = 0;
                if (count && count->GetInteger(&n))
                    rows[size_t(r)].cells[size_t(c)].count = n;
            }
        }
    }
    // The selection is kept by position, not by key: after a sort or a removal the same index may
    // hold another row.
    if (selected < 0 || selected >= GetRowCount())
        selected = 0;
    Recolour();
    currentPage = std::clamp(currentPage, 0, std::max(PageCount() - 1, 0));
    ShowPage(currentPage);
    // The quiet flag holds back the script, not the rebuild itself.
    return quiet == 0;
}

// ---- drawing ----

void VXAniListControl::DrawPlayer(VXAnimPlayer* p) {
    if (!p)
        return;
    p->target = surface;
    if (!p->loaded && p->LoadById(p->animationId) != VX_OK)
        return;
    p->Draw(p->rect, false, true);
}

VXResult VXAniListControl::Draw() {
    if (!IsVisible())
        return VX_OK;
    VXAnimationControl::Draw();
    PlaceButtons();
    DrawPlayer(keyboardPart == 1 ? upFocused.get() : up.get());
    DrawPlayer(keyboardPart == 2 ? downFocused.get() : down.get());
    // Without a bound table there is nothing to rebuild from, but rows given with AddRow and
    // SetCell (the updater's servers) are still drawn.
    VXParamTable* table = VXUIGetHost().GetParamTable(dataTable);
    // This must come before the page's bounds are worked out, since it can replace the rows and
    // move the current page.
    bool refresh = table && Rebuild(table);
    VXUIFonts* fonts = VXGetControlServices().GetFonts(this);
    if (showHeader && fonts && surface) {
        int32_t x = left + 2;
        for (const Column& c : columns) {
            if (!c.title.empty())
                VXDrawShadowText(fonts, surface, x, top + 2, c.title.c_str(), fontIndex, VX_LIST_HEADER_COLOUR);
            x += c.width;
        }
    }
    int32_t rpp = RowsPerPage();
    int32_t first = currentPage * rpp, last = std::min(first + rpp, GetRowCount());
    // Only the shown page is walked: hidden rows cost nothing.
    for (int32_t r = std::max(first, 0); r < last; ++r)
        for (Cell& cell : rows[size_t(r)].cells) {
            if (!cell.control)
                continue;
            // The list may have been given another surface since the cells were made, so it is
            // handed on at each draw.
            cell.control->surface = surface;
            cell.control->Draw();
            // A count of 1 or less is not drawn. The number ends 2 short of the cell's right side,
            // in the cell's own font.
            if (cell.count > 1 && fonts && surface) {
                std::u16string n = Decimal(cell.count);
                int32_t w = fonts->GetTextWidth(n.c_str(), cell.control->fontIndex);
                VXDrawShadowText(fonts, surface, cell.control->right - 2 - w, cell.control->bottom - 14, n.c_str(),
                                 cell.control->fontIndex, VX_LIST_COUNT_COLOUR);
            }
        }
    // The highlight is drawn over the cells, and only while the selected row is on the shown page.
    // A list without columns has rows without cells, so there may be no first cell to place it by.
    if (highlight && selected >= first && selected < last && !rows[size_t(selected)].cells.empty()) {
        const VXAnimationControl* c = rows[size_t(selected)].cells[0].control.get();
        highlight->target = surface;
        if (highlight->loaded || highlight->LoadById(highlight->animationId) == VX_OK) {
            int32_t x = c->left + selectionOffsetX, y = c->top + selectionOffsetY;
            highlight->rect = {x, y, x + int32_t(highlight->width) - 1, y + int32_t(highlight->height) - 1};
            highlight->Draw(highlight->rect, false, true);
        }
    }
    // The script runs last, after the loops over the rows have ended, so anything it does to the
    // list cannot disturb them.
    if (refresh)
        RunRefresh();
    return VX_OK;
}

VXResult VXAniListControl::Unload() {
    VXAnimationControl::Unload();
    for (VXAnimPlayer* p : {up.get(), upFocused.get(), down.get(), downFocused.get()})
        if (p)
            p->Release();
    return VX_OK;
}

// The list's text is the key of the selected row in decimal, or "0" without a selected row. The
// pointer is into a shared buffer that the next call overwrites.
const VXChar* VXAniListControl::GetText() {
    if (selected < 0 || selected >= GetRowCount()) {
        textBuffer = u"0";
        return textBuffer.c_str();
    }
    VXChar buffer[16];
    int n = FormatWide(buffer, 16, u"%u", rows[size_t(selected)].key);
    textBuffer.assign(buffer, size_t(std::max(n, 0)));
    return textBuffer.c_str();
}

VXResult VXAniListControl::DrawFocusFrame() {
    if (selected >= 0 && selected < GetRowCount())
        for (Cell& cell : rows[size_t(selected)].cells)
            if (cell.control)
                cell.control->DrawFocusFrame();
    return VX_OK;
}

VXResult VXAniListControl::Offset(int32_t dx, int32_t dy) {
    VXAnimationControl::Offset(dx, dy);
    for (VXAnimPlayer* p : {highlight.get(), up.get(), upFocused.get(), down.get(), downFocused.get()})
        MovePlayer(p, dx, dy);
    // Column positions are absolute, so they must move too; otherwise the next rebuild would place
    // its cells at the old position.
    for (Column& c : columns)
        c.x += dx;
    for (Row& r : rows)
        for (Cell& cell : r.cells)
            if (cell.control)
                cell.control->Offset(dx, dy);
    return VX_OK;
}

// ---- input ----

void VXAniListControl::RunScript(VXUIEventSlot slot) {
    if (GetEvent(slot))
        VXGetControlServices().RunEventScript(manager, GetEvent(slot));
}

void VXAniListControl::RunRefresh() { RunScript(VX_UI_EVENT_CHANGED); }

namespace {
// Negative, so that they cannot clash with row indexes, which start at 0.
constexpr int32_t kNoPart = -1, kUpButton = -2, kDownButton = -3;
} // namespace

int32_t VXAniListControl::PartAt(int32_t x, int32_t y) const {
    if (VXRectContains(ButtonRect(false), x, y))
        return kUpButton;
    if (VXRectContains(ButtonRect(true), x, y))
        return kDownButton;
    // Rows of other pages lie at the same coordinates, so the visibility test decides which row is
    // meant.
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (const Cell& cell : rows[size_t(r)].cells)
            if (cell.control && cell.control->IsVisible() && VXRectContains(cell.control->GetRect(), x, y))
                return r;
    return kNoPart;
}

int VXAniListControl::Click(const VXUserEvent* event) {
    const int32_t part = PartAt(event->x, event->y);
    if (part == kNoPart)
        return 0;
    // Only a press on the same button or row makes a click of the release.
    int32_t pressX = 0, pressY = 0;
    // The release is still taken when the press was elsewhere, but it does nothing.
    if (!event->GetPress(&pressX, &pressY) || PartAt(pressX, pressY) != part)
        return 1;
    if (part == kUpButton) {
        PageUp();
        keyboardPart = 1;
    } else if (part == kDownButton) {
        keyboardPart = 2;
        PageDown();
    } else if (part == selected) {
        // The first click on a row selects it and runs the changed script; a further click on the
        // selected row runs the click script.
        RunScript(VX_UI_EVENT_CLICK);
    } else {
        selected = part;
        Recolour();
        RunRefresh();
    }
    return 1;
}

int VXAniListControl::Key(uint32_t key) {
    int32_t rpp = RowsPerPage();
    switch (key) {
    case VX_KEY_UP:
        if (selected > 0) {
            --selected;
            // The page turns when the selection crosses its edge: at 6 rows a page, going up from
            // row 6 to 5 gives (5 + 1) % 6 == 0. The script below runs even at the first row,
            // where nothing moved.
            if ((selected + 1) % rpp == 0 && currentPage > 0)
                ShowPage(--currentPage);
            Recolour();
        }
        RunRefresh();
        return 1;
    case VX_KEY_DOWN:
        if (selected + 1 < GetRowCount()) {
            ++selected;
            if (selected % rpp == 0 && currentPage + 1 < PageCount())
                ShowPage(++currentPage);
            Recolour();
        }
        RunRefresh();
        return 1;
    case VX_KEY_LEFT:
        // The keyboard part is 0 for the rows, 1 for the up button and 2 for the down button. Left
        // goes 0, 1, 2, 0 and right goes the other way round.
        keyboardPart = (keyboardPart + 1) % 3;
        return 1;
    case VX_KEY_RIGHT:
        keyboardPart = keyboardPart == 0 ? 2 : keyboardPart - 1;
        return 1;
    case VX_KEY_ACTION:
    case VX_KEY_RETURN:
        if (keyboardPart == 1)
            PageUp();
        else if (keyboardPart == 2)
            PageDown();
        else if (!rows.empty())
            RunScript(VX_UI_EVENT_ENTER);
        return 1;
    default:
        return 0;
    }
}

int VXAniListControl::HandleMessage(VXUserEvent* event) {
    if (!event || !IsVisible())
        return 0;
    int taken = 0;
    bool pointer = event->code == VX_INPUT_POINTER_DOWN || event->code == VX_INPUT_POINTER_UP ||
                   event->code == VX_INPUT_POINTER_MOVE || event->code == VX_INPUT_DOUBLE_CLICK;
    if (pointer && VXRectContains(ScreenRect(), event->x, event->y)) {
        if (manager)
            VXGetControlServices().SetFocus(manager, this);
        taken = 1;
    }
    if (event->code == VX_INPUT_KEY_UP && active)
        taken |= Key(event->Key());
    else if (event->code == VX_INPUT_POINTER_UP)
        taken |= Click(event);
    // The base control sees the event even when the list has taken it, and either one's answer
    // counts.
    return VXAnimationControl::HandleMessage(event) | taken;
}
