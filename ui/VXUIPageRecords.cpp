#include "ui/VXUIPageRecords.h"

#include "core/EncTextFile.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

size_t InlineLength(const VXChar* text, size_t units) {
    size_t n = 0;
    while (n < units && text[n])
        ++n;
    return n;
}

void WriteString(VXByteWriter& out, std::u16string_view text) {
    out.U32(static_cast<uint32_t>(text.size()));
    if (!text.empty()) {
        out.Chars(text);
        out.U16(0);
    }
}

// A length of 0 or less is an absent text; a length past the data fails the reader.
void ReadString(VXByteReader& in, std::u16string& text) {
    int32_t n = in.I32();
    text.clear();
    if (n <= 0 || in.Failed())
        return;
    in.Chars(static_cast<size_t>(n), text);
    in.U16(); // the terminator
}

// Into an inline field of `units` units; longer texts fail the reader.
void ReadInlineString(VXByteReader& in, VXChar* field, size_t units) {
    int32_t n = in.I32();
    std::fill(field, field + units, VXChar(0));
    if (n <= 0 || in.Failed())
        return;
    if (size_t(n) >= units || !in.Need(size_t(n) * 2 + 2)) {
        in.Fail();
        return;
    }
    const uint8_t* p = in.Current();
    for (int32_t i = 0; i < n; ++i)
        field[i] = VXChar(VXLoadLE16(p + 2 * i));
    in.Skip(size_t(n) * 2 + 2); // the characters and the terminator
}

void SaveRect(VXByteWriter& out, const VXUIRect& r) {
    out.I32(r.left);
    out.I32(r.top);
    out.I32(r.right);
    out.I32(r.bottom);
}

void LoadRect(VXByteReader& in, VXUIRect& r) {
    r.left = in.I32();
    r.top = in.I32();
    r.right = in.I32();
    r.bottom = in.I32();
}

// The strings of a block in their stored order (EventOnTrigger before EventOnHotLink).
template <class Record> auto BlockStrings(Record& r) {
    return std::array<decltype(&r.EventOnClick), 15>{{
        &r.EventOnClick,   &r.EventOnEnter,     &r.EventOnChanged,  &r.EventOnUsingItem, &r.EventOnPenMoving,
        &r.EventOnMovingItem, &r.EventOnTrigger, &r.EventOnHotLink, &r.EventOnShiftClick, &r.HitTitle,
        &r.OnHitEvent,     &r.EKeyLeftScript,   &r.EKeyRightScript, &r.EKeyUpScript,     &r.EKeyDownScript}};
}

void SaveBlock(const TItemBase& r, VXByteWriter& out) {
    out.U32(r.type);
    out.U32(r.id);
    SaveRect(out, r.rect);
    out.U32(r.TxtColor);
    out.U16(r.TxtFont);
    out.U16(r.Attr);
    out.U16(r.Opacity);
    out.U16(r.AutoResize);
    out.U16(r.bindSlotCount);
    out.U8(r.XDocking);
    out.U8(r.YDocking);
    out.U16(r.layout);
    out.U32(r.EKeyLeft);
    out.U32(r.EKeyRight);
    out.U32(r.EKeyUp);
    out.U32(r.EKeyDown);
    out.U32(r.HitFromStringTable);
    for (const std::u16string* text : BlockStrings(r))
        WriteString(out, *text);
    WriteString(out, std::u16string_view(r.EmbedHitText, InlineLength(r.EmbedHitText, VX_UI_EMBED_HINT_UNITS)));
    out.U32(r.firstChild ? r.firstChild->type : 0);
    out.U32(r.next ? r.next->type : 0);
    r.SaveClass(out);
}

