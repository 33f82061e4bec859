// Property lines of the page text form: ".Key: value" under a page or a control.
#include "core/VXText.h"
#include "ui/VXUIPageFile.h"
#include "ui/VXUIText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string_view;

// Every property key, looked up once per line through a small hash table instead of a chain of
// compares.
enum Key : uint8_t {
    // Zero doubles as the mark of a free slot in KeyTable and as the answer for a name that is not
    // known, so no real key may take this value.
    kNone,
    // These page keys must stay together at the front and end with kPageMusicLoop:
    // VXUIParseProperty tells page keys from control keys with one comparison against that last
    // one. A control key placed among them would be written to the page record.
    kPageInitScript, kPageShortCutScript, kPageMusic, kPageVolume, kPageMusicLoop,
    kTxtFont, kEventOnClick, kEventOnShiftClick, kEventOnEnter, kEventOnPenMoving, kEventOnChanged,
    kEventOnUsingItem, kEventOnMovingItem, kEventOnTrigger, kEventOnHotLink,
    // The four stay consecutive and in this order, because their distance from kEKeyLeft indexes
    // two tables of record fields in VXUIParseProperty. kEKeyUp, for example, gives index 2.
    kEKeyLeft, kEKeyRight, kEKeyUp, kEKeyDown,
    kMaskAnimation, kSmallMapPositionOffset, kHitTitle, kHitFromStringTable, kOnHitEvent, kXDocking, kYDocking,
    kMousebgAnim, kAutoCloseTime, kBgAnimation, kFtAnimation, kAlignment, kTitle, kEmbedHitText,
    kCheckedAnimation, kUncheckAnimation, kGroupID, kShowText, kReadonly, kNumericonly, kMultiLine, kPassword,
    kAutoClearTime, kAutoShift, kMaxLengthPerLine, kMaxSize, kMaxValue, kProgressRect, kZoneCode, kZoneWidth,
    kZoneHeight, kDirection, kSelectedAnimation, kGridItemMode, kDisableDrag, kAttatchedItem, kGridBindType,
    kGridBindIndex, kRollType, kRollRate, kTriggerType, kTriggerTime, kNeedRepeat,
    kSelectMask, kSelectMaskOffset, kSelectMaskUpDown, kPageUpAnimation, kPageUpULAnimation, kPageDownAnimation,
    kPageDownHLAnimation, kPageAnimationWidth, kPageAnimationHeight, kPageCtrlLayout, kColumnsInfo, kColumnsFont,
    kColumnsReference, kColumnsCountRef, kListSortInfo, kCommonColor, kSelectColor, kShowColumn,
    kDynamicDataSource, kAniItemTextAlign, kDataBindType, kAniItemHeight, kNoAutoTrigger, kDataBind,
};

// Ties the spelling of a property in the page text to its enum value. The name is kept in mixed
// case here and lower-cased when KeyTable is built.
struct KeyName {
    const char* name;
    Key key;
};

