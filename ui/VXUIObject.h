// The base of every user-interface object (the page root, every control, the message box) and
// the map from control identifiers to objects. Controls never point at each other: a parent
// keeps its children's identifiers and every lookup goes through the object map.
#pragma once

#include "core/VXObject.h"
#include "core/VXPointerArray.h"
#include "core/VXScriptDataRef.h"
#include "core/VXString.h"
#include "core/VXTypes.h"
#include "resources/VXIdHashMap.h"
#include "ui/VXUIPageScript.h"

#include <cstdint>
#include <memory>

class VXFontManager;
class VXSurfaceHolder;
class VXUIAnimResourceManager;
class VXUIManager;
class VXUIObjectMananger;
class VXUserEvent;

// Class identifiers of the user-interface family.
inline constexpr uint32_t VX_CLASS_UI_OBJECT = 0x30000000;
inline constexpr uint32_t VX_CLASS_UI_ANIMATION = 0x30000001;  // also the soft keyboard
inline constexpr uint32_t VX_CLASS_UI_LABEL = 0x30000002;
inline constexpr uint32_t VX_CLASS_UI_EDITOR = 0x30000003;
inline constexpr uint32_t VX_CLASS_UI_BUTTON = 0x30000004;
inline constexpr uint32_t VX_CLASS_UI_CHECKBOX = 0x30000005;
inline constexpr uint32_t VX_CLASS_UI_MARQUEE = 0x30000006;
inline constexpr uint32_t VX_CLASS_UI_HIDE_OBJECT = 0x30000007;
inline constexpr uint32_t VX_CLASS_UI_GRID_ITEM = 0x30000008;
inline constexpr uint32_t VX_CLASS_UI_CHAT_BULLETIN = 0x30000009;
inline constexpr uint32_t VX_CLASS_UI_PROGRESS = 0x3000000A;
inline constexpr uint32_t VX_CLASS_UI_LIST = 0x3000000B;
inline constexpr uint32_t VX_CLASS_UI_SMALL_MAP = 0x3000000D;
inline constexpr uint32_t VX_CLASS_UI_RADIO = 0x3000000E;
inline constexpr uint32_t VX_CLASS_UI_ZONE_MAP = 0x3000000F;
inline constexpr uint32_t VX_CLASS_UI_TRIGGER = 0x30000010;
inline constexpr uint32_t VX_CLASS_UI_QUEST_FORM = 0x30000011;
inline constexpr uint32_t VX_CLASS_UI_SYSTEM_BULLETIN = 0x30000013;
inline constexpr uint32_t VX_CLASS_UI_CHAT_EDITOR = 0x30000014;
inline constexpr uint32_t VX_CLASS_UI_MESSAGE_BOX = 0x30000080;

// Flag bits of a UI object.
inline constexpr uint16_t VX_UI_ENABLED = 0x01;       // takes input, runs the user callback
inline constexpr uint16_t VX_UI_VISIBLE = 0x02;
inline constexpr uint16_t VX_UI_DEFAULT_FOCUS = 0x04; // focus when the page opens
inline constexpr uint16_t VX_UI_CATCH_POINTER = 0x08; // plain animations swallow pointer events
inline constexpr uint16_t VX_UI_FOCUS_ON_SHOW = 0x10; // focus when its floating window shows
inline constexpr uint16_t VX_UI_FLOATING = 0x20;
inline constexpr uint16_t VX_UI_MODAL = 0x40;

// Docking values of dockX and dockY.
inline constexpr uint8_t VX_UI_DOCK_NONE = 0, VX_UI_DOCK_CENTRE = 1, VX_UI_DOCK_NEAR = 2, VX_UI_DOCK_FAR = 3;

// Colour of the focus outline (0x00BBGGRR).
inline constexpr uint32_t VX_UI_FOCUS_COLOUR = 0x80C0;
// Fewest milliseconds between two pen-moving events (or hints) of one control.
inline constexpr uint32_t VX_UI_MOVE_EVENT_PAUSE = 1001;
// Children kept inline before a heap table is needed.
inline constexpr uint32_t VX_UI_INLINE_CHILDREN = 16;