// Reads a block into a record made for its type; the child and sibling types come back through the
// out-values. False when anything does not fit.
bool LoadBlock(TItemBase& r, VXByteReader& in, uint32_t* childType, uint32_t* siblingType) {
    // In SaveBlock's order; a type or slot count other than the record's is a bad block.
    uint32_t type = in.U32();
    r.id = in.U32();
    LoadRect(in, r.rect);
    r.TxtColor = in.U32();
    r.TxtFont = in.U16();
    r.Attr = in.U16();
    r.Opacity = in.U16();
    r.AutoResize = in.U16();
    uint16_t slots = in.U16();
    if (in.Failed() || type != r.type || slots != r.bindSlotCount)
        return false;
    r.XDocking = in.U8();
    r.YDocking = in.U8();
    r.layout = in.U16();
    r.EKeyLeft = in.U32();
    r.EKeyRight = in.U32();
    r.EKeyUp = in.U32();
    r.EKeyDown = in.U32();
    r.HitFromStringTable = in.U32();
    for (std::u16string* text : BlockStrings(r))
        ReadString(in, *text);
    ReadInlineString(in, r.EmbedHitText, VX_UI_EMBED_HINT_UNITS);
    *childType = in.U32();
    *siblingType = in.U32();
    if (in.Failed())
        return false;
    return r.LoadClass(in) && in.Ok();
}

bool ValidType(uint32_t type) { return type >= 1 && type <= VX_UI_TYPE_LAST; }

} // namespace

uint16_t VXUIBindSlotCount(uint32_t type) {
    switch (type) {
    case VX_UI_TYPE_EDITOR:
    case VX_UI_TYPE_LABEL:
        return 1;
    case VX_UI_TYPE_CHECKBOX:
    case VX_UI_TYPE_RADIOBOX:
        return 2;
    case VX_UI_TYPE_IMAGE_PROGRESS:
    case VX_UI_TYPE_GRIDITEM:
    case VX_UI_TYPE_ZONEMAP:
        return 3;
    case VX_UI_TYPE_SMALLMAP:
        return 5;
    default:
        return 0;
    }
}

TItemBase::TItemBase(uint32_t recordType, uint16_t slots) : type(recordType), bindSlotCount(slots) {}

void TItemBase::SaveSlots(VXByteWriter& out) const {
    for (uint32_t i = 0; i < bindSlotCount; ++i) {
        out.U32(bindSlots[i].kindWord);
        out.U32(bindSlots[i].dataWord);
        out.U32(bindSlots[i].extraWord);
    }
}

void TItemBase::LoadSlots(VXByteReader& in) {
    for (uint32_t i = 0; i < bindSlotCount; ++i) {
        bindSlots[i].kindWord = in.U32();
        bindSlots[i].dataWord = in.U32();
        bindSlots[i].extraWord = in.U32();
    }
}

void TUIAnimation::SaveClass(VXByteWriter& out) const {
    out.U32(maskAnimation);
    out.U32(bgAnimation);
    out.U32(MousebgAnim);
}

bool TUIAnimation::LoadClass(VXByteReader& in) {
    maskAnimation = in.U32();
    bgAnimation = in.U32();
    MousebgAnim = in.U32();
    return in.Ok();
}

void TUIHideObject::SaveClass(VXByteWriter& out) const { WriteString(out, Title); }
bool TUIHideObject::LoadClass(VXByteReader& in) {
    ReadString(in, Title);
    return in.Ok();
}

void TUIAniButton::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(ftAnimation);
    out.U32(Alignment);
    WriteString(out, Title);
}
bool TUIAniButton::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    ftAnimation = in.U32();
    Alignment = in.U32();
    ReadString(in, Title);
    return in.Ok();
}