// The order of rows carries no meaning, but each name must be made of letters only and be 2 to
// KeyTable::kLongest characters long, as the hashing and comparing below rely on it. An enum value
// without a row here can never be found, so its property would be ignored.
constexpr KeyName kKeyNames[] = {
    {"PageInitScript", kPageInitScript}, {"PageShortCutScript", kPageShortCutScript}, {"PageMusic", kPageMusic},
    {"PageVolume", kPageVolume}, {"PageMusicLoop", kPageMusicLoop}, {"TxtFont", kTxtFont},
    {"EventOnClick", kEventOnClick}, {"EventOnShiftClick", kEventOnShiftClick}, {"EventOnEnter", kEventOnEnter},
    {"EventOnPenMoving", kEventOnPenMoving}, {"EventOnChanged", kEventOnChanged},
    {"EventOnUsingItem", kEventOnUsingItem}, {"EventOnMovingItem", kEventOnMovingItem},
    {"EventOnTrigger", kEventOnTrigger}, {"EventOnHotLink", kEventOnHotLink}, {"EKeyLeft", kEKeyLeft},
    {"EKeyRight", kEKeyRight}, {"EKeyUp", kEKeyUp}, {"EKeyDown", kEKeyDown}, {"maskAnimation", kMaskAnimation},
    {"SmallMapPositionOffset", kSmallMapPositionOffset}, {"HitTitle", kHitTitle},
    {"HitFromStringTable", kHitFromStringTable}, {"OnHitEvent", kOnHitEvent}, {"XDocking", kXDocking},
    {"YDocking", kYDocking}, {"MousebgAnim", kMousebgAnim}, {"autoCloseTime", kAutoCloseTime},
    {"bgAnimation", kBgAnimation}, {"ftAnimation", kFtAnimation}, {"Alignment", kAlignment}, {"Title", kTitle},
    {"EmbedHitText", kEmbedHitText}, {"CheckedAnimation", kCheckedAnimation},
    {"UncheckAnimation", kUncheckAnimation}, {"GroupID", kGroupID}, {"ShowText", kShowText},
    {"Readonly", kReadonly}, {"Numericonly", kNumericonly}, {"MultiLine", kMultiLine}, {"Password", kPassword},
    {"AutoClearTime", kAutoClearTime}, {"AutoShift", kAutoShift}, {"MaxLengthPerLine", kMaxLengthPerLine},
    {"MaxSize", kMaxSize}, {"MaxValue", kMaxValue}, {"ProgressRect", kProgressRect}, {"ZoneCode", kZoneCode},
    {"ZoneWidth", kZoneWidth}, {"ZoneHeight", kZoneHeight}, {"Direction", kDirection},
    {"SelectedAnimation", kSelectedAnimation}, {"GridItemMode", kGridItemMode}, {"DisableDrag", kDisableDrag},
    {"AttatchedItem", kAttatchedItem}, {"GridBindType", kGridBindType}, {"GridBindIndex", kGridBindIndex},
    {"rollType", kRollType}, {"rollRate", kRollRate}, {"TriggerType", kTriggerType},
    {"TriggerTime", kTriggerTime}, {"NeedRepeat", kNeedRepeat}, {"SelectMask", kSelectMask},
    {"SelectMaskOffset", kSelectMaskOffset}, {"SelectMaskUpDown", kSelectMaskUpDown},
    {"pageUpAnimation", kPageUpAnimation}, {"pageUpULAnimation", kPageUpULAnimation},
    {"pageDownAnimation", kPageDownAnimation}, {"pageDownHLAnimation", kPageDownHLAnimation},
    {"pageAnimationWidth", kPageAnimationWidth}, {"pageAnimationHeight", kPageAnimationHeight},
    {"pageCtrlLayout", kPageCtrlLayout}, {"ColumnsInfo", kColumnsInfo}, {"ColumnsFont", kColumnsFont},
    {"ColumnsReference", kColumnsReference}, {"ColumnsCountRef", kColumnsCountRef},
    {"ListSortInfo", kListSortInfo}, {"CommonColor", kCommonColor}, {"SelectColor", kSelectColor},
    {"ShowColumn", kShowColumn}, {"DynamicDataSource", kDynamicDataSource},
    {"AniItemTextAlign", kAniItemTextAlign}, {"DataBindType", kDataBindType}, {"AniItemHeight", kAniItemHeight},
    {"NoAutoTrigger", kNoAutoTrigger}, {"DataBind", kDataBind},
};

// Open addressing over the lower-cased names, hashed on the length and four characters. Every
// name is made of letters, so OR-ing 0x20 into a character lower-cases it, and a character that
// is no letter (or lies beyond ASCII) can never equal a stored one.
class KeyTable {
public:
    // Longest name a slot can hold. The constructor copies names without checking their length, so
    // this must grow before a longer name joins kKeyNames; Find turns away longer input before it
    // touches the table.
    static constexpr size_t kLongest = 31;

    // Fills the table once from kKeyNames. Each name is stored already lower-cased, so a lookup
    // has to fold only the text that comes from the file.
    KeyTable() {
        for (const KeyName& k : kKeyNames) {
            std::string_view name(k.name);
            Slot fresh;
            fresh.key = k.key;
            fresh.size = static_cast<uint8_t>(name.size());
            for (size_t i = 0; i < name.size(); ++i)
                fresh.name[i] = VXChar(name[i] | 0x20);
            // Hashing the lower-cased copy gives the same slot as any spelling of the name met
            // later, since Hash folds its characters as well. On a collision the name moves to the
            // next free slot, going round from the last slot to the first.
            size_t slot = Hash(fresh.name, name.size());
            while (slots_[slot].key != kNone)
                slot = (slot + 1) % kSlots;
            slots_[slot] = fresh;
        }
    }

