// Property lines of the page text form: ".Key: value" under a page or a control.
#include "ui/VXUIPageFile.h"
#include "ui/VXUIText.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string_view;

std::u16string TypeName(uint32_t type) { return VXUIWiden(VXUIControlTypeName(type)); }

void Message(std::initializer_list<std::u16string_view> parts) {
    std::u16string text;
    for (std::u16string_view p : parts)
        text.append(p);
    VXUISetLastError(text);
}
void MustBeFor(Text key, uint32_t type) {
    Message({u"Property: [", key, u"] must be for ControlType: [", TypeName(type), u"]"});
}
void MustBeFor(Text key, uint32_t a, uint32_t b) {
    Message({u"Property: [", key, u"] must be for ControlType: [", TypeName(a), u"] || [", TypeName(b), u"]"});
}
void NotFor(Text key, uint32_t type) { Message({u"Property: [", key, u"] is not for: [", TypeName(type), u"]"}); }
void NotForControlType(Text key, uint32_t type) {
    Message({u"Property: [", key, u"] is not for ControlType: [", TypeName(type), u"]"});
}

uint32_t Number(Text value) { return static_cast<uint32_t>(VXUIReadNumber(value)); }
uint8_t Flag(Text value) { return VXUIReadNumber(value) != 0 ? 1 : 0; }

// The length is known at compile time, so most keys are told apart without a compare.
template <size_t N> bool Is(Text key, const char (&name)[N]) {
    return key.size() == N - 1 && VXUIEqualsNoCase(key, std::string_view(name, N - 1));
}
bool Is(Text key, std::string_view name) { return key.size() == name.size() && VXUIEqualsNoCase(key, name); }

template <class T> T* As(TItemBase* r, uint32_t type) { return r->type == type ? static_cast<T*>(r) : nullptr; }

