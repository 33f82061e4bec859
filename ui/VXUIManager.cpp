#include "ui/VXUIManager.h"

#include "core/WordFilter.h"
#include "resources/VXFontManager.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIHost.h"
#include "ui/controls/VXTipBox.h"

#include <algorithm>

namespace {
// Deepest control tree any walk follows; pages nest far less.
constexpr int kMaxDepth = 64;
// A drag image shows only after the pen has been held this long.
constexpr uint32_t kDragShowDelayMs = 100;
constexpr uint32_t kDragCountColour = 0xFFFFFF;
} // namespace

VXUIManager::VXUIManager()
    : random(std::make_unique<VXRandom>()), tipPieces(std::make_unique<VXTipFramePieces>()) {}

VXUIManager::~VXUIManager() {
    ClosePage();
    callDepth_ = 0;
    FlushDeleted();
    if (objectMap)
        objectMap->Clear();
    FreeTimers();
    WordFilter::Free(wordFilter);
    wordFilter = nullptr;
    delete keyboard;
    delete imageCache;
}

VXResult VXUIManager::Init() {
    if (objectMap)
        return VX_OK;
    auto map = std::make_unique<VXUIObjectMananger>();
    VXResult result = map->Init();
    if (result != VX_OK)
        return result;
    auto cache = std::make_unique<VXUIAnimResourceManager>();
    result = cache->Init();
    if (result != VX_OK)
        return result;
    objectMap = std::move(map);
    imageCache = cache.release();
    return VX_OK;
}

VXUIObject* VXUIManager::FindControl(uint32_t id) const {
    VXUIObject* object = nullptr;
    if (!objectMap || id == 0)
        return nullptr;
    objectMap->Find(id, &object);
    return object;
}

// ---- paths ----

static VXString JoinRoot(const VXChar* root, const VXChar* rest) {
    VXString path;
    uint32_t length = 0;
    while (root && root[length])
        ++length;
    if (length == 0) {
        // No installation folder: the working folder, never the top of the file system.
        path = rest;
        return path;
    }
    path = root;
    if (root[length - 1] != u'\\')
        path += u"\\";
    path += rest;
    return path;
}

VXString VXUIManager::PagePath(const VXChar* root, uint32_t id) {
    VXString file;
    file.Format(u"resource\\ui\\%05d.s02", id);
    return JoinRoot(root, file.GetBuffer());
}

VXString VXUIManager::WordListPath(const VXChar* root) {
    return JoinRoot(root, u"resource\\filter\\filter.txt");
}

VXResult VXUIManager::LoadWordFilter(const VXChar* root) {
    rootPath = root;
    if (imageCache)
        imageCache->SetRoot(rootPath);
    wordListPath = WordListPath(rootPath.GetBuffer());
    // A missing list leaves chat unfiltered.
    WordFilter::Free(wordFilter);
    wordFilter = WordFilter::Load(wordListPath.GetBuffer());
    return VX_OK;
}

VXResult VXUIManager::LoadPage(uint32_t id) {
    if (id == pageId && id != VX_UI_RELOAD_PAGE)
        return VX_OK;
    pageId = id;
    VXString path = PagePath(rootPath.GetBuffer(), id);
    tipVisible = false;
    tipStartTick = 0;
    if (tipBox) {
        tipBox->Clear();
        tipBox->visible = 0;
    }
    return OpenPage(path.GetBuffer());
}

// ---- ownership ----

bool VXUIManager::IsBuilt(VXUIObject* object) const {
    return std::any_of(built_.begin(), built_.end(), [&](const BuiltEntry& e) { return e.object == object; });
}

void VXUIManager::TakeBuilt(VXUIObject* object, VXUIObject* parent) { built_.push_back({object, parent}); }

void VXUIManager::Forget(VXUIObject* object) {
    if (focus == object)
        focus = nullptr;
    if (highlight == object)
        highlight = nullptr;
    if (savedFocus == object)
        savedFocus = nullptr;
    if (hintControl == object)
        hintControl = nullptr;
    for (VXUIObject** named : {&tabFramed_, &tabKeys_, &keysBeforePress_, &keysTakenBy_, &hintOwner_})
        if (*named == object)
            *named = nullptr;
    if (keyboardTarget == object)
        DetachKeyboard();
    penMoveControls.erase(std::remove(penMoveControls.begin(), penMoveControls.end(), object),
                          penMoveControls.end());
}

void VXUIManager::DeleteObject(VXUIObject* object) {
    if (objectMap)
        objectMap->RemoveObject(object);
    built_.erase(std::remove_if(built_.begin(), built_.end(), [&](const BuiltEntry& e) { return e.object == object; }),
                 built_.end());
    Forget(object);
    ++generation_;
    // During a call a walk or the object's own handler may still hold it.
    if (callDepth_ > 0)
        deleted_.push_back(object);
    else
        delete object;
}