    // Compares without regard to letter case and expects the key to be trimmed already, since a
    // blank inside it counts as a character. Gives kNone for a name that is not in the table.
    Key Find(Text key) const {
        size_t n = key.size();
        // Hash reads the first two characters, so a shorter key must not get past this point. A
        // key above the limit cannot match a stored name and is dropped before any hashing.
        if (n < 2 || n > kLongest)
            return kNone;
        const VXChar* p = key.data();
        // Follows the same path of slots as the constructor did. The loop has no counter: it ends
        // at a match or at a free slot, so the table must never become full, and a name must never
        // be taken out by simply freeing its slot, which would cut off names stored beyond it.
        for (size_t slot = Hash(p, n);; slot = (slot + 1) % kSlots) {
            const Slot& s = slots_[slot];
            if (s.key == kNone)
                return kNone;
            // The length is compared first, which also keeps Same from reading beyond the end of
            // either text.
            if (s.size == n && Same(p, s.name, n))
                return s.key;
        }
    }

private:
    // Enlarge this along with the key list: more free slots mean shorter searches, and at least
    // one free slot is what stops the search for an unknown name.
    static constexpr size_t kSlots = 256; // a power of two well above the 88 keys
    // One entry of the table. A default slot has key kNone and counts as free; the size is kept so
    // that most mismatches are settled without looking at the characters.
    struct Slot {
        Key key = kNone;
        uint8_t size = 0;
        VXChar name[kLongest + 1] = {};
    };
    // Four units a step (the last step may overlap the one before); names are at least two long.
    static bool Same(const VXChar* text, const VXChar* lower, size_t n) {
        // One 0x20 for each of the four 16-bit units in a 64-bit word, so a single OR folds four
        // characters. Only the file's text needs it, as the stored name carries the bit already.
        constexpr uint64_t kFold = 0x0020002000200020ull;
        // Copying through memcpy allows the read to start at any character, whatever its
        // alignment, which a direct 64-bit access would not.
        auto load = [](const VXChar* at) {
            uint64_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        };
        // Two and three characters are compared singly, because the last step below starts at n -
        // 4 and would otherwise begin before the text.
        if (n < 4) {
            for (size_t i = 0; i < n; ++i)
                if (VXChar(text[i] | 0x20) != lower[i])
                    return false;
            return true;
        }
        size_t i = 0;
        // Stops while one to four units are still left for the final comparison. With n = 5 it
        // checks units 0 to 3 and the return checks 1 to 4; with n = 4 it does not run at all;
        // with n = 8 it checks 0 to 3 and the return 4 to 7.
        for (; i + 4 < n; i += 4)
            if ((load(text + i) | kFold) != load(lower + i))
                return false;
        return (load(text + n - 4) | kFold) == load(lower + n - 4);
    }
    // Mixes the length with the first, second, middle and last character. "Title" has n = 5 and
    // uses t, i, the t at index 2 and the e at index 4. Names that agree in all of these share a
    // slot and are told apart by Same, so the choice affects speed but not the result.
    static size_t Hash(const VXChar* text, size_t n) {
        uint32_t h = uint32_t(n) * 0x9E3779B1u;
        h ^= uint32_t(text[0] | 0x20) * 0x85EBCA6Bu;
        h ^= uint32_t(text[1] | 0x20) * 0xC2B2AE35u;
        h ^= uint32_t(text[n / 2] | 0x20) * 0x27D4EB2Fu;
        h ^= uint32_t(text[n - 1] | 0x20) * 0x165667B1u;
        // The upper half is folded into the lower before the remainder is taken. With 256 slots
        // the remainder looks at the low eight bits alone, and the upper bits of the products
        // would otherwise be lost.
        return (h ^ (h >> 16)) % kSlots;
    }
    Slot slots_[kSlots];
};

// The table is built on the first call and only read from then on. Initialisation of a local
// static is guarded by the language, so two first calls at once still build it a single time.
Key FindKey(Text key) {
    static const KeyTable table;
    return table.Find(key);
}

// Gives the type's name in 16-bit text for the messages below. The view points into strings that
// live as long as the process, so it may be held after the call.
std::u16string_view TypeName(uint32_t type) {
    // Widened once: messages are written on every misplaced property.
    static const auto kNames = [] {
        std::array<std::u16string, VX_UI_TYPE_LAST + 2> names;
        for (uint32_t t = 0; t <= VX_UI_TYPE_LAST + 1; ++t)
            names[t] = VXUIWiden(VXUIControlTypeName(t));
        return names;
    }();
    // A code beyond the last type is answered with entry 0 instead of reading past the array.
    return kNames[type <= VX_UI_TYPE_LAST ? type : 0];
}

// Reports a property that belongs to another type of control. Like the helpers after it, this only
// replaces the last error text: the parse is not stopped, the record stays as it was, and a later
// message overwrites this one. The key appears in the letter case of the file.
void MustBeFor(Text key, uint32_t type) {
    VXUISetLastError({u"Property: [", key, u"] must be for ControlType: [", TypeName(type), u"]"});
}
void MustBeFor(Text key, uint32_t a, uint32_t b) {
    VXUISetLastError(
        {u"Property: [", key, u"] must be for ControlType: [", TypeName(a), u"] || [", TypeName(b), u"]"});
}
// Here the type is the one that was refused, whereas in MustBeFor it is the one that would have
// been accepted.
void NotFor(Text key, uint32_t type) { VXUISetLastError({u"Property: [", key, u"] is not for: [", TypeName(type), u"]"}); }
void NotForControlType(Text key, uint32_t type) {
    VXUISetLastError({u"Property: [", key, u"] is not for ControlType: [", TypeName(type), u"]"});
}

