// Opening a page: the page file's records become the control tree, the floating list, the menus
// and the page's two event records; the records are freed once the page is built.
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIBuilder.h"
#include "ui/VXUIControlCalls.h"
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"
#include "ui/VXUIPageFile.h"
#include "ui/VXUIPageRecords.h"

namespace {

// Depth at which TellShown stops descending. A control at depth 64 still gets its own OnPageEvent,
// but its children are not visited, so even a tree that loops comes to an end.
constexpr int kMaxDepth = 64;
// The edges are inclusive, so this covers 1024 by 768 pixels.
constexpr VXUIRect kRootRect{0, 0, 1023, 767};

// Gives the mark under which a control's children are built. The floating test comes first, so a
// hidden floating control still yields the floating mark.
uint16_t MarkOf(const VXUIObject* control) {
    if (control->flags & VX_UI_FLOATING)
        return VX_UI_MARK_FLOATING;
    return (control->flags & VX_UI_VISIBLE) ? VX_UI_MARK_VISIBLE : VX_UI_MARK_HIDDEN;
}

} // namespace

// Builds one control from its record, registers it, links it to the page or its parent, then binds
// its data. Null means the build itself failed; a control that could not be linked to its parent
// is still returned. A control that does not float needs a non-null parent.
VXUIObject* VXUIManager::CreateBuiltControl(TItemBase* record, VXUIObject* parent, uint16_t mark) {
    VXUIObject* control = VXUIBuildControls(this, record, surface, fonts, imageCache, mark);
    if (!control)
        return nullptr;
    control->objectMap = objectMap.get();
    // This has to run before the Insert below, after which the control's own entry could answer
    // the lookup. Identifier 0 is exempt because Insert replaces it with a fresh one. A conflict
    // is only recorded, and building goes on.
    if (record->id != 0 && FindControl(record->id)) {
        VXString text;
        text.Format(u"Conflict UI Control ID(%d)!", static_cast<int32_t>(record->id));
        diagnostics.push_back(text);
    }
    objectMap->Insert(control, record->id);
    // For a record with identifier 0, Insert has just drawn one and stored it in the control, so
    // the record is brought into line with it.
    record->id = control->id;
    bool floats = (control->flags & VX_UI_FLOATING) != 0;
    // A floating control belongs to the page, not to the control it was declared under.
    TakeBuilt(control, floats ? nullptr : parent);
    if (floats) {
        AddFloatingControl(control);
    } else {
        // A child whose identifier resolves to its parent or an ancestor would make the tree loop.
        VXUIObject* resolved = FindControl(control->id);
        // AddChild stores only an identifier, so the test is made on the control that the
        // identifier leads to, which need not be the one just built when identifiers clash.
        if (resolved && !IsAncestorOrSelf(resolved, parent)) {
            parent->AddChild(control);
            control->parentId = parent->id;
        }
    }
    ApplyDataBind(record, control);
    if (control->GetEvent(VX_UI_EVENT_PEN_MOVING))
        penMoveControls.push_back(control);
    // With several flagged controls the last one built holds the focus at this point; OpenPage
    // settles the final choice.
    if (control->flags & VX_UI_DEFAULT_FOCUS) {
        focus = control;
        control->SetActive(true);
    }
    return control;
}

// Builds the root and then the top-level records beneath it, returning the root's identifier, or 0
// when its Init fails. A null page gives a root without children.
uint32_t VXUIManager::CreatePageControls(VXUIPageRecord* page) {
    auto* root = new VXUIObject();
    if (root->Init() != VX_OK) {
        delete root;
        return 0;
    }
    // The root is only a container. OpenPage starts TellShown at the root's children with
    // parentShown true, so the cleared visible flag does not make them count as hidden.
    root->flags &= static_cast<uint16_t>(~(VX_UI_VISIBLE | VX_UI_ENABLED));
    root->SetRect(kRootRect);
    root->objectMap = objectMap.get();
    root->manager = this;
    objectMap->Insert(root, 0);
    TakeBuilt(root, nullptr);
    rootId = root->id;
    // Must be cleared before the loop, since CreateBuiltControl sets it when it meets a flagged
    // control.
    focus = nullptr;
    for (TItemBase* record = page ? page->controls : nullptr; record; record = record->next) {
        VXUIObject* control = CreateBuiltControl(record, root, VX_UI_MARK_VISIBLE);
        if (control && record->firstChild)
            CreateControlTree(control, record->firstChild, MarkOf(control));
    }
    return root->id;
}

