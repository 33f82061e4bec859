// The tree control (made only through the object factory): a control with a node tree that
// draws only its background and reports the selected node's identifier as its text. The
// program builds no nodes; the tree frees what it is given.
#pragma once

#include "core/VXString.h"
#include "ui/controls/VXAnimationControl.h"

#include <cstdint>
#include <memory>

inline constexpr uint32_t VX_CLASS_UI_TREE = 0x30000012;

struct VXTreeNode {
    uint32_t id = 0;
    std::unique_ptr<VXAnimPlayer> players[2];
    std::unique_ptr<VXObject> item;
    VXString text;
    uint32_t word = 0;
    VXTreeNode* firstChild = nullptr; // owned
    VXTreeNode* nextSibling = nullptr; // owned
};

class VXTreeControl : public VXAnimationControl {
public:
    VXTreeControl() = default;
    ~VXTreeControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_TREE; }
    VXResult Draw() override;
    // The selected node's identifier ("%d"), or "0" without one.
    const VXChar* GetText() override;
    int HandleMessage(VXUserEvent* event) override;

    // Frees the whole tree (in a loop, so a deep tree cannot exhaust the stack).
    void FreeTree();

    VXTreeNode* root = nullptr; // owned
    VXTreeNode* selected = nullptr;
    uint16_t indent = 4;

private:
    VXString text_;
};