std::u16string* TitleOf(TItemBase* r) {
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

TUIAnimation* Animated(TItemBase* r) {
    return r->type == VX_UI_TYPE_HIDEOBJECT ? nullptr : static_cast<TUIAnimation*>(r);
}

bool PageProperty(VXUIPageRecord* page, Text key, Text value) {
    std::u16string* text = nullptr;
    uint32_t* number = nullptr;
    if (Is(key, "PageInitScript"))
        text = page ? &page->PageInitScript : nullptr;
    else if (Is(key, "PageShortCutScript"))
        text = page ? &page->PageShortCutScript : nullptr;
    else if (Is(key, "PageMusic"))
        number = page ? &page->PageMusic : nullptr;
    else if (Is(key, "PageVolume"))
        number = page ? &page->PageVolume : nullptr;
    else if (Is(key, "PageMusicLoop"))
        number = page ? &page->PageMusicLoop : nullptr;
    else
        return false;
    if (text)
        *text = value;
    if (number)
        *number = Number(value);
    return true;
}

// Keys every control takes. True when the key was one of them.
bool CommonProperty(TItemBase* r, Text key, Text value) {
    struct TextKey {
        std::string_view name;
        std::u16string TItemBase::*field;
    };
    static const TextKey kEvents[] = {
        {"EventOnClick", &TItemBase::EventOnClick},         {"EventOnShiftClick", &TItemBase::EventOnShiftClick},
        {"EventOnEnter", &TItemBase::EventOnEnter},         {"EventOnPenMoving", &TItemBase::EventOnPenMoving},
        {"EventOnChanged", &TItemBase::EventOnChanged},     {"EventOnUsingItem", &TItemBase::EventOnUsingItem},
        {"EventOnMovingItem", &TItemBase::EventOnMovingItem}, {"EventOnTrigger", &TItemBase::EventOnTrigger},
        {"EventOnHotLink", &TItemBase::EventOnHotLink},
    };
    if (Is(key, "TxtFont")) {
        r->TxtFont = static_cast<uint16_t>(Number(value));
        return true;
    }
    for (const TextKey& k : kEvents)
        if (Is(key, k.name)) {
            r->*k.field = value;
            return true;
        }
    struct KeyKey {
        std::string_view name;
        uint32_t TItemBase::*number;
        std::u16string TItemBase::*script;
    };
    static const KeyKey kKeys[] = {
        {"EKeyLeft", &TItemBase::EKeyLeft, &TItemBase::EKeyLeftScript},
        {"EKeyRight", &TItemBase::EKeyRight, &TItemBase::EKeyRightScript},
        {"EKeyUp", &TItemBase::EKeyUp, &TItemBase::EKeyUpScript},
        {"EKeyDown", &TItemBase::EKeyDown, &TItemBase::EKeyDownScript},
    };
    for (const KeyKey& k : kKeys)
        if (Is(key, k.name)) {
            r->*k.number = Number(value);
            if (r->*k.number == 0)
                r->*k.script = value;
            return true;
        }
    return false;
}

void DataBind(TItemBase* r, Text value) {
    int32_t v[4];
    uint32_t found = VXUIParseIntTuple(value, u':', v, 4);
    // Fewer than three numbers, or a slot the type does not have, bind nothing.
    if (found < 3 || v[0] < 0)
        return;
    VXUIBindSlot* slot = r->BindSlot(static_cast<uint32_t>(v[0]));
    if (!slot)
        return;
    slot->kindWord = static_cast<uint32_t>(v[1]);
    slot->dataWord = static_cast<uint32_t>(v[2]);
    slot->extraWord = found > 3 ? static_cast<uint32_t>(v[3]) : 0;
}

// Keys of the list type alone. True when the key was one of them.
bool ListProperty(TItemBase* r, Text key, Text value) {
    static const std::string_view kKeys[] = {
        "SelectMask",         "SelectMaskOffset", "SelectMaskUpDown", "pageUpAnimation",  "pageUpULAnimation",
        "pageDownAnimation",  "pageDownHLAnimation", "pageAnimationWidth", "pageAnimationHeight",
        "pageCtrlLayout",     "ColumnsInfo",      "ColumnsFont",      "ColumnsReference", "ColumnsCountRef",
        "ListSortInfo",       "CommonColor",      "SelectColor",      "ShowColumn",
    };
    size_t which = std::size(kKeys);
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (Is(key, kKeys[i])) {
            which = i;
            break;
        }
    if (which == std::size(kKeys))
        return false;
    TUIAniList* list = As<TUIAniList>(r, VX_UI_TYPE_ANILIST);
    if (!list) {
        MustBeFor(key, VX_UI_TYPE_ANILIST);
        return true;
    }
    switch (which) {
    case 0: list->SelectMask = VXUIParseAnimationId(value); break;
    case 1: list->SelectMaskOffset = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case 2: list->SelectMaskUpDown = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case 3: list->pageUpAnimation = VXUIParseAnimationId(value); break;
    case 4: list->pageUpULAnimation = VXUIParseAnimationId(value); break;
    case 5: list->pageDownAnimation = VXUIParseAnimationId(value); break;
    case 6: list->pageDownHLAnimation = VXUIParseAnimationId(value); break;
    case 7: list->pageAnimationWidth = static_cast<uint16_t>(VXUIParseAnimationId(value)); break;
    case 8: list->pageAnimationHeight = static_cast<uint16_t>(Number(value)); break;
    case 9: list->pageCtrlLayout = static_cast<uint8_t>(Number(value)); break;
    case 10: VXUIParseColumnsInfo(*list, value); break;
    case 11: VXUIParseColumnsFont(*list, value); break;
    case 12: VXUIParseColumnsReference(*list, value); break;
    case 13: VXUIParseColumnsCountRef(*list, value); break;
    case 14: VXUIParseListSortInfo(*list, value); break;
    case 15: list->CommonColor = VXUIParseColor(value); break;
    case 16: list->SelectColor = VXUIParseColor(value); break;
    case 17: list->ShowColumn = Flag(value); break;
    }
    return true;
}

} // namespace