// Builds a list of sibling records and recurses into each one's children. A floating control
// leaves its declared parent but still becomes the parent of the records nested under it.
void VXUIManager::CreateControlTree(VXUIObject* parent, TItemBase* records, uint16_t mark) {
    for (TItemBase* record = records; record; record = record->next) {
        VXUIObject* control = CreateBuiltControl(record, parent, mark);
        if (!control)
            continue; // the record and its subtree are skipped
        if (control->GetClassId() == VX_CLASS_UI_RADIO)
            VXUIRadioCheckInGroup(control, 0);
        if (mark == VX_UI_MARK_VISIBLE)
            mark = MarkOf(control);
        if (record->firstChild)
            CreateControlTree(control, record->firstChild, mark);
    }
}

void VXUIManager::ApplyDataBind(TItemBase* record, VXUIObject* control) {
    // Old references go first, so a control whose class takes no bindings, or whose record has
    // none, ends up with no reference left in its table.
    for (uint32_t i = 0; i < control->itemCapacity; ++i)
        control->items[i].ref.reset();
    uint32_t entries = 0;
    switch (control->GetClassId()) {
    case VX_CLASS_UI_LABEL:
    case VX_CLASS_UI_EDITOR:
        // These two classes bind only their first slot. A label with three slots and no table of
        // its own gets a table of three, of which only entry 0 is filled.
        entries = record->bindSlotCount ? 1 : 0;
        break;
    case VX_CLASS_UI_CHECKBOX:
    case VX_CLASS_UI_GRID_ITEM:
    case VX_CLASS_UI_PROGRESS:
    case VX_CLASS_UI_SMALL_MAP:
    case VX_CLASS_UI_RADIO:
    case VX_CLASS_UI_ZONE_MAP:
        entries = record->bindSlotCount;
        break;
    default:
        return;
    }
    if (entries == 0)
        return;
    // A control without its own table gets one slot per binding of its record.
    if (control->itemCapacity == 0 && control->SetItemCapacity(static_cast<uint16_t>(record->bindSlotCount)) != VX_OK)
        return;
    // AddItem refuses an index past the table. A control with its own table of 2 and a record with
    // 5 slots binds entries 0 and 1, and the rest are dropped.
    for (uint32_t i = 0; i < entries; ++i)
        if (const VXUIBindSlot* slot = record->BindSlot(i))
            control->AddItem(i, slot->kindWord, slot->dataWord, slot->extraWord);
}

// Walks down from a control and tells each one whether it is really shown: a visible child of a
// hidden parent gets 0. The walk ends once generation_ differs from the value the caller sampled,
// because an OnPageEvent handler may change the page.
void VXUIManager::TellShown(VXUIObject* control, bool parentShown, int depth, uint32_t generation) {
    bool shown = parentShown && (control->flags & VX_UI_VISIBLE);
    control->OnPageEvent(shown ? 1 : 0);
    if (depth >= kMaxDepth)
        return;
    for (uint32_t i = 0; i < control->GetChildCount() && generation_ == generation; ++i)
        if (VXUIObject* child = ChildAt(control, i))
            TellShown(child, shown, depth + 1, generation);
}

