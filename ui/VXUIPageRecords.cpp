#include "ui/VXUIPageRecords.h"

#include "core/EncTextFile.h"
#include "platform/Files.h"
#include "ui/VXUIPageFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// ---- arena and texts ----

void* VXUIPageArena::Allocate(size_t bytes, size_t align) {
    // Alignments are powers of two: a mask, not a division, on every record and text.
    auto padFor = [align](const uint8_t* at) { return size_t(-reinterpret_cast<uintptr_t>(at)) & (align - 1); };
    size_t pad = padFor(at_);
    if (!at_ || pad + bytes > left_) {
        // Blocks stay below the size the allocator maps on its own, so a page read again reuses them.
        constexpr size_t kLargestBlock = 64 * 1024;
        size_t size = std::max(nextBlock_, bytes + align);
        nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
        if (!block)
            return nullptr;
        at_ = block.get();
        left_ = size;
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            at_ = nullptr;
            left_ = 0;
            return nullptr;
        }
        pad = padFor(at_);
    }
    void* p = at_ + pad;
    at_ += pad + bytes;
    left_ -= pad + bytes;
    return p;
}

namespace {
// Room for a counted text of n units: the length word, the units and the terminator.
size_t CountedBytes(size_t n) { return sizeof(uint32_t) + (n + 1) * sizeof(VXChar); }

VXChar* CountedChars(void* at, size_t n) {
    uint32_t length = static_cast<uint32_t>(n);
    std::memcpy(at, &length, sizeof length);
    return reinterpret_cast<VXChar*>(static_cast<uint8_t*>(at) + sizeof length);
}
} // namespace

VXChar* VXUIPageArena::CopyText(std::u16string_view text) {
    void* at = Allocate(CountedBytes(text.size()), alignof(uint32_t));
    if (!at)
        return nullptr;
    VXChar* out = CountedChars(at, text.size());
    std::memcpy(out, text.data(), text.size() * sizeof(VXChar));
    out[text.size()] = 0;
    return out;
}

VXChar* VXUIPageArena::CopyTextLE(const uint8_t* bytes, size_t count) {
    void* at = Allocate(CountedBytes(count), alignof(uint32_t));
    if (!at)
        return nullptr;
    VXChar* out = CountedChars(at, count);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, bytes, count * sizeof(VXChar));
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = VXChar(VXLoadLE16(bytes + 2 * i));
    }
    out[count] = 0;
    return out;
}

void VXUIPageArena::Adopt(std::unique_ptr<uint8_t[]> bytes, size_t size) {
    adopted_ = bytes.get();
    adoptedSize_ = size;
    blocks_.push_back(std::move(bytes));
}

void VXUIRecordText::Assign(std::u16string_view text) {
    if (text.empty()) {
        Release();
        return;
    }
    // Pages never hold texts near 4 GiB; a longer one is cut rather than wrapped.
    size_t n = std::min<size_t>(text.size(), UINT32_MAX / 4);
    auto* words = new uint32_t[(CountedBytes(n) + 3) / 4];
    VXChar* copy = CountedChars(words, n);
    std::memcpy(copy, text.data(), n * sizeof(VXChar));
    copy[n] = 0;
    Release(); // after the copy: the text may be this one's own
    bits_ = reinterpret_cast<uintptr_t>(copy) | 1;
}

void VXUIRecordText::AssignIn(VXUIPageArena& arena, std::u16string_view text) {
    if (text.empty()) {
        Release();
        return;
    }
    const VXChar* copy = arena.CopyText(text);
    if (!copy) {
        Assign(text);
        return;
    }
    Release();
    bits_ = reinterpret_cast<uintptr_t>(copy);
}

bool VXUIRecordText::AssignInLE(VXUIPageArena& arena, const uint8_t* bytes, size_t count) {
    Release();
    if (count == 0)
        return true;
    const VXChar* copy = arena.CopyTextLE(bytes, count);
    if (!copy)
        return false;
    bits_ = reinterpret_cast<uintptr_t>(copy);
    return true;
}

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

