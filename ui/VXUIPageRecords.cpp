/*
 * Turns a page of UI control records into a compact binary form and back, and manages the memory
 * those records live in. Writing walks the record tree depth first into a byte buffer. Reading
 * replays the same order, making a record from the type its parent or previous sibling announced
 * before loading its block. Per-type field tables drive both directions, so the order of a table
 * is the order of the stored bytes. A page read here shares ownership of an arena holding its
 * records and texts, so records must be destroyed before that arena goes.
 */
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
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// ---- arena and texts ----

void* VXUIPageArena::Allocate(size_t bytes, size_t align) {
    // Alignments are powers of two: a mask, not a division, on every record and text.
    auto padFor = [align](const uint8_t* at) { return size_t(-reinterpret_cast<uintptr_t>(at)) & (align - 1); };
    // Negating the address and masking gives the distance to the next aligned one: an address
    // ending in 5 with alignment 4 needs 3 bytes, as -5 & 3 is 3. A null position gives 0 and is
    // caught by the test below.
    size_t pad = padFor(at_);
    if (!at_ || pad + bytes > left_) {
        // Blocks stay below the size the allocator maps on its own, so a page read again reuses them.
        constexpr size_t kLargestBlock = 64 * 1024;
        // A request larger than the usual block gets a block of its own size. The extra align
        // bytes cover the worst padding, so the request fits wherever the new block happens to
        // start.
        size_t size = std::max(nextBlock_, bytes + align);
        nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
        if (!block)
            return nullptr;
        // The position is taken before the move below, which empties the local pointer. Whatever
        // was left of the previous block is given up, though its earlier allocations stay valid.
        at_ = block.get();
        left_ = size;
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            // The vector did not take the block, so it is freed on return. Clearing the position
            // keeps the next call from handing out memory inside it and makes that call start a
            // new block.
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

// Writes the length word and returns the address of the characters four bytes further on. The
// units and the terminator are left for the caller to fill in.
VXChar* CountedChars(void* at, size_t n) {
    uint32_t length = static_cast<uint32_t>(n);
    std::memcpy(at, &length, sizeof length);
    return reinterpret_cast<VXChar*>(static_cast<uint8_t*>(at) + sizeof length);
}
} // namespace

// The alignment of the length word also puts the characters on a multiple of four. Their address
// therefore has a clear low bit, which VXUIRecordText uses as a mark.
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
        // On a big-endian host the units are put together byte by byte, since a plain copy would
        // swap the halves of each one.
        for (size_t i = 0; i < count; ++i)
            out[i] = VXChar(VXLoadLE16(bytes + 2 * i));
    }
    out[count] = 0;
    return out;
}

// Takes over a buffer that is already filled. The bump position is not touched, so later
// allocations never land in these bytes. The raw pointer is noted before the move, and the block
// list then keeps the bytes alive as long as the arena.
void VXUIPageArena::Adopt(std::unique_ptr<uint8_t[]> bytes, size_t size) {
    adopted_ = bytes.get();
    adoptedSize_ = size;
    blocks_.push_back(std::move(bytes));
}

// Gives the text a heap copy of its own. If the allocation throws, nothing has been released yet
// and the old text is still intact.
void VXUIRecordText::Assign(std::u16string_view text) {
    if (text.empty()) {
        Release();
        return;
    }
    // Pages never hold texts near 4 GiB; a longer one is cut rather than wrapped.
    size_t n = std::min<size_t>(text.size(), UINT32_MAX / 4);
    // Allocating whole 32-bit words aligns the length word and keeps the low address bit free. The
    // size is rounded up: 2 units need 4 + 3 * 2 = 10 bytes, which makes 3 words.
    auto* words = new uint32_t[(CountedBytes(n) + 3) / 4];
    VXChar* copy = CountedChars(words, n);
    std::memcpy(copy, text.data(), n * sizeof(VXChar));
    copy[n] = 0;
    Release(); // after the copy: the text may be this one's own
    // The low bit marks a copy this text owns on the heap. AssignIn and AssignInLE leave it clear
    // because the arena owns their characters, so the bit must be masked off before the address is
    // used.
    bits_ = reinterpret_cast<uintptr_t>(copy) | 1;
}