// Closes the current page before the new file is read, so a failed load returns VX_E_FILE with no
// page open. VX_OK is also returned when another page took over during the opening.
VXResult VXUIManager::OpenPage(const VXChar* path) {
    if (!objectMap)
        return VX_E_NOTHING;
    CallScope scope(*this);
    VXUIHost& host = VXUIGetHost();
    if (host.IsSoftKeyboardOn())
        EnsureKeyboard();
    DetachKeyboard();
    initEvent.reset();
    shortcutEvent.reset();
    lastPenX = lastPenY = 0;
    FreeTimers();
    // pageOpen is set only after the controls are built and focused; built_ catches a page whose
    // opening ended before that.
    if (pageOpen || !built_.empty())
        ClosePage();
    if (imageCache)
        imageCache->Clear();
    focus = highlight = savedFocus = hintControl = nullptr;
    tabFramed_ = tabKeys_ = keysBeforePress_ = keysTakenBy_ = hintOwner_ = nullptr;
    hintLeft_ = false;
    lastEditorId = 0;

    VXUIPageRecord* page = LoadDataFromFile(path);
    if (!page)
        return VX_E_FILE;
    // Copied now because the records are freed long before the music starts.
    musicId = page->PageMusic;
    musicVolume = page->PageVolume;
    musicLoop = page->PageMusicLoop;
    rootId = CreatePageControls(page);
    // A control or the host may open another page while this one is told it is shown; the
    // steps left are then that page's.
    const uint32_t serial = ++pageSerial_;

    // Clearing before the resize matters: resize alone would keep existing entries, and the new
    // items would be appended to the old ones.
    menus.clear();
    menus.resize(page->menus.size());
    for (size_t m = 0; m < page->menus.size(); ++m) {
        const VXUIPageMenu& source = page->menus[m];
        VXPopupMenu& menu = menus[m].menu;
        menu.menuId = source.menuId;
        menu.surface = surface;
        menu.fontIndex = fontIndex;
        menu.manager = this;
        menu.owner = FindControl(rootId);
        for (const VXUIPageMenuItem& item : source.items) {
            VXPopupMenuItem copy;
            copy.separator = item.separator;
            copy.status = static_cast<int16_t>(item.enabled);
            copy.itemId = item.itemId;
            copy.title = item.title.c_str();
            if (!item.event.empty())
                copy.event.reset(VXUICompilePageScript(item.event.c_str()));
            menu.items.push_back(std::move(copy));
        }
    }
    if (!page->PageInitScript.empty())
        initEvent.reset(VXUICompilePageScript(page->PageInitScript.c_str()));
    if (!page->PageShortCutScript.empty())
        shortcutEvent.reset(VXUICompilePageScript(page->PageShortCutScript.c_str()));
    VXUIFreePageRecords(page);

    // Floating controls are not children of the root, so the loop over the root's children below
    // would miss them.
    for (const VXUIFloatingEntry& entry : floating)
        UnloadControlTree(entry.control);
    VXUIObject* root = GetRoot();
    if (!root) {
        ClosePage();
        if (imageCache)
            imageCache->Clear();
        return VX_E_NOTHING;
    }
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
        VXUIObject* child = ChildAt(root, i);
        if (!child || child->GetClassId() == VX_CLASS_UI_HIDE_OBJECT)
            continue;
        if (child->flags & VX_UI_VISIBLE)
            UnloadInvisible(child, 0);
        else
            UnloadControlTree(child);
    }

    VXUIObject* firstFocus = nullptr;
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
        VXUIObject* child = ChildAt(root, i);
        if (!child || !(child->flags & VX_UI_ENABLED))
            continue;
        child->manager = this;
        for (uint32_t j = 0; j < child->GetChildCount(); ++j)
            if (VXUIObject* grandchild = ChildAt(child, j); grandchild && (grandchild->flags & VX_UI_ENABLED))
                grandchild->manager = this;
        // The first enabled flagged child of the root wins. If A and B are both flagged, the
        // builder leaves B in focus, but A is chosen here.
        if ((child->flags & VX_UI_DEFAULT_FOCUS) && !firstFocus)
            firstFocus = child;
    }
    // A flagged control deeper in the tree was made the focus by the builder alone; it gets the
    // frame too, or the first TAB would land on it again instead of moving on.
    if (!firstFocus && focus)
        firstFocus = focus;
    if (firstFocus) {
        // The builder marked it; SetFocus does the rest (highlight, keyboard, saved focus).
        focus = nullptr;
        SetFocus(firstFocus);
    }
    // If this opening holds serial 5 and SetFocus led to another OpenPage, pageSerial_ is now 6
    // and the remaining steps must not touch that page.
    if (pageSerial_ != serial)
        return VX_OK;
    pageOpen = 1;
    const uint32_t generation = generation_;
    for (uint32_t i = 0; i < root->GetChildCount() && generation_ == generation; ++i)
        if (VXUIObject* child = ChildAt(root, i))
            TellShown(child, true, 0, generation);
    // A copy is walked, last entry first, because a handler may change the floating list on the
    // way.
    const std::vector<VXUIFloatingEntry> windows = floating;
    for (size_t i = windows.size(); i-- > 0 && generation_ == generation;)
        TellShown(windows[i].control, true, 0, generation);
    if (pageSerial_ != serial)
        return VX_OK;
    if (initEvent)
        RunEventScript(initEvent.get());
    if (pageSerial_ != serial)
        return VX_OK;
    // Comes after the init script, so a focus set by the script is kept.
    if (!focus)
        FocusNext();
    host.PlayPageMusic(0, 0, 0);
    host.PlayPageMusic(musicId, musicVolume, musicLoop);
    DockControls();
    return VX_OK;
}