// The same into a record's text: kept in the page's arena when there is one, and read where it
// stands when the arena holds the page's bytes (little-endian, aligned and terminated as stored).
bool ReadTextAt(const uint8_t* p, size_t units, VXUIRecordText& text, VXUIPageArena* arena) {
    if (!arena) {
        std::u16string owned(units, u'\0');
        for (size_t i = 0; i < units; ++i)
            owned[i] = VXChar(VXLoadLE16(p + 2 * i));
        text = owned;
        return true;
    }
    if constexpr (std::endian::native == std::endian::little) {
        // The length word stands right before the characters, as the text keeps it.
        if (reinterpret_cast<uintptr_t>(p) % alignof(VXChar) == 0 && VXLoadLE16(p + 2 * units) == 0 &&
            arena->Holds(p - 4, units * 2 + 6)) {
            text.Borrow(reinterpret_cast<const VXChar*>(p));
            return true;
        }
    }
    return text.AssignInLE(*arena, p, units);
}

// `count` strings in a row into the texts; false when the data ends inside them.
template <size_t N>
bool ReadTexts(VXByteReader& in, const std::array<VXUIRecordText*, N>& texts, VXUIPageArena* arena) {
    const uint8_t* p = in.Current();
    size_t left = in.Left();
    size_t used = 0;
    for (VXUIRecordText* text : texts) {
        if (left - used < 4) {
            in.Fail();
            return false;
        }
        int32_t n = static_cast<int32_t>(VXLoadLE32(p + used));
        used += 4;
        if (n <= 0) {
            // Most texts of a block are absent, and a new record's are already empty.
            if (!text->empty())
                *text = std::u16string_view();
            continue;
        }
        size_t units = static_cast<size_t>(n);
        if (units > (left - used) / 2 || left - used - units * 2 < 2 || !ReadTextAt(p + used, units, *text, arena)) {
            in.Fail();
            return false;
        }
        used += units * 2 + 2; // the characters and the terminator
    }
    in.Skip(used);
    return true;
}

void ReadText(VXByteReader& in, VXUIRecordText& text, VXUIPageArena* arena) {
    ReadTexts<1>(in, {&text}, arena);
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
    // Pointers to the record's texts, const or not as the record is.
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
    for (const VXUIRecordText* text : BlockStrings(r))
        WriteString(out, *text);
    WriteString(out, std::u16string_view(r.EmbedHitText, InlineLength(r.EmbedHitText, VX_UI_EMBED_HINT_UNITS)));
    out.U32(r.firstChild ? r.firstChild->type : 0);
    out.U32(r.next ? r.next->type : 0);
    r.SaveClass(out);
}

// Reads a block into a record made for its type; the child and sibling types come back through the
// out-values. False when anything does not fit.
bool LoadBlock(TItemBase& r, VXByteReader& in, VXUIPageArena* arena, uint32_t* childType, uint32_t* siblingType) {
    // The fixed part in SaveBlock's order, checked once and read straight from the bytes; a type
    // or slot count other than the record's is a bad block.
    constexpr size_t kFixed = 62;
    if (!in.Need(kFixed))
        return false;
    const uint8_t* p = in.Current();
    uint32_t type = VXLoadLE32(p);
    uint16_t slots = VXLoadLE16(p + 36);
    if (type != r.type || slots != r.bindSlotCount) {
        in.Fail();
        return false;
    }
    r.id = VXLoadLE32(p + 4);
    r.rect.left = static_cast<int32_t>(VXLoadLE32(p + 8));
    r.rect.top = static_cast<int32_t>(VXLoadLE32(p + 12));
    r.rect.right = static_cast<int32_t>(VXLoadLE32(p + 16));
    r.rect.bottom = static_cast<int32_t>(VXLoadLE32(p + 20));
    r.TxtColor = VXLoadLE32(p + 24);
    r.TxtFont = VXLoadLE16(p + 28);
    r.Attr = VXLoadLE16(p + 30);
    r.Opacity = VXLoadLE16(p + 32);
    r.AutoResize = VXLoadLE16(p + 34);
    r.XDocking = p[38];
    r.YDocking = p[39];
    r.layout = VXLoadLE16(p + 40);
    r.EKeyLeft = VXLoadLE32(p + 42);
    r.EKeyRight = VXLoadLE32(p + 46);
    r.EKeyUp = VXLoadLE32(p + 50);
    r.EKeyDown = VXLoadLE32(p + 54);
    r.HitFromStringTable = VXLoadLE32(p + 58);
    in.Skip(kFixed);
    if (!ReadTexts(in, BlockStrings(r), arena))
        return false;
    ReadInlineString(in, r.EmbedHitText, VX_UI_EMBED_HINT_UNITS);
    *childType = in.U32();
    *siblingType = in.U32();
    if (in.Failed())
        return false;
    return r.LoadClass(in, arena) && in.Ok();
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

bool TUIAnimation::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    maskAnimation = in.U32();
    bgAnimation = in.U32();
    MousebgAnim = in.U32();
    return in.Ok();
}