// Copies into the arena and falls back to a heap copy when the arena has no memory, so a text set
// this way is not lost. The old text is released only after the copy, as the argument may point
// into it.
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

// Unlike AssignIn this has no heap fallback: a false result leaves the text empty, and the page
// reader turns it into a failed read.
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

// Stops at the first zero or at the end of the field, so a field filled to its last unit is never
// read past.
size_t InlineLength(const VXChar* text, size_t units) {
    size_t n = 0;
    while (n < units && text[n])
        ++n;
    return n;
}

// The length counts units without the terminator, and an empty text is the length word alone. Two
// units take 4 + 4 + 2 = 10 bytes, none take 4. The readers skip a terminator only after a
// positive length, so the two sides must change together.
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
    // Without an arena the text must own its characters, so they are decoded into a temporary
    // string and copied from there.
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
            // No copy is made: the text points into the adopted file bytes and is valid only while
            // the arena lives. The range tested above covers the 4-byte length, the units and the
            // 2-byte terminator, hence units * 2 + 6 from p - 4. A text that starts on an odd
            // address fails the alignment test and is copied instead.
            text.Borrow(reinterpret_cast<const VXChar*>(p));
            return true;
        }
    }
    return text.AssignInLE(*arena, p, units);
}

// `count` strings in a row into the texts; false when the data ends inside them.
template <size_t N>
bool ReadTexts(VXByteReader& in, const std::array<VXUIRecordText*, N>& texts, VXUIPageArena* arena) {
    // The run is parsed through a raw pointer and the reader moves once at the end. `used` never
    // passes `left`, so the unsigned differences below cannot wrap.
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
        // Dividing the space rather than doubling the length avoids overflow on a huge length.
        // With 10 bytes left, 4 units pass as 8 + 2 fit, while 5 units pass the first test but
        // leave no room for the terminator.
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
    // The field is zeroed even when the read fails or the text is absent, so it holds no stale
    // characters. The longest accepted text is units - 1, which leaves the last zero as its
    // terminator.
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

} // namespace

// ---- the class parts, described once a type ----