void TUIAniList::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    uint16_t count = static_cast<uint16_t>(std::min<size_t>(ColumnCount, Columns.size()));
    out.U32(SelectMask);
    out.U16(SelectMaskOffset);
    out.U16(SelectMaskUpDown);
    out.U32(pageUpAnimation);
    out.U32(pageDownAnimation);
    out.U32(pageUpULAnimation);
    out.U32(pageDownHLAnimation);
    out.U16(pageAnimationHeight);
    out.U16(pageAnimationWidth);
    out.U16(AniItemHeight);
    out.U8(AniItemTextAlign);
    out.U8(pageCtrlLayout);
    out.U16(count);
    out.U8(ShowColumn);
    out.U8(NoAutoTrigger);
    out.U32(DynamicDataSource);
    out.U32(CommonColor);
    out.U32(SelectColor);
    out.U8(SortColumn);
    out.U8(SortDescending);
    out.U16(SortKey);
    for (uint16_t i = 0; i < count; ++i) {
        const VXUIColumnInfo& c = Columns[i];
        out.U16(c.kind);
        out.U16(c.width);
        out.U16(c.font);
        out.U16(c.columnNumber);
        out.U32(c.countReference);
        out.U32(c.referenceNumber);
        out.U32(0); // the text's slot: meaningless here, the text follows
        WriteString(out, c.referenceText);
    }
}

bool TUIAniList::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    SelectMask = in.U32();
    SelectMaskOffset = in.U16();
    SelectMaskUpDown = in.U16();
    pageUpAnimation = in.U32();
    pageDownAnimation = in.U32();
    pageUpULAnimation = in.U32();
    pageDownHLAnimation = in.U32();
    pageAnimationHeight = in.U16();
    pageAnimationWidth = in.U16();
    AniItemHeight = in.U16();
    AniItemTextAlign = in.U8();
    pageCtrlLayout = in.U8();
    ColumnCount = in.U16();
    ShowColumn = in.U8();
    NoAutoTrigger = in.U8();
    DynamicDataSource = in.U32();
    CommonColor = in.U32();
    SelectColor = in.U32();
    SortColumn = in.U8();
    SortDescending = in.U8();
    SortKey = in.U16();
    // Each column takes at least 24 bytes: a count the data cannot hold is refused before
    // anything grows.
    if (in.Failed() || ColumnCount > VX_UI_MAX_COLUMNS || size_t(ColumnCount) * 24 > in.Left())
        return false;
    Columns.assign(ColumnCount, VXUIColumnInfo());
    for (VXUIColumnInfo& c : Columns) {
        c.kind = in.U16();
        c.width = in.U16();
        c.font = in.U16();
        c.columnNumber = in.U16();
        c.countReference = in.U32();
        c.referenceNumber = in.U32();
        in.U32();
        ReadString(in, c.referenceText);
    }
    return in.Ok();
}

void TUICheckBox::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(CheckedAnimation);
    out.U32(UncheckAnimation);
    SaveSlots(out);
    WriteString(out, Title);
}
bool TUICheckBox::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    CheckedAnimation = in.U32();
    UncheckAnimation = in.U32();
    LoadSlots(in);
    ReadString(in, Title);
    return in.Ok();
}

void TUIRadioBox::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(CheckedAnimation);
    out.U32(UncheckAnimation);
    out.U32(GroupID);
    out.U32(ShowText);
    SaveSlots(out);
    WriteString(out, Title);
}
bool TUIRadioBox::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    CheckedAnimation = in.U32();
    UncheckAnimation = in.U32();
    GroupID = in.U32();
    ShowText = in.U32();
    LoadSlots(in);
    ReadString(in, Title);
    return in.Ok();
}

void TUIEditor::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U8(Numericonly);
    out.U8(Readonly);
    out.U8(Password);
    out.U8(Alignment);
    out.U8(AutoShift);
    out.U8(MultiLine);
    out.U16(AutoClearTime);
    out.U16(MaxLengthPerLine);
    SaveSlots(out);
    WriteString(out, Title);
}
bool TUIEditor::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    Numericonly = in.U8();
    Readonly = in.U8();
    Password = in.U8();
    Alignment = in.U8();
    AutoShift = in.U8();
    MultiLine = in.U8();
    AutoClearTime = in.U16();
    MaxLengthPerLine = in.U16();
    LoadSlots(in);
    ReadString(in, Title);
    return in.Ok();
}

void TUIChatBulletin::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(AutoClearTime);
    out.U16(AutoShift);
    WriteString(out, Title);
}
bool TUIChatBulletin::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    AutoClearTime = in.U16();
    AutoShift = in.U16();
    ReadString(in, Title);
    return in.Ok();
}