void TUIHideObject::SaveClass(VXByteWriter& out) const { WriteString(out, Title); }
bool TUIHideObject::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    ReadText(in, Title, arena);
    return in.Ok();
}

void TUIAniButton::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(ftAnimation);
    out.U32(Alignment);
    WriteString(out, Title);
}
bool TUIAniButton::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    ftAnimation = in.U32();
    Alignment = in.U32();
    ReadText(in, Title, arena);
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

bool TUIAniList::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUICheckBox::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    CheckedAnimation = in.U32();
    UncheckAnimation = in.U32();
    LoadSlots(in);
    ReadText(in, Title, arena);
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
bool TUIRadioBox::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    CheckedAnimation = in.U32();
    UncheckAnimation = in.U32();
    GroupID = in.U32();
    ShowText = in.U32();
    LoadSlots(in);
    ReadText(in, Title, arena);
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
bool TUIEditor::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    Numericonly = in.U8();
    Readonly = in.U8();
    Password = in.U8();
    Alignment = in.U8();
    AutoShift = in.U8();
    MultiLine = in.U8();
    AutoClearTime = in.U16();
    MaxLengthPerLine = in.U16();
    LoadSlots(in);
    ReadText(in, Title, arena);
    return in.Ok();
}

void TUIChatBulletin::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(AutoClearTime);
    out.U16(AutoShift);
    WriteString(out, Title);
}
bool TUIChatBulletin::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    AutoClearTime = in.U16();
    AutoShift = in.U16();
    ReadText(in, Title, arena);
    return in.Ok();
}

void TUISystemBulletin::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(AutoClearTime);
    out.U16(AutoShift);
}
bool TUISystemBulletin::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    AutoClearTime = in.U16();
    AutoShift = in.U16();
    return in.Ok();
}

void TUIQuestForm::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(QuestFormValue1);
    out.U16(QuestFormValue2);
}
bool TUIQuestForm::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    QuestFormValue1 = in.U16();
    QuestFormValue2 = in.U16();
    return in.Ok();
}

void TUIChatEditor::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(Reserved1);
    out.U16(Reserved2);
}
bool TUIChatEditor::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUIGridItem::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUIAnimationProgress::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUISmallMap::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUILabel::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    DataBindType = in.U16();
    Alignment = in.U16();
    DataBindParam = in.U32();
    LoadSlots(in);
    ReadText(in, Title, arena);
    return in.Ok();
}

void TUIMarQuee::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U16(rollType);
    out.U16(rollRate);
    WriteString(out, Title);
}
bool TUIMarQuee::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    rollType = in.U16();
    rollRate = in.U16();
    ReadText(in, Title, arena);
    return in.Ok();
}

void TUIZoneMap::SaveClass(VXByteWriter& out) const {
    TUIAnimation::SaveClass(out);
    out.U32(ftAnimation);
    out.U32(DynamicDataSource);
    SaveSlots(out);
}
bool TUIZoneMap::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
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
bool TUITriggerBtn::LoadClass(VXByteReader& in, VXUIPageArena* arena) {
    TUIAnimation::LoadClass(in, arena);
    Alignment = in.U16();
    NeedRepeat = in.U16();
    TriggerType = in.U32();
    TriggerTime = in.U32();
    ReadText(in, Title, arena);
    return in.Ok();
}

namespace {
template <class Record> TItemBase* Make(VXUIPageArena* arena) {
    if (!arena)
        return new (std::nothrow) Record();
    void* at = arena->Allocate(sizeof(Record), alignof(Record));
    if (!at)
        return nullptr;
    TItemBase* record = new (at) Record();
    record->inArena = true;
    return record;
}
} // namespace

