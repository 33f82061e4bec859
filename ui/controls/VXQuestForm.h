// The page control "QuestForm": a quest's text as paged rich text followed by up to three
// headings (label children) and two rows of up to six item slots (grid items), paged together:
// a heading or row that does not fit under the end of the text starts a page of its own.
#pragma once

#include "ui/controls/VXAnimationControl.h"
#include "ui/controls/VXRichTextBox.h"

#include <cstdint>
#include <memory>

class VXGridItemControl;

inline constexpr uint32_t VX_QUEST_SLOTS = 6;

class VXQuestForm : public VXAnimationControl {
public:
    struct SlotRow {
        VXUIObject* slots[VX_QUEST_SLOTS] = {};
        std::unique_ptr<VXGridItemControl> owned[VX_QUEST_SLOTS];
        int16_t count = 0;
        int16_t page = 0;
    };
    struct Heading {
        VXUIObject* label = nullptr;
        int16_t height = 0;
        int16_t page = 0;
    };

    VXQuestForm();
    ~VXQuestForm() override;

    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_UI_QUEST_FORM; }
    VXResult OnPageEvent(uint32_t event) override;
    VXResult SetText(const VXChar* text) override;
    VXResult Draw() override;
    VXResult Offset(int32_t dx, int32_t dy) override;
    int HandleMessage(VXUserEvent* event) override;

    // Row 1 or 2, slot below 6; creates the slot's grid item when the page gave none.
    VXResult SetItemIcon(uint32_t row, uint32_t slot, uint32_t itemId, int32_t icon, int32_t count);
    void Reset();
    void PageTop();
    void PageEnd();
    void PageUp();
    void PageDown();

    VXRichTextBox* GetBox() const { return box.get(); }
    VXUIObject* GetSlot(uint32_t row, uint32_t slot) const;

    std::unique_ptr<VXRichTextBox> box;
    Heading headings[3];
    SlotRow rows[2];
    int16_t pageCount = 1, currentPage = 0, textPages = 1;
    int16_t slotWidth = 20, slotHeight = 20;
    uint16_t settings[2] = {};

private:
    void Recompute();
    void ApplyVisibility();
    void Place(VXUIObject* object, int32_t x, int32_t y);
    bool prepared_ = false;
};