void TUISystemBulletin::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(AutoClearTime);
    out.U16(AutoShift);
}
bool TUISystemBulletin::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    AutoClearTime = in.U16();
    AutoShift = in.U16();
    return in.Ok();
}

void TUIQuestForm::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(QuestFormValue1);
    out.U16(QuestFormValue2);
}
bool TUIQuestForm::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    QuestFormValue1 = in.U16();
    QuestFormValue2 = in.U16();
    return in.Ok();
}

void TUIChatEditor::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(Reserved1);
    out.U16(Reserved2);
}
bool TUIChatEditor::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    Reserved1 = in.U16();
    Reserved2 = in.U16();
    return in.Ok();
}

void TUIGridItem::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(GridReserved1);
    out.U32(GridAnimation);
    out.U32(SelectedAnimation);
    out.U32(GridReserved2);
    out.U32(AttatchedItem);
    out.U16(GridItemMode);
    out.U16(DisableDrag);
    out.U16(GridBindType);
    out.U16(GridBindIndex);
    SaveSlots(out);
}
bool TUIGridItem::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    GridReserved1 = in.U32();
    GridAnimation = in.U32();
    SelectedAnimation = in.U32();
    GridReserved2 = in.U32();
    AttatchedItem = in.U32();
    GridItemMode = in.U16();
    DisableDrag = in.U16();
    GridBindType = in.U16();
    GridBindIndex = in.U16();
    LoadSlots(in);
    return in.Ok();
}

void TUIAnimationProgress::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(ftAnimation);
    out.U32(MaxValue);
    SaveRect(out, ProgressRect);
    out.U32(Direction);
    SaveSlots(out);
}
bool TUIAnimationProgress::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    ftAnimation = in.U32();
    MaxValue = in.U32();
    LoadRect(in, ProgressRect);
    Direction = in.U32();
    LoadSlots(in);
    return in.Ok();
}

void TUISmallMap::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(PositionOffsetX);
    out.U32(PositionOffsetY);
    out.U32(ZoneWidth);
    out.U32(ZoneHeight);
    out.U32(ZoneCode);
    SaveSlots(out);
}
bool TUISmallMap::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    PositionOffsetX = in.U32();
    PositionOffsetY = in.U32();
    ZoneWidth = in.U32();
    ZoneHeight = in.U32();
    ZoneCode = in.U32();
    LoadSlots(in);
    return in.Ok();
}

void TUILabel::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(DataBindType);
    out.U16(Alignment);
    out.U32(DataBindParam);
    SaveSlots(out);
    WriteString(out, Title);
}
bool TUILabel::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    DataBindType = in.U16();
    Alignment = in.U16();
    DataBindParam = in.U32();
    LoadSlots(in);
    ReadString(in, Title);
    return in.Ok();
}

void TUIMarQuee::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(rollType);
    out.U16(rollRate);
    WriteString(out, Title);
}
bool TUIMarQuee::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    rollType = in.U16();
    rollRate = in.U16();
    ReadString(in, Title);
    return in.Ok();
}

void TUIZoneMap::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(ftAnimation);
    out.U32(DynamicDataSource);
    SaveSlots(out);
}
bool TUIZoneMap::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    ftAnimation = in.U32();
    DynamicDataSource = in.U32();
    LoadSlots(in);
    return in.Ok();
}

void TUITriggerBtn::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(Alignment);
    out.U16(NeedRepeat);
    out.U32(TriggerType);
    out.U32(TriggerTime);
    WriteString(out, Title);
}
bool TUITriggerBtn::LoadClass(VXByteReader& in) {
    TUIAnimation::LoadClass(in);
    Alignment = in.U16();
    NeedRepeat = in.U16();
    TriggerType = in.U32();
    TriggerTime = in.U32();
    ReadString(in, Title);
    return in.Ok();
}