// A control rectangle: inclusive corners (right and bottom are the last pixels inside).
struct VXUIRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
    bool operator==(const VXUIRect&) const = default;
};

// Non-zero when the point lies strictly inside the rectangle (borders excluded).
int VXRectContains(const VXUIRect& rect, int32_t x, int32_t y);

// One data binding of a control: which value a slot shows (Part of the page's "DataBind").
struct VXUIBindItem {
    uint32_t index = 0;
    uint32_t kindWord = 0;
    uint32_t dataWord = 0;
    std::unique_ptr<VXScriptDataRef> ref;
};

class VXUIObject;
using VXUIUserCallback = int (*)(VXUserEvent* event, VXUIObject* object);

// Compiled event records a control may carry, by slot.
enum VXUIEventSlot : uint32_t {
    VX_UI_EVENT_CLICK,
    VX_UI_EVENT_ENTER,
    VX_UI_EVENT_CHANGED,
    VX_UI_EVENT_SHIFT_CLICK,
    VX_UI_EVENT_PEN_MOVING,  // hover
    VX_UI_EVENT_MOVING_ITEM, // the further item event: drop
    VX_UI_EVENT_TRIGGER,
    VX_UI_EVENT_HIT,         // hint event
    VX_UI_EVENT_KEY_LEFT,
    VX_UI_EVENT_KEY_RIGHT,
    VX_UI_EVENT_KEY_UP,
    VX_UI_EVENT_KEY_DOWN,
    VX_UI_EVENT_COUNT
};

// Has no virtual operations of its own; kept so the family reads as the program's.
class VXWindow : public VXObject {};

class VXUIObject : public VXWindow {
public:
    VXUIObject();
    ~VXUIObject() override;

    // VXObject: allocates the child table (heap when childCapacity was set above 16 first).
    VXResult Init() override;
    uint32_t GetClassId() const override { return VX_CLASS_UI_OBJECT; }

    virtual VXResult SetRect(const VXUIRect& rect);
    virtual VXResult SetTextColor(uint32_t colour);
    virtual VXResult SetActive(bool on);
    virtual int HasFocus() const { return highlighted != 0; }
    virtual VXResult SetFocus(bool on);
    virtual VXResult Draw() { return VX_OK; }
    virtual VXResult Show() { return VX_OK; }
    virtual VXResult Unload() { return VX_OK; }
    virtual int HitTest(int32_t x, int32_t y);
    virtual VXResult OnPageEvent(uint32_t event) { return VX_OK; }
    virtual VXResult CenterOnSurface();
    virtual const VXChar* GetText() { return nullptr; }
    virtual VXResult SetText(const VXChar* text) { return VX_OK; }
    virtual VXResult OnValueChanged() { return VX_OK; }
    virtual VXResult DrawFocusFrame();
    // The user callback's answer when one is set and the object is enabled, else 0.
    virtual int HandleMessage(VXUserEvent* event);
    virtual int UpdateGroup() { return 0; }

    // The rectangle on the surface: parents' left and top added while relativeToParent is set.
    void GetScreenRect(VXUIRect* rect) const;
    VXUIRect GetRect() const { return {left, top, right, bottom}; }

    uint32_t GetChildCount() const { return childIds.GetCount(); }
    // 0 when i is at or past the count.
    uint32_t GetChildId(uint32_t i) const;
    VXResult AddChild(VXUIObject* child);
    VXResult AddChildId(uint32_t childId);

    // Bindings. SetItemCapacity makes a zeroed table of n records (the old one freed).
    VXResult SetItemCapacity(uint16_t n);
    VXResult AddItem(uint32_t index, uint32_t kindWord, uint32_t dataWord, uint32_t extra);
    uint32_t GetItemData(uint32_t i) const;
    const VXUIBindItem* GetItem(uint32_t i) const { return items && i < itemCapacity ? &items[i] : nullptr; }
    // Reading and writing bound values goes through the UI host's data access; a binding that
    // does not resolve leaves the value as given.
    void GetBoundInteger(uint32_t i, int32_t* value);
    void GetBoundString(uint32_t i, const VXChar** text);
    void SetBoundInteger(uint32_t i, int32_t value);

