/*
 * Holds a tree of heap nodes linked by first child and next sibling, and frees it with the
 * control. Drawing and messages go to the base control only when visibility or the enabled state
 * allows.
 */
#include "ui/controls/VXTreeControl.h"

#include <vector>

VXTreeControl::~VXTreeControl() { FreeTree(); }

void VXTreeControl::FreeTree() {
    std::vector<VXTreeNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        VXTreeNode* node = pending.back();
        pending.pop_back();
        // Both links are read before the node is deleted. A node must be linked from one place
        // only, or it would be deleted twice.
        if (node->firstChild)
            pending.push_back(node->firstChild);
        if (node->nextSibling)
            pending.push_back(node->nextSibling);
        delete node;
    }
    root = selected = nullptr;
}

VXResult VXTreeControl::Draw() {
    if (IsVisible())
        VXAnimationControl::Draw();
    return VX_OK;
}

const VXChar* VXTreeControl::GetText() {
    // Each tree keeps its own text, so reading one tree's text leaves another's alone.
    text_.Format(u"%d", selected ? static_cast<int32_t>(selected->id) : 0);
    return text_.GetBuffer();
}

int VXTreeControl::HandleMessage(VXUserEvent* event) {
    if (!IsShownAndEnabled())
        return 0;
    return VXAnimationControl::HandleMessage(event);
}