TItemBase* VXUIRecordFactory(uint32_t type) {
    switch (type) {
    case VX_UI_TYPE_EDITOR: return new (std::nothrow) TUIEditor();
    case VX_UI_TYPE_IMAGE_PROGRESS: return new (std::nothrow) TUIAnimationProgress();
    case VX_UI_TYPE_LABEL: return new (std::nothrow) TUILabel();
    case VX_UI_TYPE_MARQUEE: return new (std::nothrow) TUIMarQuee();
    case VX_UI_TYPE_CHECKBOX: return new (std::nothrow) TUICheckBox();
    case VX_UI_TYPE_ANIBUTTON: return new (std::nothrow) TUIAniButton();
    case VX_UI_TYPE_ANILIST: return new (std::nothrow) TUIAniList();
    case VX_UI_TYPE_GRIDITEM: return new (std::nothrow) TUIGridItem();
    case VX_UI_TYPE_RADIOBOX: return new (std::nothrow) TUIRadioBox();
    case VX_UI_TYPE_ANIMATION: return new (std::nothrow) TUIAnimation();
    case VX_UI_TYPE_SMALLMAP: return new (std::nothrow) TUISmallMap();
    case VX_UI_TYPE_HIDEOBJECT: return new (std::nothrow) TUIHideObject();
    case VX_UI_TYPE_CHATBULLETIN: return new (std::nothrow) TUIChatBulletin();
    case VX_UI_TYPE_ZONEMAP: return new (std::nothrow) TUIZoneMap();
    case VX_UI_TYPE_TRIGGERBTN: return new (std::nothrow) TUITriggerBtn();
    case VX_UI_TYPE_QUESTFORM: return new (std::nothrow) TUIQuestForm();
    case VX_UI_TYPE_SYSTEMBULLETIN: return new (std::nothrow) TUISystemBulletin();
    case VX_UI_TYPE_CHATEDITOR: return new (std::nothrow) TUIChatEditor();
    default: return nullptr;
    }
}

const char* VXUIControlTypeName(uint32_t type) {
    static const char* const kNames[] = {
        "Editor",    "ImageProgress", "Label",        "Marquee", "CheckBox",   "AniButton",
        "AniList",   "GridItem",      "RadioBox",     "Animation", "SmallMap", "HideObject",
        "ChatBulletin", "ZoneMap",    "TriggerBtn",   "QuestForm", "SystemBulletin", "ChatEditor",
    };
    return ValidType(type) ? kNames[type - 1] : "Error Type";
}

void VXUIFreeRecordTree(TItemBase* record) {
    std::vector<TItemBase*> pending;
    if (record)
        pending.push_back(record);
    while (!pending.empty()) {
        TItemBase* r = pending.back();
        pending.pop_back();
        if (r->firstChild)
            pending.push_back(r->firstChild);
        if (r->next)
            pending.push_back(r->next);
        delete r;
    }
}

void VXUIFreeMenuData(VXUIPageRecord* page) {
    if (page)
        std::vector<VXUIPageMenu>().swap(page->menus);
}

void VXUIFreePageRecords(VXUIPageRecord* page) {
    while (page) {
        VXUIPageRecord* next = page->next;
        VXUIFreeRecordTree(page->controls);
        delete page;
        page = next;
    }
}

VXResult VXUIWritePageRecord(const VXUIPageRecord& page, VXByteWriter& out) {
    VXByteWriter body;
    body.U32(page.id);
    body.U32(page.resolution);
    body.U32(page.PageLayout);
    body.U32(page.PageMusic);
    body.U32(page.PageVolume);
    body.U32(page.PageMusicLoop);
    WriteString(body, page.PageInitScript);
    WriteString(body, page.PageShortCutScript);
    WriteString(body, std::u16string_view(page.name, InlineLength(page.name, VX_UI_PAGE_NAME_UNITS - 1)));
    body.U32(page.controls ? page.controls->type : 0);
    // Depth first: a record's block, its children, then its siblings; no recursion.
    std::vector<std::pair<const TItemBase*, uint32_t>> pending;
    if (page.controls)
        pending.push_back({page.controls, 1});
    while (!pending.empty()) {
        auto [r, depth] = pending.back();
        pending.pop_back();
        if (depth > VX_UI_MAX_DEPTH || !ValidType(r->type) || r->bindSlotCount != VXUIBindSlotCount(r->type))
            return VX_E_BAD_ARG;
        SaveBlock(*r, body);
        if (r->next)
            pending.push_back({r->next, depth});
        if (r->firstChild)
            pending.push_back({r->firstChild, depth + 1});
    }
    out.Append(body.Bytes().data(), body.Size());
    return VX_OK;
}

