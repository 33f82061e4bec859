// The UI manager: one page at a time built from a page file, the tree of its controls, the
// floating windows beside it, keyboard focus and input routing, the user-interface commands,
// the page's event records, UI timers, hints and info lines. Controls are reached by identifier
// through the object map; the manager owns every object a page built and deletes each once.
#pragma once

#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXObject.h"
#include "core/VXRandom.h"
#include "core/VXString.h"
#include "core/VXTypes.h"
#include "ui/VXUIObject.h"
#include "ui/VXUIPageScript.h"
#include "ui/controls/VXPopupMenu.h"

#include <cstdint>
#include <memory>
#include <vector>

class TItemBase;
class WordFilter;
class VXFontManager;
class VXSurfaceHolder;
class VXTipBox;
class VXTipFramePieces;
class VXUIAnimResourceManager;
struct VXUIPageRecord;

// Page whose LoadPage always reloads.
inline constexpr uint32_t VX_UI_RELOAD_PAGE = 7;
// Event identifier of the state watcher's reports (kind 1): 1 locked, 2 released, 3 state 3.
inline constexpr uint32_t VX_UI_EVENT_TARGET_STATE = 900;
// The chat bulletin that takes "[Info]" lines.
inline constexpr uint32_t VX_UI_INFO_CONTROL = 30040;
// Message box identifiers carry this bit.
inline constexpr uint32_t VX_UI_MESSAGE_BOX_BIT = 0x1000;
// The inherited marks of the tree walk.
inline constexpr uint16_t VX_UI_MARK_VISIBLE = 0, VX_UI_MARK_HIDDEN = 1, VX_UI_MARK_FLOATING = 0x20;

// UI commands (event kind 1, the command is the event identifier).
enum : uint32_t {
    VX_UI_CMD_MESSAGE_BOX = 1,
    VX_UI_CMD_CLOSE_MESSAGE_BOX = 2,
    VX_UI_CMD_GO_TO_PAGE = 3,
    VX_UI_CMD_PUT_TEXT = 4,
    VX_UI_CMD_TOGGLE_WINDOWS = 8,
    VX_UI_CMD_HIDE_WINDOWS = 9,
    VX_UI_CMD_CLOSE_WINDOW = 10,
    VX_UI_CMD_SHOW_FIRST = 11,
    VX_UI_CMD_PAGE_UP = 20,
    VX_UI_CMD_PAGE_DOWN = 21,
    VX_UI_CMD_FIRST_PAGE = 22,
    VX_UI_CMD_LAST_PAGE = 23,
    VX_UI_CMD_SHOW_TIP = 24,
    VX_UI_CMD_POPUP_MENU = 64,
};

// An item being dragged, written by the grid item control.
struct VXUIDragRecord {
    uint32_t sourceId = 0;
    uint32_t dataWord = 0;
    uint32_t itemId = 0;
    uint16_t count = 0;
    uint16_t leftSource = 0;
    int32_t grabX = 0, grabY = 0;
    int32_t currentX = 0, currentY = 0;
    int32_t startX = 0, startY = 0;
};

struct VXUIFloatingEntry {
    uint32_t id = 0;
    VXUIObject* control = nullptr;
};

// A UI timer: posts its event once more than delay ms have passed since its start tick.
struct VXUITimerRecord {
    uint32_t startTick = 0;
    uint32_t delay = 0;
    uint32_t kind = 0;
    uint32_t id = 0;
    std::vector<VXMsgParam> cells;
};

// One popup menu of the page and the control it was opened beside.
struct VXUIPopupMenuState {
    uint32_t anchorId = 0;
    VXPopupMenu menu;
};

class VXUIManager : public VXObject {
public:
    VXUIManager();
    ~VXUIManager() override;
    VXUIManager(const VXUIManager&) = delete;
    VXUIManager& operator=(const VXUIManager&) = delete;

    VXResult Init() override;

    // ---- pages and the control tree ----
    // Sets the installation folder (the image cache's root too) and (re)loads the word list.
    VXResult LoadWordFilter(const VXChar* root);
    // Opens "<root>\resource\ui\%05d.s02"; 0 when the page is shown already (page 7 reloads).
    VXResult LoadPage(uint32_t id);
    // 0, VX_E_FILE when the file gives no page, VX_E_NOTHING when the page has no root.
    VXResult OpenPage(const VXChar* path);
    void ClosePage();
    // Removes everything built under the control from the map and deletes it; the control
    // itself is the caller's.
    void DestroyControlTree(VXUIObject* control);
    uint32_t CreatePageControls(VXUIPageRecord* page);
    void CreateControlTree(VXUIObject* parent, TItemBase* records, uint16_t mark);
    void ApplyDataBind(TItemBase* record, VXUIObject* control);
    VXResult AddFloatingControl(VXUIObject* control);
    // Deletes the floating control (with what was built under it); 0 or VX_E_NOT_FOUND.
    VXResult RemoveFloatingControl(uint32_t id);
    void Update();
    void DrawControlTree(VXUIObject* control);
    void DockControls();
    void UnloadControlTree(VXUIObject* control);
    // Moves a control and its descendants whose rectangles are absolute (a relative child
    // follows its parent already); hidden objects and their subtrees stay.
    void OffsetControlTree(VXUIObject* control, int32_t dx, int32_t dy);