// A negative number wraps round on the cast, so -1 is stored as 4294967295. Callers with narrower
// fields cut the result down further and keep its low bits: 65537 becomes 1 in a 16-bit field.
uint32_t Number(Text value) { return static_cast<uint32_t>(ParseNumber(value)); }
// Reduces any number other than 0, negative ones included, to 1, so that fields set through it
// hold just 0 or 1.
uint8_t Flag(Text value) { return ParseNumber(value) != 0 ? 1 : 0; }

// A checked downcast that trusts the record's type code in place of runtime type information. T
// must be the record class that belongs to the code passed in, as the compiler cannot verify the
// pair. The null answer lets callers try one type after another in an if chain.
template <class T> T* As(TItemBase* r, uint32_t type) { return r->type == type ? static_cast<T*>(r) : nullptr; }

// The title is a separate member of each of these record classes, not of their common base, so it
// has to be reached through the exact type. A new record class with a title needs a case here, or
// its Title lines end in an error message.
VXUIRecordText* TitleOf(TItemBase* r) {
    switch (r->type) {
    case VX_UI_TYPE_EDITOR: return &static_cast<TUIEditor*>(r)->Title;
    case VX_UI_TYPE_LABEL: return &static_cast<TUILabel*>(r)->Title;
    case VX_UI_TYPE_MARQUEE: return &static_cast<TUIMarQuee*>(r)->Title;
    case VX_UI_TYPE_CHECKBOX: return &static_cast<TUICheckBox*>(r)->Title;
    case VX_UI_TYPE_ANIBUTTON: return &static_cast<TUIAniButton*>(r)->Title;
    case VX_UI_TYPE_RADIOBOX: return &static_cast<TUIRadioBox*>(r)->Title;
    case VX_UI_TYPE_HIDEOBJECT: return &static_cast<TUIHideObject*>(r)->Title;
    case VX_UI_TYPE_CHATBULLETIN: return &static_cast<TUIChatBulletin*>(r)->Title;
    case VX_UI_TYPE_TRIGGERBTN: return &static_cast<TUITriggerBtn*>(r)->Title;
    default: return nullptr;
    }
}

// Every type but the hidden object is treated as derived from TUIAnimation. A new record class
// without that base must be excluded here, because the cast would otherwise write into unrelated
// memory.
TUIAnimation* Animated(TItemBase* r) {
    return r->type == VX_UI_TYPE_HIDEOBJECT ? nullptr : static_cast<TUIAnimation*>(r);
}

// A record's text: in the page's arena when the record lives there, else its own copy.
void Store(VXUIPageParser& parser, TItemBase* r, VXUIRecordText& field, Text value) {
    // Both conditions are needed: a record created outside the arena keeps its own copy even while
    // the parser has an arena, and a record marked as living in one can still be filled by a
    // parser that has none.
    if (r->inArena && parser.arena)
        field.AssignIn(*parser.arena, value);
    else
        field = value;
}

// Reads "slot:kind:data" with an optional fourth number. "1:2:3" puts kind 2, data 3 and extra 0
// into slot 1, and "1:2:3:4" does the same with extra 4. A slot named again is overwritten, and
// one without a fourth number gets its extra word cleared.
void DataBind(TItemBase* r, Text value) {
    int32_t v[4];
    uint32_t found = VXUIParseIntTuple(value, u':', v, 4);
    // Fewer than three numbers, or a slot the type does not have, bind nothing.
    if (found < 3 || v[0] < 0)
        return;
    // The slot number is known not to be negative by now; cast earlier, -1 would have asked for
    // slot 4294967295. Which slots exist is decided by the record itself.
    VXUIBindSlot* slot = r->BindSlot(static_cast<uint32_t>(v[0]));
    if (!slot)
        return;
    slot->kindWord = static_cast<uint32_t>(v[1]);
    slot->dataWord = static_cast<uint32_t>(v[2]);
    slot->extraWord = found > 3 ? static_cast<uint32_t>(v[3]) : 0;
}