namespace {

// Splits a pointer to member into its class and its value type, so a table entry can be built from
// the member alone.
template <class> struct MemberOf;
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

// Types not named here fall through to Columns, so a member of a new type needs its own branch or
// it will be handled as a column list.
template <class T> constexpr VXUIFieldKind KindOf() {
    if constexpr (std::is_same_v<T, uint8_t>)
        return VXUIFieldKind::U8;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return VXUIFieldKind::U16;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return VXUIFieldKind::U32;
    else if constexpr (std::is_same_v<T, VXUIRect>)
        return VXUIFieldKind::Rect;
    else if constexpr (std::is_same_v<T, VXUIRecordText>)
        return VXUIFieldKind::Text;
    else
        return VXUIFieldKind::Columns;
}

// The member is a template argument, so the lambda captures nothing and the table can be built at
// compile time. Its cast assumes the record really is of the member's class, so an entry may only
// be applied to records of the type whose table holds it.
template <auto Member>
constexpr VXUIRecordField Field(const char* name, VXUIFieldKind kind, bool stored = true) {
    using Class = typename MemberOf<decltype(Member)>::Class;
    return {name, kind, stored, [](TItemBase& r) -> void* { return &(static_cast<Class&>(r).*Member); }};
}

// A field named as its member, of the kind its type gives.
#define VX_FIELD(Class, member) \
    Field<&Class::member>(#member, KindOf<typename MemberOf<decltype(&Class::member)>::Type>())

// Every class but the hidden object begins with the three animation ids.
template <size_t N> constexpr auto Animated(const std::array<VXUIRecordField, N>& own) {
    // The shared ids take the first three places and the class's own fields start at index 3. As
    // numbers are stored in table order, moving an entry changes the binary format for that type.
    std::array<VXUIRecordField, N + 3> all{VX_FIELD(TUIAnimation, maskAnimation), VX_FIELD(TUIAnimation, bgAnimation),
                                           VX_FIELD(TUIAnimation, MousebgAnim)};
    for (size_t i = 0; i < N; ++i)
        all[i + 3] = own[i];
    return all;
}

template <class... F> constexpr std::array<VXUIRecordField, sizeof...(F)> Own(F... fields) { return {fields...}; }

constexpr auto kAnimation = Animated(Own());
constexpr auto kHideObject = Own(VX_FIELD(TUIHideObject, Title));
constexpr auto kAniButton =
    Animated(Own(VX_FIELD(TUIAniButton, ftAnimation), VX_FIELD(TUIAniButton, Title), VX_FIELD(TUIAniButton, Alignment)));
// ColumnCount gets its kind by hand. The macro would derive a plain number kind from the member's
// type, and the writer would then store the raw count without limiting it to the columns that
// exist.
constexpr auto kAniList = Animated(Own(
    VX_FIELD(TUIAniList, SelectMask), VX_FIELD(TUIAniList, SelectMaskOffset), VX_FIELD(TUIAniList, SelectMaskUpDown),
    VX_FIELD(TUIAniList, pageUpAnimation), VX_FIELD(TUIAniList, pageDownAnimation),
    VX_FIELD(TUIAniList, pageUpULAnimation), VX_FIELD(TUIAniList, pageDownHLAnimation),
    VX_FIELD(TUIAniList, pageAnimationHeight), VX_FIELD(TUIAniList, pageAnimationWidth),
    VX_FIELD(TUIAniList, AniItemHeight), VX_FIELD(TUIAniList, AniItemTextAlign), VX_FIELD(TUIAniList, pageCtrlLayout),
    Field<&TUIAniList::ColumnCount>("ColumnCount", VXUIFieldKind::ColumnCount), VX_FIELD(TUIAniList, ShowColumn),
    VX_FIELD(TUIAniList, NoAutoTrigger), VX_FIELD(TUIAniList, DynamicDataSource), VX_FIELD(TUIAniList, CommonColor),
    VX_FIELD(TUIAniList, SelectColor), VX_FIELD(TUIAniList, SortColumn), VX_FIELD(TUIAniList, SortDescending),
    VX_FIELD(TUIAniList, SortKey), VX_FIELD(TUIAniList, Columns)));
constexpr auto kCheckBox = Animated(Own(VX_FIELD(TUICheckBox, CheckedAnimation), VX_FIELD(TUICheckBox, UncheckAnimation),
                                        VX_FIELD(TUICheckBox, Title)));
constexpr auto kRadioBox = Animated(Own(VX_FIELD(TUIRadioBox, CheckedAnimation), VX_FIELD(TUIRadioBox, UncheckAnimation),
                                        VX_FIELD(TUIRadioBox, Title), VX_FIELD(TUIRadioBox, GroupID),
                                        VX_FIELD(TUIRadioBox, ShowText)));
// MaxSize is listed with `stored` false: code walking the table can see it, but the writer and the
// read layout pass over it, so it takes no bytes in a block.
constexpr auto kEditor = Animated(Own(
    VX_FIELD(TUIEditor, Title), VX_FIELD(TUIEditor, Numericonly), VX_FIELD(TUIEditor, Readonly),
    VX_FIELD(TUIEditor, Password), VX_FIELD(TUIEditor, Alignment), VX_FIELD(TUIEditor, AutoShift),
    VX_FIELD(TUIEditor, MultiLine), VX_FIELD(TUIEditor, AutoClearTime), VX_FIELD(TUIEditor, MaxLengthPerLine),
    Field<&TUIEditor::MaxSize>("MaxSize", VXUIFieldKind::U32, false)));
constexpr auto kChatBulletin = Animated(Own(VX_FIELD(TUIChatBulletin, AutoClearTime),
                                            VX_FIELD(TUIChatBulletin, AutoShift), VX_FIELD(TUIChatBulletin, Title)));
constexpr auto kSystemBulletin =
    Animated(Own(VX_FIELD(TUISystemBulletin, AutoClearTime), VX_FIELD(TUISystemBulletin, AutoShift)));
constexpr auto kQuestForm = Animated(Own(VX_FIELD(TUIQuestForm, QuestFormValue1), VX_FIELD(TUIQuestForm, QuestFormValue2)));
constexpr auto kChatEditor = Animated(Own(VX_FIELD(TUIChatEditor, Reserved1), VX_FIELD(TUIChatEditor, Reserved2)));
constexpr auto kGridItem = Animated(Own(
    VX_FIELD(TUIGridItem, GridReserved1), VX_FIELD(TUIGridItem, GridAnimation), VX_FIELD(TUIGridItem, SelectedAnimation),
    VX_FIELD(TUIGridItem, GridReserved2), VX_FIELD(TUIGridItem, AttatchedItem), VX_FIELD(TUIGridItem, GridItemMode),
    VX_FIELD(TUIGridItem, DisableDrag), VX_FIELD(TUIGridItem, GridBindType), VX_FIELD(TUIGridItem, GridBindIndex)));
constexpr auto kProgress = Animated(Own(VX_FIELD(TUIAnimationProgress, ftAnimation), VX_FIELD(TUIAnimationProgress, MaxValue),
                                        VX_FIELD(TUIAnimationProgress, ProgressRect),
                                        VX_FIELD(TUIAnimationProgress, Direction)));
constexpr auto kSmallMap = Animated(Own(VX_FIELD(TUISmallMap, PositionOffsetX), VX_FIELD(TUISmallMap, PositionOffsetY),
                                        VX_FIELD(TUISmallMap, ZoneWidth), VX_FIELD(TUISmallMap, ZoneHeight),
                                        VX_FIELD(TUISmallMap, ZoneCode)));
constexpr auto kLabel = Animated(Own(VX_FIELD(TUILabel, Title), VX_FIELD(TUILabel, DataBindType),
                                     VX_FIELD(TUILabel, Alignment), VX_FIELD(TUILabel, DataBindParam)));
constexpr auto kMarquee =
    Animated(Own(VX_FIELD(TUIMarQuee, Title), VX_FIELD(TUIMarQuee, rollType), VX_FIELD(TUIMarQuee, rollRate)));
constexpr auto kZoneMap = Animated(Own(VX_FIELD(TUIZoneMap, ftAnimation), VX_FIELD(TUIZoneMap, DynamicDataSource)));
constexpr auto kTriggerBtn = Animated(Own(VX_FIELD(TUITriggerBtn, Alignment), VX_FIELD(TUITriggerBtn, NeedRepeat),
                                          VX_FIELD(TUITriggerBtn, TriggerType), VX_FIELD(TUITriggerBtn, TriggerTime),
                                          VX_FIELD(TUITriggerBtn, Title)));

#undef VX_FIELD

// By type code (index 0 unused).
constexpr std::span<const VXUIRecordField> kFieldsByType[] = {
    {},           kEditor,    kProgress, kLabel,      kMarquee,      kCheckBox,  kAniButton,
    kAniList,     kGridItem,  kRadioBox, kAnimation,  kSmallMap,     kHideObject, kChatBulletin,
    kZoneMap,     kTriggerBtn, kQuestForm, kSystemBulletin, kChatEditor,
};

// A slot takes 12 bytes. No count is written here because the fixed part of the block already
// carries it.
void SaveSlots(const TItemBase& r, VXByteWriter& out) {
    for (uint32_t i = 0; i < r.bindSlotCount; ++i) {
        out.U32(r.bindSlots[i].kindWord);
        out.U32(r.bindSlots[i].dataWord);
        out.U32(r.bindSlots[i].extraWord);
    }
}

// The count comes from the record itself. LoadBlock has by then compared it with the stored one,
// so this loop consumes just what SaveSlots wrote.
void LoadSlots(TItemBase& r, VXByteReader& in) {
    for (uint32_t i = 0; i < r.bindSlotCount; ++i) {
        r.bindSlots[i].kindWord = in.U32();
        r.bindSlots[i].dataWord = in.U32();
        r.bindSlots[i].extraWord = in.U32();
    }
}

// A list's columns in use: the count can only name columns that exist.
uint16_t StoredColumnCount(const TUIAniList& list) {
    // With ColumnCount 5 and three columns this gives 3. The stored count and the loop in
    // SaveColumns both use it, so the count always matches the columns that follow.
    return static_cast<uint16_t>(std::min<size_t>(list.ColumnCount, list.Columns.size()));
}

void SaveColumns(const TUIAniList& list, VXByteWriter& out) {
    for (uint16_t i = 0; i < StoredColumnCount(list); ++i) {
        const VXUIColumnInfo& c = list.Columns[i];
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

// ColumnCount must already have been read with the class numbers. The 24 bytes are four 16-bit
// values, two 32-bit ones, the unused slot and the length word of the text: 8 + 8 + 4 + 4.
bool LoadColumns(TUIAniList& list, VXByteReader& in) {
    // Each column takes at least 24 bytes: a count the data cannot hold is refused before
    // anything grows.
    if (in.Failed() || list.ColumnCount > VX_UI_MAX_COLUMNS || size_t(list.ColumnCount) * 24 > in.Left())
        return false;
    list.Columns.assign(list.ColumnCount, VXUIColumnInfo());
    for (VXUIColumnInfo& c : list.Columns) {
        c.kind = in.U16();
        c.width = in.U16();
        c.font = in.U16();
        c.columnNumber = in.U16();
        c.countReference = in.U32();
        c.referenceNumber = in.U32();
        // Skips the word SaveColumns writes as zero. Its value is ignored.
        in.U32();
        ReadString(in, c.referenceText);
    }
    return in.Ok();
}

// The class part of a block, walking the type's table: numbers, bind slots, texts, columns.
void SaveClass(const TItemBase& r, VXByteWriter& out) {
    // The table is walked once for each group, so position in it counts only within a group. A
    // text listed between two numbers is still written after both, and after the bind slots.
    std::span<const VXUIRecordField> fields = VXUIRecordFields(r.type);
    for (const VXUIRecordField& f : fields) {
        if (!f.stored)
            continue;
        switch (f.kind) {
        case VXUIFieldKind::U8: out.U8(f.Of<uint8_t>(r)); break;
        case VXUIFieldKind::U16: out.U16(f.Of<uint16_t>(r)); break;
        case VXUIFieldKind::U32: out.U32(f.Of<uint32_t>(r)); break;
        case VXUIFieldKind::ColumnCount: out.U16(StoredColumnCount(static_cast<const TUIAniList&>(r))); break;
        case VXUIFieldKind::Rect: SaveRect(out, f.Of<VXUIRect>(r)); break;
        default: break;
        }
    }
    SaveSlots(r, out);
    for (const VXUIRecordField& f : fields)
        if (f.kind == VXUIFieldKind::Text)
            WriteString(out, f.Of<VXUIRecordText>(r));
    for (const VXUIRecordField& f : fields)
        if (f.kind == VXUIFieldKind::Columns)
            SaveColumns(static_cast<const TUIAniList&>(r), out);
}

// A type's table made ready for reading: its stored numbers as places in the record, so a class
// part's numbers are read straight from the bytes after one check of their size.
struct StoredNumber {
    VXUIFieldKind kind;
    uint16_t offset; // bytes from the record's start
};
// The text entries point into the constant field tables, which live as long as the program, so a
// layout can keep them without owning them.
struct ReadLayout {
    std::vector<StoredNumber> numbers;
    size_t bytes = 0; // of the stored numbers
    std::vector<const VXUIRecordField*> texts;
    bool columns = false;
};

// Texts and columns give 0 because their size varies. They are checked while they are read, not in
// the up-front size test.
size_t StoredBytes(VXUIFieldKind kind) {
    switch (kind) {
    case VXUIFieldKind::U8: return 1;
    case VXUIFieldKind::U16:
    case VXUIFieldKind::ColumnCount: return 2;
    case VXUIFieldKind::U32: return 4;
    case VXUIFieldKind::Rect: return 16;
    default: return 0;
    }
}

// The layouts are built once, on first use, and then shared. The index is not checked here: the
// type must be in range, which holds for a record made by VXUIRecordFactory.
const ReadLayout& ReadLayoutOf(uint32_t type) {
    static const auto kLayouts = [] {
        std::array<ReadLayout, VX_UI_TYPE_LAST + 1> all;
        for (uint32_t t = 1; t <= VX_UI_TYPE_LAST; ++t) {
            // A record of the type shows where each field lies.
            std::unique_ptr<TItemBase, void (*)(TItemBase*)> proto(VXUIRecordFactory(t), VXUIFreeRecordTree);
            ReadLayout& layout = all[t];
            for (const VXUIRecordField& f : VXUIRecordFields(t)) {
                if (f.kind == VXUIFieldKind::Text)
                    layout.texts.push_back(&f);
                else if (f.kind == VXUIFieldKind::Columns)
                    layout.columns = true;
                else if (f.stored) {
                    // The distance is measured from the TItemBase address, and LoadClass adds it
                    // to that same address. It holds for any record of the type because they share
                    // one class.
                    auto offset = static_cast<uint8_t*>(f.at(*proto)) - reinterpret_cast<uint8_t*>(proto.get());
                    layout.numbers.push_back({f.kind, static_cast<uint16_t>(offset)});
                    layout.bytes += StoredBytes(f.kind);
                }
            }
        }
        return all;
    }();
    return kLayouts[type];
}

// Reads the groups in SaveClass's order: numbers, bind slots, texts, columns. A false result can
// leave the record partly filled, and the page reader then discards the whole page.
bool LoadClass(TItemBase& r, VXByteReader& in, VXUIPageArena* arena) {
    const ReadLayout& layout = ReadLayoutOf(r.type);
    if (!in.Need(layout.bytes))
        return false;
    const uint8_t* p = in.Current();
    uint8_t* record = reinterpret_cast<uint8_t*>(&r);
    // The single size check above covers this loop, which advances by the same widths StoredBytes
    // added up. A kind given a new width must change in both places.
    for (const StoredNumber& n : layout.numbers) {
        uint8_t* field = record + n.offset;
        switch (n.kind) {
        case VXUIFieldKind::U8: *field = *p++; break;
        case VXUIFieldKind::U16:
        case VXUIFieldKind::ColumnCount: {
            uint16_t v = VXLoadLE16(p);
            // The value is decoded to the host's byte order first and then copied as bytes, so the
            // write does not depend on the field's type or alignment.
            std::memcpy(field, &v, sizeof v);
            p += 2;
            break;
        }
        case VXUIFieldKind::U32: {
            uint32_t v = VXLoadLE32(p);
            std::memcpy(field, &v, sizeof v);
            p += 4;
            break;
        }
        default: { // Rect: left, top, right, bottom, as the record keeps them
            static_assert(sizeof(VXUIRect) == 4 * sizeof(int32_t));
            int32_t v[4];
            for (int32_t& x : v) {
                x = static_cast<int32_t>(VXLoadLE32(p));
                p += 4;
            }
            std::memcpy(field, v, sizeof v);
            break;
        }
        }
    }
    in.Skip(layout.bytes);
    LoadSlots(r, in);
    for (const VXUIRecordField* f : layout.texts)
        ReadText(in, f->Of<VXUIRecordText>(r), arena);
    // Columns come last and need ColumnCount, which the number loop has filled in by now.
    if (layout.columns && !LoadColumns(static_cast<TUIAniList&>(r), in))
        return false;
    // The slot and text reads above return nothing that is checked, so a failure in them shows up
    // here through the reader's state.
    return in.Ok();
}

} // namespace

// Type 0 and unknown types give an empty table, so a loop over the result simply does nothing.
std::span<const VXUIRecordField> VXUIRecordFields(uint32_t type) {
    return type >= 1 && type <= VX_UI_TYPE_LAST ? kFieldsByType[type] : std::span<const VXUIRecordField>();
}

// Rectangles, texts and columns also give 0, so the result alone does not tell them from a number
// that is zero.
uint32_t VXUIRecordField::Number(const TItemBase& r) const {
    switch (kind) {
    case VXUIFieldKind::U8: return Of<uint8_t>(r);
    case VXUIFieldKind::U16:
    case VXUIFieldKind::ColumnCount: return Of<uint16_t>(r);
    case VXUIFieldKind::U32: return Of<uint32_t>(r);
    default: return 0;
    }
}

namespace {

// The strings of a block in their stored order (EventOnTrigger before EventOnHotLink).
template <class Record> auto BlockStrings(Record& r) {
    // Pointers to the record's texts, const or not as the record is.
    return std::array<decltype(&r.EventOnClick), 15>{{
        &r.EventOnClick,   &r.EventOnEnter,     &r.EventOnChanged,  &r.EventOnUsingItem, &r.EventOnPenMoving,
        &r.EventOnMovingItem, &r.EventOnTrigger, &r.EventOnHotLink, &r.EventOnShiftClick, &r.HitTitle,
        &r.OnHitEvent,     &r.EKeyLeftScript,   &r.EKeyRightScript, &r.EKeyUpScript,     &r.EKeyDownScript}};
}

// Writes 62 fixed bytes, the fifteen strings, the inline hint text, two type words and the class
// part. LoadBlock reads the fixed bytes by literal offsets, so a field added or resized here
// shifts the offsets there.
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
    // The child's and sibling's types go ahead of their blocks because the reader must create a
    // record of the right class before it can load it. Zero means there is none.
    out.U32(r.firstChild ? r.firstChild->type : 0);
    out.U32(r.next ? r.next->type : 0);
    SaveClass(r, out);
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
    // The slot count sits at 36: type and id take 8 bytes, the rectangle 16, the text colour 4 and
    // four 16-bit fields 8.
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
    // The list of strings is the one SaveBlock walks, so both sides keep the same order.
    if (!ReadTexts(in, BlockStrings(r), arena))
        return false;
    ReadInlineString(in, r.EmbedHitText, VX_UI_EMBED_HINT_UNITS);
    *childType = in.U32();
    *siblingType = in.U32();
    // Covers the hint text and both type words, whose reads report failure only through the
    // reader.
    if (in.Failed())
        return false;
    return LoadClass(r, in, arena) && in.Ok();
}

// Zero is not a valid type, which leaves it free to mean no record in the stored type words.
bool ValidType(uint32_t type) { return type >= 1 && type <= VX_UI_TYPE_LAST; }

} // namespace

// These counts are part of the binary format. The writer refuses a record whose own count differs,
// so a type's constructor and this switch must agree.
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

namespace {
// Builds a record on the heap or inside the arena and returns null when memory runs out. The
// inArena mark tells VXUIFreeRecordTree later which way the record has to be destroyed.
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

// Null means either an unknown type or no memory. The page reader checks the type first, so there
// it can only mean the latter.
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
    // The names start at type 1, so type 3 uses index 2, "Label".
    return ValidType(type) ? kNames[type - 1] : "Error Type";
}

// Frees the record, everything below it and also its later siblings. The parent's or previous
// sibling's pointer to it is not cleared, so the caller must unlink it. An explicit stack replaces
// recursion, so a long chain of siblings cannot exhaust the call stack.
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
        // The destructor must run for arena records too, since they can own heap memory such as a
        // list's columns or a text that did not fit the arena.
        if (r->inArena)
            r->~TItemBase(); // the memory goes with the page's arena
        else
            delete r;
    }
}