void VXUIManager::FlushDeleted() {
    while (!deleted_.empty()) {
        std::vector<VXUIObject*> doomed;
        doomed.swap(deleted_);
        for (VXUIObject* object : doomed) {
            // A callback may have pointed focus or highlight at it again after it left.
            Forget(object);
            delete object;
        }
    }
}

void VXUIManager::DestroyControlTree(VXUIObject* control) {
    if (!control)
        return;
    // Everything built under the control, found by who built it (identifiers may repeat).
    std::vector<VXUIObject*> walk{control};
    for (size_t i = 0; i < walk.size(); ++i)
        for (const BuiltEntry& e : built_)
            if (e.parent == walk[i])
                walk.push_back(e.object);
    std::vector<VXUIObject*> doomed(walk.begin() + 1, walk.end());
    // Children before their parents; the control itself is the caller's to delete.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        DeleteObject(*it);
}

void VXUIManager::ClosePage() {
    ++pageSerial_;
    DetachKeyboard();
    // Floating objects the page did not build (message boxes) go with it.
    for (VXUIFloatingEntry& entry : floating)
        if (!IsBuilt(entry.control))
            DeleteObject(entry.control);
    floating.clear();
    // Every object the page built, once, the last built first.
    while (!built_.empty()) {
        VXUIObject* object = built_.back().object;
        built_.pop_back();
        DeleteObject(object);
    }
    rootId = 0;
    focus = nullptr;
    initEvent.reset();
    shortcutEvent.reset();
    menus.clear();
    penMoveControls.clear();
    pageOpen = 0;
}

VXResult VXUIManager::AddFloatingControl(VXUIObject* control) {
    if (!control)
        return VX_E_BAD_ARG;
    floating.push_back({control->id, control});
    return VX_OK;
}

VXResult VXUIManager::RemoveFloatingControl(uint32_t id) {
    auto it = std::find_if(floating.begin(), floating.end(), [&](const VXUIFloatingEntry& e) { return e.id == id; });
    if (it == floating.end())
        return VX_E_NOT_FOUND;
    VXUIObject* control = it->control;
    floating.erase(it);
    // A control the page built goes as closing the page would take it: its subtree first, every
    // object out of the map, so the map never keeps a freed control.
    DestroyControlTree(control);
    DeleteObject(control);
    return VX_OK;
}

// ---- tree walks ----

bool VXUIManager::IsAncestorOrSelf(VXUIObject* candidate, VXUIObject* control) const {
    VXUIObject* walk = control;
    for (int level = 0; walk && level < kMaxDepth; ++level) {
        if (walk == candidate)
            return true;
        walk = walk->parentId ? FindControl(walk->parentId) : nullptr;
    }
    return false;
}

VXUIObject* VXUIManager::ChildAt(VXUIObject* parent, uint32_t i) const {
    VXUIObject* child = FindControl(parent->GetChildId(i));
    if (!child || IsAncestorOrSelf(child, parent))
        return nullptr;
    return child;
}

bool VXUIManager::IsInSubtree(VXUIObject* control, VXUIObject* root) {
    if (!control || !root)
        return false;
    // By identifier: the control, or one of its parents, is the root.
    uint32_t id = control->id;
    VXUIObject* walk = control;
    for (int level = 0; walk && level < kMaxDepth; ++level) {
        if (id == root->id)
            return true;
        id = walk->parentId;
        walk = FindControl(id);
    }
    return false;
}

void VXUIManager::DrawControlTree(VXUIObject* control) {
    // Parents before children. The walk's own stack holds the ancestors, so a child that names
    // one of them (a page that loops) is caught without looking anything up.
    struct Frame {
        VXUIObject* control;
        uint32_t next;
    };
    CallScope scope(*this);
    const uint32_t generation = generation_;
    Frame stack[kMaxDepth];
    int depth = 0;
    stack[depth++] = {control, 0};
    while (depth > 0) {
        Frame& top = stack[depth - 1];
        if (top.next >= top.control->GetChildCount()) {
            --depth;
            continue;
        }
        VXUIObject* child = FindControl(top.control->GetChildId(top.next++));
        if (!child || !(child->flags & VX_UI_VISIBLE))
            continue;
        bool loops = false;
        for (int i = 0; i < depth && !loops; ++i)
            loops = stack[i].control == child;
        if (loops)
            continue;
        child->Draw();
        if (generation_ != generation)
            return; // the tree changed under the draw; what is held may be gone
        if (depth < kMaxDepth)
            stack[depth++] = {child, 0};
    }
}