// Keys of the list type alone.
void ListProperty(TItemBase* r, Key which, Text key, Text value) {
    // The type is checked once for all list keys, so the cases below can write to the list
    // directly.
    TUIAniList* list = As<TUIAniList>(r, VX_UI_TYPE_ANILIST);
    if (!list) {
        MustBeFor(key, VX_UI_TYPE_ANILIST);
        return;
    }
    switch (which) {
    case kSelectMask: list->SelectMask = VXUIParseAnimationId(value); break;
    case kSelectMaskOffset: list->SelectMaskOffset = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case kSelectMaskUpDown: list->SelectMaskUpDown = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case kPageUpAnimation: list->pageUpAnimation = VXUIParseAnimationId(value); break;
    case kPageUpULAnimation: list->pageUpULAnimation = VXUIParseAnimationId(value); break;
    case kPageDownAnimation: list->pageDownAnimation = VXUIParseAnimationId(value); break;
    case kPageDownHLAnimation: list->pageDownHLAnimation = VXUIParseAnimationId(value); break;
    case kPageAnimationWidth: list->pageAnimationWidth = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case kPageAnimationHeight: list->pageAnimationHeight = static_cast<uint16_t>(Number(value)); break;
    case kPageCtrlLayout: list->pageCtrlLayout = static_cast<uint8_t>(Number(value)); break;
    // The column keys hand over the whole value, already trimmed and cut at the semicolon, and
    // their parsers split it and update the list in place. A semicolon therefore cannot serve as a
    // separator inside such a value.
    case kColumnsInfo: VXUIParseColumnsInfo(*list, value); break;
    case kColumnsFont: VXUIParseColumnsFont(*list, value); break;
    case kColumnsReference: VXUIParseColumnsReference(*list, value); break;
    case kColumnsCountRef: VXUIParseColumnsCountRef(*list, value); break;
    case kListSortInfo: VXUIParseListSortInfo(*list, value); break;
    case kCommonColor: list->CommonColor = VXUIParseColor(value); break;
    case kSelectColor: list->SelectColor = VXUIParseColor(value); break;
    case kShowColumn: list->ShowColumn = Flag(value); break;
    default: break;
    }
}

} // namespace

