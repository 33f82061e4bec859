// A popup menu of a page: text items and separators placed at a point, drawn above the page and
// fed pointer and key events; choosing an item posts its event with its parameters.
#pragma once

#include "core/VXString.h"
#include "core/VXTypes.h"
#include "ui/VXUIPageScript.h"

#include <cstdint>
#include <memory>
#include <vector>

class VXSurfaceHolder;
class VXUIFonts;
class VXUIManager;
class VXUIObject;
class VXUserEvent;

inline constexpr uint32_t VX_MENU_OUTLINE = 0xC0C0C0, VX_MENU_FILL = 0x402020, VX_MENU_STRIP = 0x302030,
                          VX_MENU_HIGHLIGHT = 0x80C062, VX_MENU_TEXT = 0x00C8C8, VX_MENU_GREY = 0x404040;

struct VXPopupMenuItem {
    uint32_t itemId = 0;
    uint16_t separator = 0;
    int16_t status = 0; // above 0: available
    VXString title;
    std::unique_ptr<VXUIPageScript> event;
};

class VXPopupMenu {
public:
    void Clear();
    void Measure();
    void SetPosition(int32_t x, int32_t y);
    void Draw();
    // 1 when the event chose an item.
    int HandlePen(const VXUserEvent* event);
    // Posts the item's event; nothing for an index outside the items, a separator or a greyed item.
    VXResult Choose(int32_t index);
    // The drawn frame's last column and row: the strip at the left widens it past width.
    int32_t Right() const { return left + width + 8; }
    int32_t Bottom() const { return top + height - 1; }
    // Whether a point lies where the menu is drawn, its frame included.
    bool Covers(int32_t x, int32_t y) const { return x >= left && x <= Right() && y >= top && y <= Bottom(); }

    uint32_t unused0 = 0;
    uint32_t menuId = 0;
    uint32_t visible = 0;
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    int32_t highlight = 0;
    std::vector<VXPopupMenuItem> items;
    VXSurfaceHolder* surface = nullptr;
    uint32_t unused1 = 0;
    uint32_t fontIndex = 0;
    VXUIManager* manager = nullptr;
    VXUIObject* owner = nullptr;

private:
    int32_t RowHeight(VXUIFonts* fonts) const;
    void MoveHighlight(int32_t step);
};