// Swapping with an empty vector gives back the storage as well, which clear() would keep.
void VXUIFreeMenuData(VXUIPageRecord* page) {
    if (page)
        std::vector<VXUIPageMenu>().swap(page->menus);
}

void VXUIFreePageRecords(VXUIPageRecord* page) {
    while (page) {
        VXUIPageRecord* next = page->next;
        // The controls go first: deleting the page drops its hold on the arena, and the records in
        // that arena must be destroyed while their memory still exists.
        VXUIFreeRecordTree(page->controls);
        delete page;
        page = next;
    }
}

VXResult VXUIWritePageRecord(const VXUIPageRecord& page, VXByteWriter& out) {
    // The page is built in a buffer of its own and appended only when complete, so a refused
    // record leaves `out` as it was.
    VXByteWriter body;
    body.U32(page.id);
    body.U32(page.resolution);
    body.U32(page.PageLayout);
    body.U32(page.PageMusic);
    body.U32(page.PageVolume);
    body.U32(page.PageMusicLoop);
    WriteString(body, page.PageInitScript);
    WriteString(body, page.PageShortCutScript);
    // The limit is one less than the field, so a name that fills it is cut to the longest length
    // ReadInlineString accepts.
    WriteString(body, std::u16string_view(page.name, InlineLength(page.name, VX_UI_PAGE_NAME_UNITS - 1)));
    body.U32(page.controls ? page.controls->type : 0);
    // Depth first: a record's block, its children, then its siblings; no recursion.
    std::vector<std::pair<const TItemBase*, uint32_t>> pending;
    if (page.controls)
        pending.push_back({page.controls, 1});
    while (!pending.empty()) {
        auto [r, depth] = pending.back();
        pending.pop_back();
        // The reader refuses these same conditions, so such a page is stopped before it is
        // written. The root level counts as depth 1.
        if (depth > VX_UI_MAX_DEPTH || !ValidType(r->type) || r->bindSlotCount != VXUIBindSlotCount(r->type))
            return VX_E_BAD_ARG;
        SaveBlock(*r, body);
        // The sibling is pushed before the child, so the child is popped first. A root A with
        // child B and sibling C is written as A, B, C, the order ReadPage expects.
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
    // The deleter frees the page and the records linked to it, so the early returns below need no
    // cleanup. This works because a new record is linked into the tree before its block is loaded.
    std::unique_ptr<VXUIPageRecord, void (*)(VXUIPageRecord*)> page(new (std::nothrow) VXUIPageRecord(),
                                                                    VXUIFreePageRecords);
    if (!page)
        return nullptr;
    // The page holds the arena before the first record is made from it, so the records cannot
    // outlive their memory on a failed read.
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
        // The sibling's block comes only after the whole subtree of the current record, so its
        // type and depth are set aside until then. The last one set aside is the next one due.
        if (siblingType != 0) {
            if (!ValidType(siblingType))
                return nullptr;
            pending.push_back({current, siblingType, depth});
        }
        if (childType != 0) {
            if (!ValidType(childType))
                return nullptr;
            // Checked before the child is made. The reported number is that of the child's own
            // block: after 5 blocks read, the sixth is named.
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
        // The current record has no child here. With no sibling waiting either, the tree is
        // complete, and bytes after it stay unread in the reader.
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
        // The depth goes back to the level where the sibling was announced. After a branch that
        // went down to 4, a sibling set aside at 2 continues at 2.
        depth = p.depth;
    }
    return page.release();
}

} // namespace