void VXUIManager::UnloadControlTree(VXUIObject* control) {
    if (!control)
        return;
    control->Unload();
    std::vector<std::pair<VXUIObject*, int>> stack{{control, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth >= kMaxDepth)
            continue;
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            if (VXUIObject* child = ChildAt(node, i)) {
                child->Unload();
                stack.push_back({child, depth + 1});
            }
    }
}

void VXUIManager::UnloadInvisible(VXUIObject* control, int depth) {
    if (depth >= kMaxDepth)
        return;
    for (uint32_t i = 0; i < control->GetChildCount(); ++i) {
        VXUIObject* child = ChildAt(control, i);
        if (!child)
            continue;
        if (child->flags & VX_UI_VISIBLE)
            UnloadInvisible(child, depth + 1);
        else
            UnloadControlTree(child);
    }
}

void VXUIManager::OffsetControlTree(VXUIObject* control, int32_t dx, int32_t dy) {
    if (!control || (dx == 0 && dy == 0))
        return;
    VXUIOffsetControl(control, dx, dy);
    std::vector<std::pair<VXUIObject*, int>> stack{{control, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth >= kMaxDepth)
            continue;
        for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
            VXUIObject* child = ChildAt(node, i);
            if (!child || child->GetClassId() == VX_CLASS_UI_HIDE_OBJECT)
                continue;
            // A relative child is placed from its parent and has moved with it already.
            if (!child->relativeToParent)
                VXUIOffsetControl(child, dx, dy);
            stack.push_back({child, depth + 1});
        }
    }
}

static int32_t DockPosition(uint8_t dock, int32_t surfaceSize, int32_t size) {
    switch (dock) {
    case VX_UI_DOCK_CENTRE: return (surfaceSize - size) / 2;
    case VX_UI_DOCK_NEAR: return 0;
    default: return surfaceSize - size;
    }
}

void VXUIManager::DockControls() {
    std::vector<VXUIObject*> candidates;
    if (VXUIObject* root = GetRoot())
        for (uint32_t i = 0; i < root->GetChildCount(); ++i)
            if (VXUIObject* child = ChildAt(root, i))
                candidates.push_back(child);
    for (auto it = floating.rbegin(); it != floating.rend(); ++it)
        candidates.push_back(it->control);
    for (VXUIObject* control : candidates) {
        if (!control->dockX && !control->dockY)
            continue;
        if (control->dockX < 1 || control->dockX > 3 || control->dockY < 1 || control->dockY > 3 || !surface)
            continue;
        int32_t x = DockPosition(control->dockX, surface->GetWidth(), control->right - control->left + 1);
        int32_t y = DockPosition(control->dockY, surface->GetHeight(), control->bottom - control->top + 1);
        OffsetControlTree(control, x - control->left, y - control->top);
    }
}

// ---- frame ----

void VXUIManager::Update() {
    if (!objectMap)
        return;
    CallScope scope(*this);
    VXUIHost& host = VXUIGetHost();
    uint32_t now = host.TickCount();
    if (markerTick && now - markerTick >= markerDuration)
        markerTick = markerDuration = 0;
    if (keyboard && !keyboard->surface)
        keyboard->surface = surface;

    // A control's draw may reach the host, and the host may change the page: the rest of this
    // frame's tree is then left undrawn.
    const uint32_t generation = generation_;
    if (VXUIObject* root = GetRoot()) {
        for (uint32_t i = 0; i < root->GetChildCount() && generation_ == generation; ++i) {
            VXUIObject* child = ChildAt(root, i);
            if (!child || !(child->flags & VX_UI_VISIBLE))
                continue;
            child->Draw();
            if (generation_ == generation)
                DrawControlTree(child);
        }
        if (generation_ == generation)
            DrawFocusFrameIn(root);
    }
    // Index 0 ends on top.
    const std::vector<VXUIFloatingEntry> windows = floating;
    for (size_t i = windows.size(); i-- > 0 && generation_ == generation;) {
        VXUIObject* control = windows[i].control;
        if (!(control->flags & VX_UI_VISIBLE))
            continue;
        control->Draw();
        if (generation_ == generation)
            DrawControlTree(control);
        if (generation_ == generation)
            DrawFocusFrameIn(control);
    }
    // Only the first open menu is drawn, above the page and its windows.
    for (VXUIPopupMenuState& entry : menus)
        if (entry.menu.visible) {
            entry.menu.surface = surface;
            entry.menu.Draw();
            break;
        }
    DrawDrag();
    // The pointer left the control whose hint shows: the tip goes once its hold is over, even
    // while the pointer rests on another control.
    if (hintLeft_ && tipVisible)
        HideTip();
    DrawTip();
    WatchTargetState();
    const bool keyboardOption = host.IsSoftKeyboardOn();
    if (keyboardOption) {
        const bool switchedOn = !keyboardOptionSeen;
        EnsureKeyboard();
        if (switchedOn)
            KeyboardSwitchedOn();
        if (keyboard && keyboardVisible)
            keyboard->Draw();
    } else if (keyboardOptionSeen) {
        KeyboardSwitchedOff();
    }
    keyboardOptionSeen = keyboardOption;
    RunTimers();
}

