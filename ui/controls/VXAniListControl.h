// The page control "AniList": a paged table bound to one of the client's parameter tables. The
// game's scripts fill the table; the list rebuilds its rows of cell controls whenever the table
// changes, shows one page of them with a header, a highlighted selection and two scroll buttons,
// and takes keys, clicks and sorting.
#pragma once

#include "core/VXMsgParam.h"
#include "ui/VXUIPageRecords.h"
#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t VX_LIST_NORMAL_COLOUR = 0x8080FF;
inline constexpr uint32_t VX_LIST_SELECTED_COLOUR = 0xC0FFC0;
inline constexpr uint32_t VX_LIST_HEADER_COLOUR = 0xC0C0FF;
inline constexpr uint32_t VX_LIST_COUNT_COLOUR = 0xFFFFFF;
inline constexpr int32_t VX_LIST_DEFAULT_ROW_HEIGHT = 24;

enum VXListSort : uint8_t { VX_LIST_SORT_NONE = 0, VX_LIST_SORT_KEY = 1, VX_LIST_SORT_COLUMN = 2 };

// A text cell of the list: a plain text drawn with the controls' shadow in its colour and font.
class VXListTextCell : public VXAnimationControl {
public:
    VXResult Draw() override;
    const VXChar* GetText() override { return text.c_str(); }
    VXResult SetText(const VXChar* t) override {
        text = t ? t : u"";
        return VX_OK;
    }
    std::u16string text;
    // 0 left, 1 centred, 2 right-aligned in the cell; others draw as left.
    int32_t alignment = 0;
};

class VXAniListControl : public VXAnimationControl {
public:
    struct Column {
        int32_t x = 0;
        uint16_t kind = 0; // 1 image cell, else text
        int16_t width = 0;
        uint16_t font = 0;
        uint16_t sourceColumn = 0;
        uint32_t countColumn = 0; // 0 for none
        std::u16string title;
        uint32_t base = 0; // text: string-table base; image: 0 UI animation, 1 item icon, 2 portrait
    };
    struct Cell {
        std::unique_ptr<VXAnimationControl> control;
        VXMsgParam data;
        int32_t count = 0;
    };
    struct Row {
        uint32_t key = 0;
        std::vector<Cell> cells;
    };

    VXAniListControl();
    ~VXAniListControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_LIST; }
    VXResult Draw() override;
    VXResult Unload() override;
    const VXChar* GetText() override;
    VXResult DrawFocusFrame() override;
    int HandleMessage(VXUserEvent* event) override;
    VXResult Offset(int32_t dx, int32_t dy) override;

    // -1 once rows exist or for a null definition, else the new column's index.
    int32_t AddColumn(const VXUIColumnInfo* info);
    int32_t InsertColumn(int32_t index, const VXUIColumnInfo* info);
    // The highlight (selection) animation and the scroll buttons' pictures; 0 leaves one absent.
    void SetColumnAnimation(uint32_t id);
    void SetScrollAnimations(uint32_t up, uint32_t upFocused, uint32_t down, uint32_t downFocused);
    void SetCellOffset(int32_t height, int32_t width);
    void LoadAnimations();
    void SetPageCtrlLayout(int32_t layout);
    void ClearRows();
    void ClearDataTable();
    void SortByRowKey(bool descending);
    void SortByColumn(uint32_t column, bool descending);
    void PageUp();
    void PageDown();
    void PageHome();
    void PageEnd();
    // Selects, recolours and shows the row's page; VX_E_BAD_ARG outside the rows.
    VXResult SelectRow(int32_t index);
    VXResult AddRow(int32_t index, uint32_t key);
    // VX_E_BAD_ARG when the row or column is outside.
    VXResult SetCell(int32_t row, int32_t column, uint32_t id, const VXChar* text, const VXMsgParam* data);

    int32_t RowsPerPage() const;
    int32_t PageCount() const;
    int32_t GetRowCount() const { return static_cast<int32_t>(rows.size()); }
    int32_t GetColumnCount() const { return static_cast<int32_t>(columns.size()); }
    const Row& GetRow(int32_t i) const { return rows[size_t(i)]; }
    VXUIRect ButtonRect(bool down) const;
    // The rebuilds done so far (a table that did not change costs none).
    uint32_t GetRebuildCount() const { return rebuilds_; }

    // Fields, in the order the system keeps them.
    uint32_t dataTable = 0;
    std::vector<Column> columns;
    std::vector<Row> rows;
    int32_t selected = 0;
    uint16_t showHeader = 0, quiet = 0;
    uint32_t highlightId = 0;
    uint32_t scrollIds[4] = {}; // up, down, up focused, down focused
    int16_t selectionOffsetX = 0, selectionOffsetY = 0;
    std::unique_ptr<VXAnimPlayer> highlight, up, upFocused, down, downFocused;
    std::u16string textBuffer;
    uint32_t normalColour = VX_LIST_NORMAL_COLOUR, selectedColour = VX_LIST_SELECTED_COLOUR;
    int32_t rowHeight = 16;
    int32_t buttonHeight = 0, buttonWidth = 0;
    uint32_t layout = 2;
    int32_t keyboardPart = 0;
    int32_t currentPage = 0;
    uint8_t sortMode = VX_LIST_SORT_NONE, sortDescending = 0, sortColumn = 0;
    // The text cells' alignment (the page's item text alignment).
    int32_t itemTextAlign = 0;

private:
    int32_t RowHeight() const { return rowHeight > 0 ? rowHeight : VX_LIST_DEFAULT_ROW_HEIGHT; }
    VXUIRect CellRect(int32_t row, int32_t column) const;
    void PlaceRow(int32_t row);
    void ShowPage(int32_t page);
    void Recolour();
    bool Rebuild(VXParamTable* table);
    void ApplySort(VXParamTable* table, std::vector<uint32_t>* order);
    void PlaceButtons();
    void RunRefresh();
    void RunScript(VXUIEventSlot slot);
    std::unique_ptr<VXAnimPlayer> MakePlayer(uint32_t id);
    void DrawPlayer(VXAnimPlayer* player);
    // What lies at a point: the up or down button, a row's index, or nothing.
    int32_t PartAt(int32_t x, int32_t y) const;
    int Click(const VXUserEvent* event);
    int Key(uint32_t key);
    uint32_t rebuilds_ = 0;
};