void VXUIParseProperty(VXUIPageParser& parser, Text rawKey, Text rawValue) {
    Text key = VXUITrim(rawKey);
    Text value = VXUITrim(rawValue.substr(0, std::min(rawValue.find(u';'), rawValue.size())));
    if (PageProperty(parser.page, key, value))
        return;
    TItemBase* r = parser.control;
    if (!r)
        return; // a control property before the page's first control
    uint32_t type = r->type;
    if (CommonProperty(r, key, value))
        return;

    if (Is(key, "maskAnimation")) {
        // The hidden object's record has no mask.
        if (TUIAnimation* a = Animated(r))
            a->maskAnimation = VXUIParseAnimationId(value);
    } else if (Is(key, "SmallMapPositionOffset")) {
        if (TUISmallMap* m = As<TUISmallMap>(r, VX_UI_TYPE_SMALLMAP)) {
            int32_t xy[2];
            VXUIParseIntTuple(value, u':', xy, 2);
            m->PositionOffsetX = static_cast<uint32_t>(xy[0]);
            m->PositionOffsetY = static_cast<uint32_t>(xy[1]);
        } else {
            MustBeFor(key, VX_UI_TYPE_SMALLMAP);
        }
    } else if (Is(key, "HitTitle")) {
        r->HitTitle = value;
    } else if (Is(key, "HitFromStringTable")) {
        r->HitFromStringTable = Number(value);
    } else if (Is(key, "OnHitEvent")) {
        r->OnHitEvent = value;
    } else if (Is(key, "XDocking")) {
        r->XDocking = static_cast<uint8_t>(Number(value));
    } else if (Is(key, "YDocking")) {
        r->YDocking = static_cast<uint8_t>(Number(value));
    } else if (Is(key, "MousebgAnim")) {
        if (TUIAnimation* a = Animated(r))
            a->MousebgAnim = VXUIParseAnimationId(value);
        else
            NotFor(key, VX_UI_TYPE_HIDEOBJECT);
    } else if (Is(key, "autoCloseTime")) {
        r->autoCloseTime = Number(value);
    } else if (Is(key, "bgAnimation")) {
        if (type != VX_UI_TYPE_HIDEOBJECT && type != VX_UI_TYPE_ZONEMAP && type != VX_UI_TYPE_QUESTFORM &&
            type != VX_UI_TYPE_CHATEDITOR)
            static_cast<TUIAnimation*>(r)->bgAnimation = VXUIParseAnimationId(value);
    } else if (Is(key, "ftAnimation")) {
        uint32_t id = VXUIParseAnimationId(value);
        if (auto* b = As<TUIAniButton>(r, VX_UI_TYPE_ANIBUTTON))
            b->ftAnimation = id;
        else if (auto* p = As<TUIAnimationProgress>(r, VX_UI_TYPE_IMAGE_PROGRESS))
            p->ftAnimation = id;
        else if (auto* z = As<TUIZoneMap>(r, VX_UI_TYPE_ZONEMAP))
            z->ftAnimation = id;
        else
            MustBeFor(key, VX_UI_TYPE_IMAGE_PROGRESS, VX_UI_TYPE_ANIBUTTON);
    } else if (Is(key, "Alignment")) {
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
    } else if (Is(key, "Title")) {
        if (std::u16string* title = TitleOf(r))
            *title = value;
        else
            NotForControlType(key, type);
    } else if (Is(key, "EmbedHitText")) {
        size_t n = std::min<size_t>(value.size(), VX_UI_EMBED_HINT_UNITS - 1);
        std::fill(std::begin(r->EmbedHitText), std::end(r->EmbedHitText), VXChar(0));
        std::copy(value.begin(), value.begin() + n, r->EmbedHitText);
    } else if (Is(key, "CheckedAnimation") || Is(key, "UncheckAnimation")) {
        bool checked = Is(key, "CheckedAnimation");
        uint32_t id = VXUIParseAnimationId(value);
        if (auto* c = As<TUICheckBox>(r, VX_UI_TYPE_CHECKBOX))
            (checked ? c->CheckedAnimation : c->UncheckAnimation) = id;
        else if (auto* b = As<TUIRadioBox>(r, VX_UI_TYPE_RADIOBOX))
            (checked ? b->CheckedAnimation : b->UncheckAnimation) = id;
        else
            NotFor(key, type);
    } else if (Is(key, "GroupID") || Is(key, "ShowText")) {
        if (auto* b = As<TUIRadioBox>(r, VX_UI_TYPE_RADIOBOX))
            (Is(key, "GroupID") ? b->GroupID : b->ShowText) = Number(value);
        else
            NotFor(key, type);
    } else if (Is(key, "Readonly") || Is(key, "Numericonly") || Is(key, "MultiLine") || Is(key, "Password")) {
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR)) {
            uint8_t on = Flag(value);
            if (Is(key, "Readonly"))
                e->Readonly = on;
            else if (Is(key, "Numericonly"))
                e->Numericonly = on;
            else if (Is(key, "MultiLine"))
                e->MultiLine = on;
            else
                e->Password = on;
        } else {
            MustBeFor(key, VX_UI_TYPE_EDITOR);
        }
    } else if (Is(key, "AutoClearTime") || Is(key, "AutoShift")) {
        bool clear = Is(key, "AutoClearTime");
        uint16_t n = clear ? static_cast<uint16_t>(Number(value)) : Flag(value);
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR))
            clear ? void(e->AutoClearTime = n) : void(e->AutoShift = static_cast<uint8_t>(n));
        else if (auto* c = As<TUIChatBulletin>(r, VX_UI_TYPE_CHATBULLETIN))
            (clear ? c->AutoClearTime : c->AutoShift) = n;
        else if (auto* s = As<TUISystemBulletin>(r, VX_UI_TYPE_SYSTEMBULLETIN))
            (clear ? s->AutoClearTime : s->AutoShift) = n;
        else
            NotFor(key, type);
    } else if (Is(key, "MaxLengthPerLine") || Is(key, "MaxSize")) {
        if (auto* e = As<TUIEditor>(r, VX_UI_TYPE_EDITOR)) {
            if (Is(key, "MaxSize"))
                e->MaxSize = Number(value);
            else
                e->MaxLengthPerLine = static_cast<uint16_t>(Number(value));
        } else {
            MustBeFor(key, VX_UI_TYPE_EDITOR);
        }
    } else if (Is(key, "MaxValue") || Is(key, "ProgressRect")) {
        if (auto* p = As<TUIAnimationProgress>(r, VX_UI_TYPE_IMAGE_PROGRESS)) {
            if (Is(key, "MaxValue"))
                p->MaxValue = Number(value);
            else
                p->ProgressRect = VXUIParseRect(value);
        } else {
            MustBeFor(key, VX_UI_TYPE_IMAGE_PROGRESS);
        }
    } else if (Is(key, "ZoneCode") || Is(key, "ZoneWidth") || Is(key, "ZoneHeight")) {
        if (auto* m = As<TUISmallMap>(r, VX_UI_TYPE_SMALLMAP))
            (Is(key, "ZoneCode") ? m->ZoneCode : Is(key, "ZoneWidth") ? m->ZoneWidth : m->ZoneHeight) = Number(value);
        else
            MustBeFor(key, VX_UI_TYPE_SMALLMAP);
    } else if (Is(key, "Direction")) {
        if (auto* p = As<TUIAnimationProgress>(r, VX_UI_TYPE_IMAGE_PROGRESS))
            p->Direction = Number(value);
        else
            MustBeFor(key, VX_UI_TYPE_IMAGE_PROGRESS);
    } else if (Is(key, "SelectedAnimation") || Is(key, "GridItemMode") || Is(key, "DisableDrag") ||
               Is(key, "AttatchedItem") || Is(key, "GridBindType") || Is(key, "GridBindIndex")) {
        if (auto* g = As<TUIGridItem>(r, VX_UI_TYPE_GRIDITEM)) {
            if (Is(key, "SelectedAnimation"))
                g->SelectedAnimation = VXUIParseAnimationId(value);
            else if (Is(key, "GridItemMode"))
                g->GridItemMode = static_cast<uint16_t>(Number(value));
            else if (Is(key, "DisableDrag"))
                g->DisableDrag = static_cast<uint16_t>(Number(value));
            else if (Is(key, "AttatchedItem"))
                g->AttatchedItem = Number(value);
            else if (Is(key, "GridBindType"))
                g->GridBindType = static_cast<uint16_t>(Number(value));
            else
                g->GridBindIndex = static_cast<uint16_t>(Number(value));
        } else {
            MustBeFor(key, VX_UI_TYPE_GRIDITEM);
        }
    } else if (Is(key, "rollType") || Is(key, "rollRate")) {
        if (auto* m = As<TUIMarQuee>(r, VX_UI_TYPE_MARQUEE))
            (Is(key, "rollType") ? m->rollType : m->rollRate) = static_cast<uint16_t>(Number(value));
        else
            MustBeFor(key, VX_UI_TYPE_MARQUEE);
    } else if (Is(key, "TriggerType") || Is(key, "TriggerTime") || Is(key, "NeedRepeat")) {
        if (auto* t = As<TUITriggerBtn>(r, VX_UI_TYPE_TRIGGERBTN)) {
            if (Is(key, "TriggerType"))
                t->TriggerType = Number(value);
            else if (Is(key, "TriggerTime"))
                t->TriggerTime = Number(value);
            else
                t->NeedRepeat = static_cast<uint16_t>(Number(value));
        } else {
            MustBeFor(key, VX_UI_TYPE_TRIGGERBTN);
        }
    } else if (ListProperty(r, key, value)) {
    } else if (Is(key, "DynamicDataSource")) {
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST))
            l->DynamicDataSource = Number(value);
        else if (auto* z = As<TUIZoneMap>(r, VX_UI_TYPE_ZONEMAP))
            z->DynamicDataSource = Number(value);
        else
            MustBeFor(key, VX_UI_TYPE_ANILIST);
    } else if (Is(key, "AniItemTextAlign")) {
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST))
            l->AniItemTextAlign = static_cast<uint8_t>(Number(value));
        else
            MustBeFor(key, VX_UI_TYPE_ANILIST);
    } else if (Is(key, "DataBindType")) {
        if (auto* l = As<TUILabel>(r, VX_UI_TYPE_LABEL)) {
            size_t used = 0;
            int32_t n = VXUIReadNumber(value, &used);
            l->DataBindType = static_cast<uint16_t>(n);
            size_t colon = value.find(u':', used);
            if (n >= 2 && colon != Text::npos)
                l->DataBindParam = Number(value.substr(colon + 1));
        } else {
            MustBeFor(key, VX_UI_TYPE_LABEL);
        }
    } else if (Is(key, "AniItemHeight") || Is(key, "NoAutoTrigger")) {
        if (auto* l = As<TUIAniList>(r, VX_UI_TYPE_ANILIST)) {
            if (Is(key, "AniItemHeight"))
                l->AniItemHeight = static_cast<uint16_t>(Number(value));
            else
                l->NoAutoTrigger = Flag(value);
        } else {
            MustBeFor(key, VX_UI_TYPE_ANILIST);
        }
    } else if (Is(key, "DataBind")) {
        DataBind(r, value);
    }
}