void VXUIManager::DrawFocusFrameIn(VXUIObject* layer) {
    // The highlighted control shows where TAB and the arrows stand (Enter presses it on a
    // question). Its frame is drawn once its layer is, so a window above covers it as it covers
    // the control; a message box frames its highlighted button.
    if (highlight && IsInSubtree(highlight, layer) && IsShownOnPage(highlight))
        highlight->DrawFocusFrame();
}

void VXUIManager::DrawDrag() {
    if (!dragImage || drag.startX == 0 || drag.startY == 0)
        return;
    if (!(lastPenX > drag.startX + 1 && lastPenY > drag.startY + 1))
        return;
    VXUIRect rect;
    rect.left = drag.currentX - drag.grabX;
    rect.top = drag.currentY - drag.grabY;
    rect.right = rect.left + (dragImage->right - dragImage->left);
    rect.bottom = rect.top + (dragImage->bottom - dragImage->top);
    if (!(rect.left > 2 || rect.top > 2) || VXUIGetHost().TickCount() - dragStartTick <= kDragShowDelayMs)
        return;
    dragImage->SetRect(rect);
    dragImage->Draw();
    if (drag.count > 1 && fonts && surface) {
        VXString count;
        count.Format(u"%d", static_cast<int32_t>(drag.count));
        int32_t width = fonts->GetTextWidth(count.GetBuffer(), fontIndex);
        fonts->Draw(surface, rect.right - width - 2, rect.bottom - 14, count.GetBuffer(), fontIndex, kDragCountColour,
                    0);
    }
}

void VXUIManager::EnsureKeyboard() {
    if (keyboard)
        return;
    keyboard = VXUICreateSoftKeyboard(this);
    keyboardVisible = false;
    if (keyboard && focus && focus->GetClassId() == VX_CLASS_UI_EDITOR)
        AttachKeyboard(focus);
}

void VXUIManager::AttachKeyboard(VXUIObject* editor) {
    VXUIKeyboardAttach(keyboard, editor);
    keyboardTarget = editor;
    keyboardVisible = (keyboard->flags & VX_UI_VISIBLE) != 0;
}

void VXUIManager::KeyboardSwitchedOn() {
    // The button that switched it on has taken the focus from the editor the person was typing
    // in (a pointer over a control moves the focus there): the keyboard shows under that editor
    // at once and the keys go back to it. From then on the keyboard takes every pen move, so
    // the focus stays.
    VXUIObject* editor = focus && focus->GetClassId() == VX_CLASS_UI_EDITOR ? focus : FindControl(lastEditorId);
    if (!keyboard || keyboardVisible || !editor || editor->GetClassId() != VX_CLASS_UI_EDITOR ||
        !IsShownOnPage(editor))
        return;
    if (focus != editor) {
        SetFocus(editor);
        return;
    }
    editor->SetActive(true);
    AttachKeyboard(editor);
}

void VXUIManager::KeyboardSwitchedOff() {
    // As when it was switched on: the button that did it took the keys from the editor the
    // person was typing in, which takes them back.
    DetachKeyboard();
    if (focus && focus->GetClassId() == VX_CLASS_UI_EDITOR)
        return;
    VXUIObject* editor = FindControl(lastEditorId);
    if (!editor || editor->GetClassId() != VX_CLASS_UI_EDITOR || !IsShownOnPage(editor))
        return;
    SetFocus(editor);
    DetachKeyboard(); // the focus brings a keyboard that exists to its editor
}

void VXUIManager::DetachKeyboard() {
    if (keyboard)
        VXUIKeyboardDetach(keyboard);
    keyboardTarget = nullptr;
    // A hidden keyboard takes no pen input (routing would swallow every pen move otherwise).
    keyboardVisible = false;
}

void VXUIManager::DrawDebugText(int32_t x, int32_t y, const VXChar* text) {
    if (fonts && surface && text)
        fonts->Draw(surface, x, y, text, fontIndex, 0x8080FF, 0);
}