    // Posts the on-changed record through the manager.
    void RunChangedEvent();
    // Whether a pointer up completes a click here: the release and its press both hit the object.
    bool IsClickRelease(const VXUserEvent* event);
    // The default pointer handling of controls (click, enter, shift-click; pen-moving and hint
    // with their rate limit); without a manager nothing is posted.
    virtual int HandlePenClick(VXUserEvent* event);
    virtual int HandlePenMove(VXUserEvent* event);

    // Event records (owned). Setting one frees the record held before.
    VXUIPageScript* GetEvent(VXUIEventSlot slot) const { return slot < VX_UI_EVENT_COUNT ? events[slot].get() : nullptr; }
    void SetEvent(VXUIEventSlot slot, VXUIPageScript* record);

    // Fields, in the order the system keeps them.
    uint32_t id = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    VXSurfaceHolder* surface = nullptr;
    uint32_t textColour = 0;
    uint16_t relativeToParent = 0;
    uint16_t flags = VX_UI_ENABLED | VX_UI_VISIBLE;
    uint8_t dockX = 0, dockY = 0;
    uint8_t active = 0;
    uint8_t highlighted = 0;
    // Drawn alpha is 255 minus this.
    uint16_t opacity = 0;
    uint16_t fontIndex = 0;
    VXUIManager* manager = nullptr;
    VXUIObjectMananger* objectMap = nullptr;
    VXUIAnimResourceManager* imageCache = nullptr;
    // Font manager for the object's texts; the UI manager's when not set.
    VXFontManager* fontManager = nullptr;
    std::unique_ptr<VXUIBindItem[]> items;
    uint16_t itemCapacity = 0;
    uint32_t lastMoveEventTick = 0;
    uint32_t lastHintTick = 0;
    uint32_t parentId = 0;
    // Child identifiers in page order; set childCapacity before Init when a page declares more
    // than 16.
    VXPointerArray childIds;
    uint32_t childCapacity = VX_UI_INLINE_CHILDREN;
    VXUIUserCallback userCallback = nullptr;
    uint32_t autoResize = 1;
    uint16_t centred = 0;
    // Seconds a floating window stays shown (0 for ever) and when it was last shown.
    uint16_t showDuration = 0;
    uint32_t shownTick = 0;
    uint8_t tipShown = 0;
    // Embedded hint text: at most 5 characters, terminated.
    VXChar inlineText[6] = {};
    std::unique_ptr<VXUIPageScript> events[VX_UI_EVENT_COUNT];
    VXString hintText;
    uint32_t hintStringId = 0;
    // Copied from the page by the builder (direction key numbers); not read here.
    uint32_t recordWords[4] = {};

private:
    bool childTableReady_ = false;
};

// The map from control identifiers to UI objects, over the program's identifier hash map. It
// does not own the objects: the UI manager deletes them.
class VXUIObjectMananger : public VXObject {
public:
    VXUIObjectMananger() = default;
    ~VXUIObjectMananger() override = default;

    VXResult Init() override;
    // Id 0 draws a new identifier and writes it into the object. Duplicates are not refused; the
    // first one registered is the one found.
    VXResult Insert(VXUIObject* object, uint32_t id);
    // 0 and the object, or VX_E_NOT_FOUND and null.
    VXResult Find(uint32_t id, VXUIObject** object) const;
    // Removes the first entry with the id; always 0. The object is not deleted.
    VXResult Remove(uint32_t id);
    // Removes this object's own entry (not another object that carries the same id).
    VXResult RemoveObject(VXUIObject* object);
    // Empties every bucket; the objects are not deleted.
    void Clear();
    // A random identifier that is not 0 and not registered.
    uint32_t NewId() const;

    uint32_t GetCount() const { return map_.GetCount(); }
    VXIdHashMap& GetMap() { return map_; }
    const VXIdHashMap& GetMap() const { return map_; }

private:
    VXIdHashMap map_;
};