    // ---- focus, input and commands ----
    // Always 0; handled is 1 when the user interface consumed the event.
    VXResult HandleCommand(VXEvent* event, int* handled);
    void SetFocus(VXUIObject* control);
    void FocusNext();
    // The number of focusable controls; out (when given) receives them in order.
    uint32_t GetFocusableControls(std::vector<VXUIObject*>* out);
    int RouteToControl(VXUIObject* control, VXUserEvent* input);
    void ShowWindow(VXUIObject* control);
    void HideWindow(VXUIObject* control);
    bool IsInSubtree(VXUIObject* control, VXUIObject* root);
    void WatchTargetState();
    // A question stands: a message box, or a shown modal window, has every input until answered.
    bool IsQuestionShown() const;

    // ---- event records, timers, tips and info lines ----
    void RunEventScript(const VXUIPageScript* record);
    // The record's cells now belong to the manager.
    void AddTimerEvent(VXUITimerRecord record);
    void RunTimers();
    void FreeTimers();
    void ShowInfoMessage(const VXChar* text);
    void PutTextToControl(VXEvent* event);
    void ShowMessageBox(VXEvent* event);
    void ShowTipCommand(VXEvent* event);
    void CreateTipBox();
    void SetTipPosition(int32_t x, int32_t y);
    void SetTipText(const VXChar* text);
    void ShowTip();
    void HideTip();
    void ShowHint(VXUIObject* control);
    void DrawDebugText(int32_t x, int32_t y, const VXChar* text);

    // Where a tip box of w x h goes: beside a control for its hint, or for command 24 beside the
    // anchor (null: none) or the last pen position (0 in x or y: unknown). Kept on the surface.
    static void PlaceHint(const VXUIRect& screen, int32_t w, int32_t h, int32_t surfaceW, int32_t surfaceH, int32_t* x,
                          int32_t* y);
    static void PlaceTip(const VXUIRect* anchor, int32_t penX, int32_t penY, int32_t w, int32_t h, int32_t surfaceW,
                         int32_t surfaceH, int32_t* x, int32_t* y);

    // Lookups.
    VXUIObject* FindControl(uint32_t id) const;
    VXUIObject* GetRoot() const { return FindControl(rootId); }
    // The page file of a page number under a root folder.
    static VXString PagePath(const VXChar* root, uint32_t pageId);
    static VXString WordListPath(const VXChar* root);
    // Everything built by the open page, each once (the root first).
    size_t GetBuiltCount() const { return built_.size(); }

    // Fields.
    uint32_t pageId = 0;
    uint32_t musicId = 0, musicVolume = 0, musicLoop = 0;
    uint32_t rootId = 0;
    VXUIDragRecord drag;
    std::unique_ptr<VXUIObject> dragImage;
    uint32_t dragStartTick = 0;
    int32_t lastPenX = 0, lastPenY = 0;
    VXSurfaceHolder* surface = nullptr;
    uint16_t fontIndex = 0;
    std::unique_ptr<VXUIObjectMananger> objectMap;
    VXUIObject* focus = nullptr;
    VXUIObject* highlight = nullptr;
    uint32_t pointerCaptured = 0;
    // Owned; made by Init.
    VXUIAnimResourceManager* imageCache = nullptr;
    uint16_t pageOpen = 0;
    std::vector<VXUIFloatingEntry> floating;
    VXString rootPath;
    VXFontManager* fonts = nullptr;
    std::unique_ptr<VXRandom> random;
    std::vector<VXUIPopupMenuState> menus;
    // Closes every open menu (its anchor and place forgotten).
    void CloseMenus();
    uint32_t tipStartTick = 0;
    bool tipVisible = false;
    int32_t tipX = 0, tipY = 0;
    VXUIObject* hintControl = nullptr;
    // The tip box (made by CreateTipBox), its frame pieces (one set a manager, loaded from the
    // host's effect animations) and the plain object that lends the tip the manager's font.
    std::unique_ptr<VXTipBox> tipBox;
    std::unique_ptr<VXTipFramePieces> tipPieces;
    std::unique_ptr<VXUIObject> tipOwner;
    std::unique_ptr<VXUIPageScript> initEvent, shortcutEvent;
    std::vector<VXUITimerRecord> timers;
    VXUIObject* keyboard = nullptr;
    bool keyboardVisible = false;
    VXUIObject* keyboardTarget = nullptr;
    // The editor that last had the keys (by identifier, on this page) and the soft-keyboard
    // option as the last frame saw it: switching the option on brings the keyboard to that editor.
    uint32_t lastEditorId = 0;
    bool keyboardOptionSeen = false;
    VXString wordListPath;
    // The chat word filter (owned); null while no list could be read.
    WordFilter* wordFilter = nullptr;
    std::vector<VXUIObject*> penMoveControls;
    uint32_t watchedId = 0, watchedState = 0;
    int32_t shownWindows = 0;
    VXUIObject* savedFocus = nullptr;
    uint32_t markerTick = 0, markerDuration = 0;
    // While set, a grid item used from input does nothing.
    uint32_t blocking = 0;
    // Texts the page builder composes for diagnosis ("Conflict UI Control ID(%d)!").
    std::vector<VXString> diagnostics;

private:
    // Held by every call that reaches controls or the host. A callback may close the page, open
    // another or destroy a window while a walk still holds its controls: objects taken out then
    // are deleted only when the outermost call returns, and the tree walks stop once the
    // generation has moved.
    class CallScope {
    public:
        explicit CallScope(VXUIManager& ui) : ui_(ui) { ++ui_.callDepth_; }
        ~CallScope() {
            if (--ui_.callDepth_ == 0)
                ui_.FlushDeleted();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        VXUIManager& ui_;
    };