// The arena starts without the reader's bytes, so texts are copied into it and do not depend on
// the caller's buffer. The caller owns the returned page and frees it with VXUIFreePageRecords.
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
        // The reader takes the raw address before ownership moves to the arena. Moving the pointer
        // does not move the bytes, so the reader and the texts borrowed from them stay valid.
        VXByteReader in(bytes.data.get(), bytes.size);
        arena->Adopt(std::move(bytes.data), bytes.size);
        return ReadPage(in, std::move(arena));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes four header words, 16 bytes, and then the page. ReadPage starts at the page id, so it
// must be given the bytes after this header.
VXResult VXUISaveBinaryPage(const VXUIPageRecord& page, const VXChar* path) {
    if (!path || !*path)
        return VX_E_BAD_ARG;
    VXByteWriter out;
    out.U32(kEncTextMagic);
    out.U32(0);
    out.U32(kEncTextKindPage);
    out.U32(0);
    // The page is fully encoded before a file is opened, so a page that cannot be written leaves
    // the path untouched.
    if (VXResult r = VXUIWritePageRecord(page, out); r != VX_OK)
        return r;
    // Commit comes last and only after the whole buffer was written. A failure at any of the three
    // steps gives the same file error.
    platform::AtomicFile file;
    if (!file.Open(platform::HostPath(std::u16string_view(path))) || !file.Write(out.Bytes().data(), out.Size()) ||
        !file.Commit())
        return VX_E_FILE;
    return VX_OK;
}