// Applies one property to the parser's current page or current control, which must have been set
// by earlier lines. Problems are reported through the last error text or passed over in silence,
// never through a return value, and the parse goes on either way.
void VXUIParseProperty(VXUIPageParser& parser, Text rawKey, Text rawValue) {
    Text key = VXUITrim(rawKey);
    Key which = FindKey(key);
    if (which == kNone)
        return; // unknown keys are ignored without a message
    // Everything from the first semicolon on is dropped, and trimming comes second so that blanks
    // before the semicolon go too: " 12 ; note" becomes "12". This happens before the key is
    // considered, so event texts are cut in the same way. The result may be empty, which stores an
    // empty text.
    Text value = VXUITrim(rawValue.substr(0, VXUIFind(rawValue, u';')));

    // Page keys act on the current page, and on nothing before the first page.
    if (which <= kPageMusicLoop) {
        VXUIPageRecord* page = parser.page;
        if (!page)
            return;
        switch (which) {
        case kPageInitScript: page->PageInitScript = value; break;
        case kPageShortCutScript: page->PageShortCutScript = value; break;
        case kPageMusic: page->PageMusic = Number(value); break;
        case kPageVolume: page->PageVolume = Number(value); break;
        // The range test above leaves only kPageMusicLoop for this branch. A further page key
        // needs its own case, or its value would land in this field.
        default: page->PageMusicLoop = Number(value); break;
        }
        return;
    }
    TItemBase* r = parser.control;
    if (!r)
        return; // a control property before the page's first control
    // Kept for the messages and the type tests below; the record's type does not change while its
    // properties are read.
    uint32_t type = r->type;

    switch (which) {
    case kTxtFont: r->TxtFont = static_cast<uint16_t>(Number(value)); break;
    case kEventOnClick: Store(parser, r, r->EventOnClick, value); break;
    case kEventOnShiftClick: Store(parser, r, r->EventOnShiftClick, value); break;
    case kEventOnEnter: Store(parser, r, r->EventOnEnter, value); break;
    case kEventOnPenMoving: Store(parser, r, r->EventOnPenMoving, value); break;
    case kEventOnChanged: Store(parser, r, r->EventOnChanged, value); break;
    case kEventOnUsingItem: Store(parser, r, r->EventOnUsingItem, value); break;
    case kEventOnMovingItem: Store(parser, r, r->EventOnMovingItem, value); break;
    case kEventOnTrigger: Store(parser, r, r->EventOnTrigger, value); break;
    case kEventOnHotLink: Store(parser, r, r->EventOnHotLink, value); break;
    case kEKeyLeft:
    case kEKeyRight:
    case kEKeyUp:
    case kEKeyDown: {
        // Pointers to members, in the order of the enum, let four keys share one body. Both tables
        // must list the directions in the same order.
        static constexpr uint32_t TItemBase::*kNumbers[] = {&TItemBase::EKeyLeft, &TItemBase::EKeyRight,
                                                            &TItemBase::EKeyUp, &TItemBase::EKeyDown};
        static constexpr VXUIRecordText TItemBase::*kScripts[] = {
            &TItemBase::EKeyLeftScript, &TItemBase::EKeyRightScript, &TItemBase::EKeyUpScript,
            &TItemBase::EKeyDownScript};
        size_t k = size_t(which - kEKeyLeft);
        // The number is written first and then read back to choose the path. "7" sets the number
        // and leaves an earlier script as it is; a text that yields 0 resets the number and is
        // stored as the script, and so is a plain "0".
        r->*kNumbers[k] = Number(value);
        // A value that is no number (or 0) is kept as an event text.
        if (r->*kNumbers[k] == 0)
            Store(parser, r, r->*kScripts[k], value);
        break;
    }
    case kMaskAnimation:
        // The hidden object's record has no mask.
        if (TUIAnimation* a = Animated(r))
            a->maskAnimation = VXUIParseAnimationId(value);
        break;
    case kSmallMapPositionOffset:
        if (TUISmallMap* m = As<TUISmallMap>(r, VX_UI_TYPE_SMALLMAP)) {
            // "10:-5" gives X 10 and Y 4294967291, the unsigned form of -5; a lone "10" gives Y 0.
            int32_t xy[2];
            VXUIParseIntTuple(value, u':', xy, 2);
            m->PositionOffsetX = static_cast<uint32_t>(xy[0]);
            m->PositionOffsetY = static_cast<uint32_t>(xy[1]);
        } else {
            MustBeFor(key, VX_UI_TYPE_SMALLMAP);
        }
        break;
    case kHitTitle: Store(parser, r, r->HitTitle, value); break;
    case kHitFromStringTable: r->HitFromStringTable = Number(value); break;
    case kOnHitEvent: Store(parser, r, r->OnHitEvent, value); break;
    case kXDocking: r->XDocking = static_cast<uint8_t>(Number(value)); break;
    case kYDocking: r->YDocking = static_cast<uint8_t>(Number(value)); break;
    // Unlike maskAnimation, which passes over the hidden object silently, this key leaves a
    // message for it.
    case kMousebgAnim:
        if (TUIAnimation* a = Animated(r))
            a->MousebgAnim = VXUIParseAnimationId(value);
        else
            NotFor(key, VX_UI_TYPE_HIDEOBJECT);
        break;
    case kAutoCloseTime: r->autoCloseTime = Number(value); break;
    case kBgAnimation:
        // These four types are left alone without a message. The cast below is made without any
        // further check, so a record class that does not derive from TUIAnimation has to be listed
        // here.
        if (type != VX_UI_TYPE_HIDEOBJECT && type != VX_UI_TYPE_ZONEMAP && type != VX_UI_TYPE_QUESTFORM &&
            type != VX_UI_TYPE_CHATEDITOR)
            static_cast<TUIAnimation*>(r)->bgAnimation = VXUIParseAnimationId(value);
        break;
    case kFtAnimation: {
        // Parsed ahead of the type tests because each of the three record classes has its own
        // ftAnimation member and the same id goes to whichever matches.
        uint32_t id = VXUIParseAnimationId(value);
        if (auto* b = As<TUIAniButton>(r, VX_UI_TYPE_ANIBUTTON))
            b->ftAnimation = id;
        else if (auto* p = As<TUIAnimationProgress>(r, VX_UI_TYPE_IMAGE_PROGRESS))
            p->ftAnimation = id;
        else if (auto* z = As<TUIZoneMap>(r, VX_UI_TYPE_ZONEMAP))
            z->ftAnimation = id;
        else
            MustBeFor(key, VX_UI_TYPE_IMAGE_PROGRESS, VX_UI_TYPE_ANIBUTTON);
        break;
    }
    case kAlignment: {
        // The number is read once and then narrowed to suit each record: the label and the trigger
        // button keep 16 bits, the editor 8.
        uint32_t n = Number(value);
        if (auto* l = As<TUILabel>(r, VX_UI_TYPE_LABEL))
            l->Alignment = static_cast<uint16_t>(n);
        else if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR))
            e->Alignment = static_cast<uint8_t>(n);
        else if (auto* b = As<TUIAniButton>(r, VX_UI_TYPE_ANIBUTTON))
            b->Alignment = n;
        else if (auto* t = As<TUITriggerBtn>(r, VX_UI_TYPE_TRIGGERBTN))
            t->Alignment = static_cast<uint16_t>(n);
        else
            MustBeFor(key, VX_UI_TYPE_EDITOR, VX_UI_TYPE_ANIBUTTON);
        break;
    }
    case kTitle:
        if (VXUIRecordText* title = TitleOf(r))
            Store(parser, r, *title, value);
        else
            NotForControlType(key, type);
        break;
    case kEmbedHitText: {
        // The text goes into an array inside the record, not into the arena, so it is cut to leave
        // room for a closing zero.
        size_t n = std::min<size_t>(value.size(), VX_UI_EMBED_HINT_UNITS - 1);
        // Clearing the whole array first supplies that closing zero and removes the tail of a
        // longer text set by an earlier line.
        std::fill(std::begin(r->EmbedHitText), std::end(r->EmbedHitText), VXChar(0));
        std::copy(value.begin(), value.begin() + n, r->EmbedHitText);
        break;
    }
    case kCheckedAnimation:
    case kUncheckAnimation: {
        // The two keys differ only in the member they fill. The conditional expressions below
        // select the member itself, not its value, which is why they can stand on the left of an
        // assignment.
        bool checked = which == kCheckedAnimation;
        uint32_t id = VXUIParseAnimationId(value);
        if (auto* c = As<TUICheckBox>(r, VX_UI_TYPE_CHECKBOX))
            (checked ? c->CheckedAnimation : c->UncheckAnimation) = id;
        else if (auto* b = As<TUIRadioBox>(r, VX_UI_TYPE_RADIOBOX))
            (checked ? b->CheckedAnimation : b->UncheckAnimation) = id;
        else
            NotFor(key, type);
        break;
    }
    case kGroupID:
    case kShowText:
        if (auto* b = As<TUIRadioBox>(r, VX_UI_TYPE_RADIOBOX))
            (which == kGroupID ? b->GroupID : b->ShowText) = Number(value);
        else
            NotFor(key, type);
        break;
    case kReadonly:
    case kNumericonly:
    case kMultiLine:
    case kPassword:
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR)) {
            // All four switches are stored as 0 or 1, whatever number the file gives.
            uint8_t on = Flag(value);
            if (which == kReadonly)
                e->Readonly = on;
            else if (which == kNumericonly)
                e->Numericonly = on;
            else if (which == kMultiLine)
                e->MultiLine = on;
            else
                e->Password = on;
        } else {
            MustBeFor(key, VX_UI_TYPE_EDITOR);
        }
        break;
    case kAutoClearTime:
    case kAutoShift: {
        bool clear = which == kAutoClearTime;
        // The time keeps the low 16 bits of its number while the shift is reduced to 0 or 1, so
        // "AutoShift: 5" stores 1.
        uint16_t n = clear ? static_cast<uint16_t>(Number(value)) : Flag(value);
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR))
            clear ? void(e->AutoClearTime = n) : void(e->AutoShift = static_cast<uint8_t>(n));
        else if (auto* c = As<TUIChatBulletin>(r, VX_UI_TYPE_CHATBULLETIN))
            (clear ? c->AutoClearTime : c->AutoShift) = n;
        else if (auto* sb = As<TUISystemBulletin>(r, VX_UI_TYPE_SYSTEMBULLETIN))
            (clear ? sb->AutoClearTime : sb->AutoShift) = n;
        else
            NotFor(key, type);
        break;
    }
    case kMaxLengthPerLine:
    case kMaxSize:
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR)) {
            if (which == kMaxSize)
                e->MaxSize = Number(value);
            else
                e->MaxLengthPerLine = static_cast<uint16_t>(Number(value));
        } else {
            MustBeFor(key, VX_UI_TYPE_EDITOR);
        }
        break;
    case kMaxValue:
    case kProgressRect:
    case kDirection:
        // One type test serves three keys that take different forms of value: a plain number for
        // MaxValue and Direction, a rectangle for ProgressRect.
        if (auto* p = As<TUIAnimationProgress>(r, VX_UI_TYPE_IMAGE_PROGRESS)) {
            if (which == kMaxValue)
                p->MaxValue = Number(value);
            else if (which == kProgressRect)
                p->ProgressRect = VXUIParseRect(value);
            else
                p->Direction = Number(value);
        } else {
            MustBeFor(key, VX_UI_TYPE_IMAGE_PROGRESS);
        }
        break;
    case kZoneCode:
    case kZoneWidth:
    case kZoneHeight:
        if (auto* m = As<TUISmallMap>(r, VX_UI_TYPE_SMALLMAP))
            (which == kZoneCode ? m->ZoneCode : which == kZoneWidth ? m->ZoneWidth : m->ZoneHeight) = Number(value);
        else
            MustBeFor(key, VX_UI_TYPE_SMALLMAP);
        break;
    case kSelectedAnimation:
    case kGridItemMode:
    case kDisableDrag:
    case kAttatchedItem:
    case kGridBindType:
    case kGridBindIndex:
        if (auto* g = As<TUIGridItem>(r, VX_UI_TYPE_GRIDITEM)) {
            // The default branch stands for kGridBindIndex. A key added to the outer group without
            // a case here would overwrite that member.
            switch (which) {
            case kSelectedAnimation: g->SelectedAnimation = VXUIParseAnimationId(value); break;
            case kGridItemMode: g->GridItemMode = static_cast<uint16_t>(Number(value)); break;
            case kDisableDrag: g->DisableDrag = static_cast<uint16_t>(Number(value)); break;
            case kAttatchedItem: g->AttatchedItem = Number(value); break;
            case kGridBindType: g->GridBindType = static_cast<uint16_t>(Number(value)); break;
            default: g->GridBindIndex = static_cast<uint16_t>(Number(value)); break;
            }
        } else {
            MustBeFor(key, VX_UI_TYPE_GRIDITEM);
        }
        break;
    case kRollType:
    case kRollRate:
        if (auto* m = As<TUIMarQuee>(r, VX_UI_TYPE_MARQUEE))
            (which == kRollType ? m->rollType : m->rollRate) = static_cast<uint16_t>(Number(value));
        else
            MustBeFor(key, VX_UI_TYPE_MARQUEE);
        break;
    case kTriggerType:
    case kTriggerTime:
    case kNeedRepeat:
        // NeedRepeat is stored as a number and not through Flag, so "2" stays 2.
        if (auto* t = As<TUITriggerBtn>(r, VX_UI_TYPE_TRIGGERBTN)) {
            if (which == kTriggerType)
                t->TriggerType = Number(value);
            else if (which == kTriggerTime)
                t->TriggerTime = Number(value);
            else
                t->NeedRepeat = static_cast<uint16_t>(Number(value));
        } else {
            MustBeFor(key, VX_UI_TYPE_TRIGGERBTN);
        }
        break;
    case kSelectMask:
    case kSelectMaskOffset:
    case kSelectMaskUpDown:
    case kPageUpAnimation:
    case kPageUpULAnimation:
    case kPageDownAnimation:
    case kPageDownHLAnimation:
    case kPageAnimationWidth:
    case kPageAnimationHeight:
    case kPageCtrlLayout:
    case kColumnsInfo:
    case kColumnsFont:
    case kColumnsReference:
    case kColumnsCountRef:
    case kListSortInfo:
    case kCommonColor:
    case kSelectColor:
    // The type check and its message are left to ListProperty. A new list key must be named both
    // in this group and in the switch there; missing from either, it is dropped without a message.
    case kShowColumn: ListProperty(r, which, key, value); break;
    case kDynamicDataSource:
        // The list and the zone map each declare this member themselves, hence the two separate
        // casts.
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST))
            l->DynamicDataSource = Number(value);
        else if (auto* z = As<TUIZoneMap>(r, VX_UI_TYPE_ZONEMAP))
            z->DynamicDataSource = Number(value);
        else
            MustBeFor(key, VX_UI_TYPE_ANILIST);
        break;
    case kAniItemTextAlign:
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST))
            l->AniItemTextAlign = static_cast<uint8_t>(Number(value));
        else
            MustBeFor(key, VX_UI_TYPE_ANILIST);
        break;
    case kDataBindType:
        if (auto* l = As<TUILabel>(r, VX_UI_TYPE_LABEL)) {
            // The value is a type with an optional parameter after a colon. "2:15" stores type 2
            // and parameter 15. "1:15" stores type 1 and ignores the 15, as only types from 2
            // upward take a parameter, and a plain "2" leaves the parameter as it was.
            size_t colon = VXUIFind(value, u':');
            // Kept signed and at full width for the test below, so a negative type never reads a
            // parameter even though its low 16 bits are stored.
            int32_t n = ParseNumber(value.substr(0, colon));
            l->DataBindType = static_cast<uint16_t>(n);
            if (n >= 2 && colon < value.size())
                l->DataBindParam = Number(value.substr(colon + 1));
        } else {
            MustBeFor(key, VX_UI_TYPE_LABEL);
        }
        break;
    case kAniItemHeight:
    case kNoAutoTrigger:
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST)) {
            if (which == kAniItemHeight)
                l->AniItemHeight = static_cast<uint16_t>(Number(value));
            else
                l->NoAutoTrigger = Flag(value);
        } else {
            MustBeFor(key, VX_UI_TYPE_ANILIST);
        }
        break;
    // No type is tested here: the record's own BindSlot decides whether the slot exists, and a
    // binding it does not accept is ignored without a message.
    case kDataBind: DataBind(r, value); break;
    default: break;
    }
}
