// Page records: what a page file says, before any control exists. The text parser and the binary
// page reader fill them, the control builder reads them, and the UI manager frees them once the
// page is built. Texts belong to the record that holds them; an empty text stands for an absent
// one (the binary form stores both as length 0).
//
// A page read from a file keeps its records and their texts in one arena of the page (a few large
// blocks instead of an allocation a record and a text), freed with the page. Records made one at a
// time (VXUIRecordFactory without an arena, new, on the stack) own their texts as before.
#pragma once

#include "core/VXByteReader.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"
#include "ui/VXUIObject.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Control type codes.
enum : uint32_t {
    VX_UI_TYPE_EDITOR = 1,
    VX_UI_TYPE_IMAGE_PROGRESS = 2,
    VX_UI_TYPE_LABEL = 3,
    VX_UI_TYPE_MARQUEE = 4,
    VX_UI_TYPE_CHECKBOX = 5,
    VX_UI_TYPE_ANIBUTTON = 6,
    VX_UI_TYPE_ANILIST = 7,
    VX_UI_TYPE_GRIDITEM = 8,
    VX_UI_TYPE_RADIOBOX = 9,
    VX_UI_TYPE_ANIMATION = 10,
    VX_UI_TYPE_SMALLMAP = 11,
    VX_UI_TYPE_HIDEOBJECT = 12,
    VX_UI_TYPE_CHATBULLETIN = 13,
    VX_UI_TYPE_ZONEMAP = 14,
    VX_UI_TYPE_TRIGGERBTN = 15,
    VX_UI_TYPE_QUESTFORM = 16,
    VX_UI_TYPE_SYSTEMBULLETIN = 17,
    VX_UI_TYPE_CHATEDITOR = 18,
    VX_UI_TYPE_LAST = 18,
};

// Limits every page form keeps to.
inline constexpr uint32_t VX_UI_MAX_DEPTH = 64;          // nesting of control records
inline constexpr uint32_t VX_UI_MAX_COLUMNS = 64;        // columns of a list
inline constexpr uint32_t VX_UI_PAGE_NAME_UNITS = 64;    // 63 characters and the terminator
inline constexpr uint32_t VX_UI_EMBED_HINT_UNITS = 6;    // 5 characters and the terminator
inline constexpr uint32_t VX_UI_MAX_BIND_SLOTS = 5;

// Memory of one page's records and texts: handed out from blocks that all go when the arena goes.
class VXUIPageArena {
public:
    VXUIPageArena() = default;
    VXUIPageArena(const VXUIPageArena&) = delete;
    VXUIPageArena& operator=(const VXUIPageArena&) = delete;

    // Null when memory runs out; align is a power of two.
    void* Allocate(size_t bytes, size_t align);
    // A counted copy of the text (its 32-bit length in the four bytes before the characters, as
    // VXUIRecordText keeps texts), terminated; null when memory runs out.
    VXChar* CopyText(std::u16string_view text);
    // The same from little-endian UTF-16 bytes (count units at bytes).
    VXChar* CopyTextLE(const uint8_t* bytes, size_t count);
    // Keeps a page file's bytes for the arena's life, so texts can be read where they stand.
    void Adopt(std::unique_ptr<uint8_t[]> bytes, size_t size);
    // True when [at, at + size) lies inside the adopted bytes.
    bool Holds(const uint8_t* at, size_t size) const {
        return adopted_ && at >= adopted_ && size <= adoptedSize_ && size_t(at - adopted_) <= adoptedSize_ - size;
    }

private:
    const uint8_t* adopted_ = nullptr;
    size_t adoptedSize_ = 0;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    uint8_t* at_ = nullptr;
    size_t left_ = 0;
    size_t nextBlock_ = 16 * 1024;
};