    struct BuiltEntry {
        VXUIObject* object;
        VXUIObject* parent; // the object it was built under (null for root, page level, floating)
    };

    // A child of parent by index; null when the identifier is 0, unresolved, or names the
    // parent itself or one of its ancestors (a page that loops).
    VXUIObject* ChildAt(VXUIObject* parent, uint32_t i) const;
    bool IsAncestorOrSelf(VXUIObject* candidate, VXUIObject* control) const;
    bool IsBuilt(VXUIObject* object) const;
    void TakeBuilt(VXUIObject* object, VXUIObject* parent);
    // Clears every pointer of the manager that names the object.
    void Forget(VXUIObject* object);
    void DeleteObject(VXUIObject* object);
    void FlushDeleted();
    void CollectFocusable(VXUIObject* control, std::vector<VXUIObject*>* out, uint32_t* count, int depth);
    void UnloadInvisible(VXUIObject* control, int depth);
    void TellShown(VXUIObject* control, bool parentShown, int depth, uint32_t generation);
    void PostTargetReport(int32_t value);
    void DetachKeyboard();
    void EnsureKeyboard();
    // The soft keyboard (made) types into the editor and shows under it.
    void AttachKeyboard(VXUIObject* editor);
    void KeyboardSwitchedOn();
    void KeyboardSwitchedOff();
    VXUIObject* CreateBuiltControl(TItemBase* record, VXUIObject* parent, uint16_t mark);
    void CloseCommandBox(uint32_t id);
    // Shown, enabled, and every parent shown.
    bool IsShownOnPage(VXUIObject* control);
    void ShowPopupMenu(uint32_t menuId, uint32_t anchorId);
    // A press while a menu is open belongs to the menu: chosen on it, or only closing it elsewhere.
    bool RouteToMenus(VXUserEvent* input);
    void PageCommand(VXMsgParamList* params, uint32_t command);
    void CloseWindowCommand(VXUIObject* control, int depth, uint32_t generation);
    // The highlighted control's focus frame, when it lies in the layer (the page root or a
    // floating window) and is shown.
    void DrawFocusFrameIn(VXUIObject* layer);
    void DrawDrag();
    void DrawTip();
    int RouteInput(VXUserEvent* input);
    // What the pointer may do to the keys while a control asks for the focus; see SetFocus.
    bool PointerLeavesKeys(VXUIObject* control) const;
    // Where the keys go back to once a question that opens now is answered.
    VXUIObject* KeysToGoBackTo() const;

    std::vector<BuiltEntry> built_;
    // The pointer event being routed (its code), 0 while none is: a control that asks for the
    // focus under the pointer asks for less than one that a key or a script moves to.
    uint32_t pointerRouted_ = 0;
    // Where TAB stands when it framed a button while the keys stayed elsewhere (tabKeys_ had
    // them then); TAB goes on from there, else from the keys' control, never from a frame the
    // pointer left.
    VXUIObject* tabFramed_ = nullptr;
    VXUIObject* tabKeys_ = nullptr;
    // A press that took the keys from where the person types (a button that opens a question):
    // the control it took them from, and the one that holds them since.
    VXUIObject* keysBeforePress_ = nullptr;
    VXUIObject* keysTakenBy_ = nullptr;
    // The control whose hint the tip shows, and whether the pointer has left it: the tip goes
    // once its hold is over.
    VXUIObject* hintOwner_ = nullptr;
    bool hintLeft_ = false;
    int routeDepth_ = 0;
    // A press that closed a menu: its release goes nowhere either.
    bool menuPressSpent_ = false;
    // Where the held pointer went down; each release carries it to the controls.
    bool pressHeld_ = false;
    int32_t pressX_ = 0, pressY_ = 0;
    int callDepth_ = 0;
    // Taken out of the page during a call, deleted when the outermost call returns.
    std::vector<VXUIObject*> deleted_;
    // Moves whenever an object leaves the page.
    uint32_t generation_ = 0;
    // Moves whenever a page opens or closes.
    uint32_t pageSerial_ = 0;
};