TItemBase* VXUIRecordFactory(uint32_t type, VXUIPageArena* arena) {
    switch (type) {
    case VX_UI_TYPE_EDITOR: return Make<TUIEditor>(arena);
    case VX_UI_TYPE_IMAGE_PROGRESS: return Make<TUIAnimationProgress>(arena);
    case VX_UI_TYPE_LABEL: return Make<TUILabel>(arena);
    case VX_UI_TYPE_MARQUEE: return Make<TUIMarQuee>(arena);
    case VX_UI_TYPE_CHECKBOX: return Make<TUICheckBox>(arena);
    case VX_UI_TYPE_ANIBUTTON: return Make<TUIAniButton>(arena);
    case VX_UI_TYPE_ANILIST: return Make<TUIAniList>(arena);
    case VX_UI_TYPE_GRIDITEM: return Make<TUIGridItem>(arena);
    case VX_UI_TYPE_RADIOBOX: return Make<TUIRadioBox>(arena);
    case VX_UI_TYPE_ANIMATION: return Make<TUIAnimation>(arena);
    case VX_UI_TYPE_SMALLMAP: return Make<TUISmallMap>(arena);
    case VX_UI_TYPE_HIDEOBJECT: return Make<TUIHideObject>(arena);
    case VX_UI_TYPE_CHATBULLETIN: return Make<TUIChatBulletin>(arena);
    case VX_UI_TYPE_ZONEMAP: return Make<TUIZoneMap>(arena);
    case VX_UI_TYPE_TRIGGERBTN: return Make<TUITriggerBtn>(arena);
    case VX_UI_TYPE_QUESTFORM: return Make<TUIQuestForm>(arena);
    case VX_UI_TYPE_SYSTEMBULLETIN: return Make<TUISystemBulletin>(arena);
    case VX_UI_TYPE_CHATEDITOR: return Make<TUIChatEditor>(arena);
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
        if (r->inArena)
            r->~TItemBase(); // the memory goes with the page's arena
        else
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

namespace {

VXUIPageRecord* ReadPage(VXByteReader& in, std::shared_ptr<VXUIPageArena> pageArena) {
    std::unique_ptr<VXUIPageRecord, void (*)(VXUIPageRecord*)> page(new (std::nothrow) VXUIPageRecord(),
                                                                    VXUIFreePageRecords);
    if (!page)
        return nullptr;
    page->arena = std::move(pageArena);
    VXUIPageArena* arena = page->arena.get();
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
    TItemBase* current = VXUIRecordFactory(rootType, arena);
    if (!current)
        return nullptr;
    page->controls = current;
    uint32_t depth = 1;
    uint32_t blocks = 0; // record blocks read, for the message that names one
    for (;;) {
        uint32_t childType = 0, siblingType = 0;
        if (!LoadBlock(*current, in, arena, &childType, &siblingType))
            return nullptr;
        ++blocks;
        if (siblingType != 0) {
            if (!ValidType(siblingType))
                return nullptr;
            pending.push_back({current, siblingType, depth});
        }
        if (childType != 0) {
            if (!ValidType(childType))
                return nullptr;
            if (depth + 1 > VX_UI_MAX_DEPTH) {
                VXUIReportTooDeep(u"Binary page record block", blocks + 1);
                return nullptr;
            }
            TItemBase* child = VXUIRecordFactory(childType, arena);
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
        TItemBase* sibling = VXUIRecordFactory(p.siblingType, arena);
        if (!sibling)
            return nullptr;
        sibling->parent = p.record->parent;
        p.record->next = sibling;
        current = sibling;
        depth = p.depth;
    }
    return page.release();
}

} // namespace

VXUIPageRecord* VXUIReadPageRecord(VXByteReader& in) {
    std::shared_ptr<VXUIPageArena> arena;
    try {
        arena = std::make_shared<VXUIPageArena>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return ReadPage(in, std::move(arena));
}

VXUIPageRecord* VXUINewPageRecordFromFile(FILE* stream) {
    if (!stream)
        return nullptr;
    // One read of the whole rest of the file, kept by the page's arena: its texts are read where
    // they stand.
    try {
        EncTextBytes bytes = EncTextReadRest(stream);
        auto arena = std::make_shared<VXUIPageArena>();
        VXByteReader in(bytes.data.get(), bytes.size);
        arena->Adopt(std::move(bytes.data), bytes.size);
        return ReadPage(in, std::move(arena));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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