VXUIPageRecord* VXUIReadPageRecord(VXByteReader& in) {
    std::unique_ptr<VXUIPageRecord, void (*)(VXUIPageRecord*)> page(new (std::nothrow) VXUIPageRecord(),
                                                                    VXUIFreePageRecords);
    if (!page)
        return nullptr;
    page->id = in.U32();
    page->resolution = in.U32();
    page->PageLayout = in.U32();
    page->PageMusic = in.U32();
    page->PageVolume = in.U32();
    page->PageMusicLoop = in.U32();
    ReadString(in, page->PageInitScript);
    ReadString(in, page->PageShortCutScript);
    ReadInlineString(in, page->name, VX_UI_PAGE_NAME_UNITS);
    uint32_t rootType = in.U32();
    if (in.Failed())
        return nullptr;
    if (rootType == 0)
        return page.release(); // a page without controls
    if (!ValidType(rootType))
        return nullptr;

    // A record whose sibling is still to come, with the depth the sibling stands at.
    struct Pending {
        TItemBase* record;
        uint32_t siblingType;
        uint32_t depth;
    };
    std::vector<Pending> pending;
    TItemBase* current = VXUIRecordFactory(rootType);
    if (!current)
        return nullptr;
    page->controls = current;
    uint32_t depth = 1;
    for (;;) {
        uint32_t childType = 0, siblingType = 0;
        if (!LoadBlock(*current, in, &childType, &siblingType))
            return nullptr;
        if (siblingType != 0) {
            if (!ValidType(siblingType))
                return nullptr;
            pending.push_back({current, siblingType, depth});
        }
        if (childType != 0) {
            if (!ValidType(childType) || depth + 1 > VX_UI_MAX_DEPTH)
                return nullptr;
            TItemBase* child = VXUIRecordFactory(childType);
            if (!child)
                return nullptr;
            child->parent = current;
            current->firstChild = child;
            current = child;
            ++depth;
            continue;
        }
        if (pending.empty())
            break;
        Pending p = pending.back();
        pending.pop_back();
        TItemBase* sibling = VXUIRecordFactory(p.siblingType);
        if (!sibling)
            return nullptr;
        sibling->parent = p.record->parent;
        p.record->next = sibling;
        current = sibling;
        depth = p.depth;
    }
    return page.release();
}

VXUIPageRecord* VXUINewPageRecordFromFile(FILE* stream) {
    if (!stream)
        return nullptr;
    // One read of the whole rest of the file, then one parse over the buffer.
    EncTextBytes bytes = EncTextReadRest(stream);
    VXByteReader in(bytes.data.get(), bytes.size);
    return VXUIReadPageRecord(in);
}

VXResult VXUISaveBinaryPage(const VXUIPageRecord& page, const VXChar* path) {
    if (!path || !*path)
        return VX_E_BAD_ARG;
    VXByteWriter out;
    out.U32(kEncTextMagic);
    out.U32(0);
    out.U32(kEncTextKindPage);
    out.U32(0);
    if (VXResult r = VXUIWritePageRecord(page, out); r != VX_OK)
        return r;
    platform::AtomicFile file;
    if (!file.Open(platform::HostPath(std::u16string_view(path))) || !file.Write(out.Bytes().data(), out.Size()) ||
        !file.Commit())
        return VX_E_FILE;
    return VX_OK;
}