// A record's text: either its own copy or a copy in its page's arena (or the page file's own
// bytes, which the arena keeps). Reads like a string view; assigning from outside always makes the
// record's own copy, so a record never points at the caller's text. One word a text: the
// characters, terminated, with the 32-bit length in the four bytes before them (as a binary page
// stores a text, so a text can be read where it stands); bit 0 marks the text's own copy.
class VXUIRecordText {
public:
    VXUIRecordText() = default;
    explicit VXUIRecordText(std::u16string_view text) { Assign(text); }
    VXUIRecordText(const VXUIRecordText& other) { Assign(other.View()); }
    VXUIRecordText(VXUIRecordText&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    VXUIRecordText& operator=(const VXUIRecordText& other) {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    VXUIRecordText& operator=(VXUIRecordText&& other) noexcept {
        if (this != &other) {
            Release();
            bits_ = other.bits_;
            other.bits_ = 0;
        }
        return *this;
    }
    VXUIRecordText& operator=(std::u16string_view text) {
        Assign(text);
        return *this;
    }
    VXUIRecordText& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
    VXUIRecordText& operator=(const VXChar* text) {
        return *this = text ? std::u16string_view(text) : std::u16string_view();
    }
    ~VXUIRecordText() { Release(); }

    // Keeps the text in the arena, which must outlive this text (the page's own arena).
    void AssignIn(VXUIPageArena& arena, std::u16string_view text);
    // The same from little-endian UTF-16 bytes; false when memory runs out.
    bool AssignInLE(VXUIPageArena& arena, const uint8_t* bytes, size_t count);
    // Points at counted text that lives as long as this one (bytes the page's arena adopted): the
    // length (not 0) in the four bytes before data, terminated at data[length].
    void Borrow(const VXChar* data) {
        Release();
        bits_ = reinterpret_cast<uintptr_t>(data);
    }

    const VXChar* c_str() const { return bits_ ? Chars() : u""; }
    const VXChar* data() const { return c_str(); }
    size_t size() const {
        if (!bits_)
            return 0;
        uint32_t n;
        std::memcpy(&n, reinterpret_cast<const uint8_t*>(Chars()) - sizeof n, sizeof n);
        return n;
    }
    size_t length() const { return size(); }
    bool empty() const { return bits_ == 0; }
    std::u16string_view View() const { return std::u16string_view(c_str(), size()); }
    operator std::u16string_view() const { return View(); }
    std::u16string str() const { return std::u16string(View()); }

    friend bool operator==(const VXUIRecordText& a, const VXUIRecordText& b) { return a.View() == b.View(); }
    friend bool operator==(const VXUIRecordText& a, std::u16string_view b) { return a.View() == b; }
    friend bool operator==(const VXUIRecordText& a, const VXChar* b) {
        return a.View() == (b ? std::u16string_view(b) : std::u16string_view());
    }
    friend bool operator==(const VXUIRecordText& a, const std::u16string& b) { return a.View() == b; }

private:
    void Assign(std::u16string_view text);
    const VXChar* Chars() const { return reinterpret_cast<const VXChar*>(bits_ & ~uintptr_t(1)); }
    void Release() {
        if (bits_ & 1)
            delete[] (reinterpret_cast<const uint32_t*>(Chars()) - 1);
        bits_ = 0;
    }

    uintptr_t bits_ = 0; // empty texts hold no characters at all
};

// One data-bind slot: kind word, data word, extra word.
struct VXUIBindSlot {
    uint32_t kindWord = 0;
    uint32_t dataWord = 0;
    uint32_t extraWord = 0;
    bool operator==(const VXUIBindSlot&) const = default;
};

// One list column.
struct VXUIColumnInfo {
    uint16_t kind = 0; // 0 text, 1 animation, 2 integer
    uint16_t width = 0;
    uint16_t font = 0;
    uint16_t columnNumber = 0;
    uint32_t countReference = 0;
    uint32_t referenceNumber = 0;
    std::u16string referenceText;
    bool operator==(const VXUIColumnInfo&) const = default;
};

// The number of bind slots of a control type.
uint16_t VXUIBindSlotCount(uint32_t type);

class TItemBase {
public:
    TItemBase(uint32_t type, uint16_t slots);
    virtual ~TItemBase() = default;
    TItemBase(const TItemBase&) = delete;
    TItemBase& operator=(const TItemBase&) = delete;

    VXUIBindSlot* BindSlot(uint32_t i) { return i < bindSlotCount ? &bindSlots[i] : nullptr; }
    const VXUIBindSlot* BindSlot(uint32_t i) const { return i < bindSlotCount ? &bindSlots[i] : nullptr; }

    uint32_t type;
    uint32_t id = 0;
    VXUIRect rect;
    uint32_t TxtColor = 0;
    uint32_t autoCloseTime = 0;
    uint16_t TxtFont = 0;
    uint16_t layout = 0;
    uint16_t Attr = 0;
    uint16_t Opacity = 0;
    uint16_t AutoResize = 0;
    uint16_t bindSlotCount;
    uint8_t XDocking = 0;
    uint8_t YDocking = 0;
    VXUIRecordText EventOnClick, EventOnEnter, EventOnChanged, EventOnUsingItem, EventOnPenMoving,
        EventOnMovingItem, EventOnHotLink, EventOnTrigger, EventOnShiftClick;
    VXUIRecordText HitTitle;
    VXUIRecordText OnHitEvent;
    uint32_t HitFromStringTable = 0;
    uint32_t EKeyLeft = 0, EKeyRight = 0, EKeyUp = 0, EKeyDown = 0;
    VXUIRecordText EKeyLeftScript, EKeyRightScript, EKeyUpScript, EKeyDownScript;
    VXChar EmbedHitText[VX_UI_EMBED_HINT_UNITS] = {};
    VXUIBindSlot bindSlots[VX_UI_MAX_BIND_SLOTS];

    TItemBase* parent = nullptr;    // not owned
    TItemBase* firstChild = nullptr; // owned, freed by VXUIFreeRecordTree
    TItemBase* next = nullptr;       // owned, freed by VXUIFreeRecordTree
    // Made in its page's arena: freeing runs its destructor and leaves the memory to the arena.
    bool inArena = false;
};

class TUIAnimation : public TItemBase {
public:
    TUIAnimation() : TUIAnimation(VX_UI_TYPE_ANIMATION) {}
    uint32_t maskAnimation = 0;
    uint32_t bgAnimation = 0;
    uint32_t MousebgAnim = 0;

protected:
    explicit TUIAnimation(uint32_t type) : TItemBase(type, VXUIBindSlotCount(type)) {}
};

class TUIHideObject : public TItemBase {
public:
    TUIHideObject() : TItemBase(VX_UI_TYPE_HIDEOBJECT, 0) {}
    VXUIRecordText Title;
};

class TUIAniButton : public TUIAnimation {
public:
    TUIAniButton() : TUIAnimation(VX_UI_TYPE_ANIBUTTON) {}
    uint32_t ftAnimation = 0;
    VXUIRecordText Title;
    uint32_t Alignment = 0;
};

class TUIAniList : public TUIAnimation {
public:
    TUIAniList() : TUIAnimation(VX_UI_TYPE_ANILIST) {}
    uint32_t SelectMask = 0;
    uint16_t SelectMaskOffset = 0;
    uint16_t SelectMaskUpDown = 0;
    uint32_t pageUpAnimation = 0;
    uint32_t pageDownAnimation = 0;
    uint32_t pageUpULAnimation = 0;
    uint32_t pageDownHLAnimation = 0;
    uint16_t pageAnimationHeight = 0;
    uint16_t pageAnimationWidth = 0;
    uint16_t AniItemHeight = 0;
    uint8_t AniItemTextAlign = 0;
    uint8_t pageCtrlLayout = 0;
    // ColumnCount entries are in use; the text form keeps 64 prepared entries.
    std::vector<VXUIColumnInfo> Columns;
    uint16_t ColumnCount = 0;
    uint8_t ShowColumn = 0;
    uint8_t NoAutoTrigger = 0;
    uint32_t DynamicDataSource = 0;
    uint32_t CommonColor = 0x8080FF;
    uint32_t SelectColor = 0xC0FFC0;
    uint8_t SortColumn = 0;
    uint8_t SortDescending = 0;
    uint16_t SortKey = 0;
};

class TUICheckBox : public TUIAnimation {
public:
    TUICheckBox() : TUIAnimation(VX_UI_TYPE_CHECKBOX) {}
    uint32_t CheckedAnimation = 0;
    uint32_t UncheckAnimation = 0;
    VXUIRecordText Title;
};

class TUIRadioBox : public TUIAnimation {
public:
    TUIRadioBox() : TUIAnimation(VX_UI_TYPE_RADIOBOX) {}
    uint32_t CheckedAnimation = 0;
    uint32_t UncheckAnimation = 0;
    VXUIRecordText Title;
    uint32_t GroupID = 0;
    uint32_t ShowText = 0;
};

class TUIEditor : public TUIAnimation {
public:
    TUIEditor() : TUIAnimation(VX_UI_TYPE_EDITOR) {}
    VXUIRecordText Title;
    uint8_t Numericonly = 0;
    uint8_t Readonly = 0;
    uint8_t Password = 0;
    uint8_t Alignment = 0;
    uint8_t AutoShift = 0;
    uint8_t MultiLine = 0;
    uint16_t AutoClearTime = 0;
    uint16_t MaxLengthPerLine = 80;
    uint32_t MaxSize = 0;
};

class TUIChatBulletin : public TUIAnimation {
public:
    TUIChatBulletin() : TUIAnimation(VX_UI_TYPE_CHATBULLETIN) {}
    uint16_t AutoClearTime = 0;
    uint16_t AutoShift = 0;
    VXUIRecordText Title;
};

class TUISystemBulletin : public TUIAnimation {
public:
    TUISystemBulletin() : TUIAnimation(VX_UI_TYPE_SYSTEMBULLETIN) {}
    uint16_t AutoClearTime = 0;
    uint16_t AutoShift = 0;
};

class TUIQuestForm : public TUIAnimation {
public:
    TUIQuestForm() : TUIAnimation(VX_UI_TYPE_QUESTFORM) {}
    uint16_t QuestFormValue1 = 20;
    uint16_t QuestFormValue2 = 20;
};

class TUIChatEditor : public TUIAnimation {
public:
    TUIChatEditor() : TUIAnimation(VX_UI_TYPE_CHATEDITOR) {}
    uint16_t Reserved1 = 0;
    uint16_t Reserved2 = 0;
};

class TUIGridItem : public TUIAnimation {
public:
    TUIGridItem() : TUIAnimation(VX_UI_TYPE_GRIDITEM) {}
    uint32_t GridReserved1 = 0;
    uint32_t GridAnimation = 0;
    uint32_t SelectedAnimation = 0;
    uint32_t GridReserved2 = 0;
    uint32_t AttatchedItem = 0;
    uint16_t GridItemMode = 0;
    uint16_t DisableDrag = 0;
    uint16_t GridBindType = 1;
    uint16_t GridBindIndex = 0;
};

class TUIAnimationProgress : public TUIAnimation {
public:
    TUIAnimationProgress() : TUIAnimation(VX_UI_TYPE_IMAGE_PROGRESS) {}
    uint32_t ftAnimation = 0;
    uint32_t MaxValue = 1000;
    VXUIRect ProgressRect;
    uint32_t Direction = 0;
};

class TUISmallMap : public TUIAnimation {
public:
    TUISmallMap() : TUIAnimation(VX_UI_TYPE_SMALLMAP) {}
    uint32_t PositionOffsetX = 0;
    uint32_t PositionOffsetY = 0;
    uint32_t ZoneWidth = 0;
    uint32_t ZoneHeight = 0;
    uint32_t ZoneCode = 0;
};

class TUILabel : public TUIAnimation {
public:
    TUILabel() : TUIAnimation(VX_UI_TYPE_LABEL) {}
    VXUIRecordText Title;
    uint16_t DataBindType = 0;
    uint16_t Alignment = 0;
    uint32_t DataBindParam = 0;
};

class TUIMarQuee : public TUIAnimation {
public:
    TUIMarQuee() : TUIAnimation(VX_UI_TYPE_MARQUEE) {}
    VXUIRecordText Title;
    uint16_t rollType = 0;
    uint16_t rollRate = 32;
};

class TUIZoneMap : public TUIAnimation {
public:
    TUIZoneMap() : TUIAnimation(VX_UI_TYPE_ZONEMAP) {}
    uint32_t ftAnimation = 0;
    uint32_t DynamicDataSource = 0;
};

class TUITriggerBtn : public TUIAnimation {
public:
    TUITriggerBtn() : TUIAnimation(VX_UI_TYPE_TRIGGERBTN) {}
    uint16_t Alignment = 0;
    uint16_t NeedRepeat = 0;
    uint32_t TriggerType = 0;
    uint32_t TriggerTime = 0;
    VXUIRecordText Title;
};

// The fields of a record class's own part (after the common part), one table a type, in the
// order the record keeps them. The binary block stores a class part as: its numbers in this
// order (the fields marked unstored left out), then the class's bind slots, then its texts, then
// a list's columns. The record dump walks the same table.
enum class VXUIFieldKind : uint8_t {
    U8,
    U16,
    U32,
    Rect,        // four i32: left, top, right, bottom
    Text,        // VXUIRecordText
    ColumnCount, // u16: a list's column count (what is stored is the columns that exist)
    Columns,     // a list's column table, stored after everything else
};

struct VXUIRecordField {
    const char* name;
    VXUIFieldKind kind;
    bool stored; // false: the binary form leaves it out (it reads back 0)
    void* (*at)(TItemBase&);

    template <class T> T& Of(TItemBase& r) const { return *static_cast<T*>(at(r)); }
    template <class T> const T& Of(const TItemBase& r) const { return *static_cast<const T*>(at(const_cast<TItemBase&>(r))); }
    // A number field (U8, U16, U32, ColumnCount) widened.
    uint32_t Number(const TItemBase& r) const;
};

// The table of a type's own part (empty for a code outside 1..18).
std::span<const VXUIRecordField> VXUIRecordFields(uint32_t type);

struct VXUIPageMenuItem {
    uint16_t separator = 0;
    uint16_t enabled = 1;
    uint32_t itemId = 0;
    std::u16string title;
    std::u16string event;
};

struct VXUIPageMenu {
    uint32_t menuId = 0;
    std::vector<VXUIPageMenuItem> items;
    uint32_t GetItemCount() const { return static_cast<uint32_t>(items.size()); }
};

struct VXUIPageRecord {
    uint32_t id = 0;
    uint32_t resolution = 0;
    uint32_t PageLayout = 0;
    uint32_t PageMusic = 0;
    uint32_t PageVolume = 0;
    uint32_t PageMusicLoop = 0;
    std::u16string PageInitScript;
    std::u16string PageShortCutScript;
    VXChar name[VX_UI_PAGE_NAME_UNITS] = {};
    TItemBase* controls = nullptr; // owned
    std::vector<VXUIPageMenu> menus;
    VXUIPageRecord* next = nullptr; // owned chain
    // Memory of the records read with the page (shared by the pages of one file).
    std::shared_ptr<VXUIPageArena> arena;

    uint32_t GetMenuCount() const { return static_cast<uint32_t>(menus.size()); }
};

// A new record of the class for codes 1..18 with its defaults; null for any other code. With an
// arena the record lives there and goes with it (VXUIFreeRecordTree only ends its life).
TItemBase* VXUIRecordFactory(uint32_t type, VXUIPageArena* arena = nullptr);
// "Editor", "ImageProgress" ... or "Error Type".
const char* VXUIControlTypeName(uint32_t type);

// Frees a record, its subtree and all its next siblings (without recursion).
void VXUIFreeRecordTree(TItemBase* record);
// Frees every menu's items and texts, separators' included.
void VXUIFreeMenuData(VXUIPageRecord* page);
// Frees every page of the chain with its control tree, scripts and menus.
void VXUIFreePageRecords(VXUIPageRecord* page);

// Binary form. Writing refuses (VX_E_BAD_ARG) a tree deeper than 64 levels or a record whose
// texts do not fit its form; nothing is written to out then.
VXResult VXUIWritePageRecord(const VXUIPageRecord& page, VXByteWriter& out);
// Reads one page; null when the data is damaged anywhere (nothing half-read is returned).
VXUIPageRecord* VXUIReadPageRecord(VXByteReader& in);
// Reads the rest of an open stream as a binary page (the container's page reader).
VXUIPageRecord* VXUINewPageRecordFromFile(FILE* stream);
// Writes a whole ".s02" binary page file: container header (kind binary page) and the page.
VXResult VXUISaveBinaryPage(const VXUIPageRecord& page, const VXChar* path);
