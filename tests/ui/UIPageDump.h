// A page chain written out field by field as text, so two ways of reading a page can be compared
// whole: every field that differs from a fresh record's default is one line.
#pragma once

#include "ui/VXUIPageRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace uidump {

inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
            out += hex;
        }
    }
    return out;
}

struct Writer {
    std::string out;
    std::string indent;

    void Num(const char* name, int64_t value, int64_t fallback = 0) {
        if (value != fallback)
            out += indent + name + "=" + std::to_string(value) + "\n";
    }
    void Text(const char* name, std::u16string_view value) {
        if (!value.empty())
            out += indent + name + "=\"" + Narrow(value) + "\"\n";
    }
    void Inline(const char* name, const VXChar* value, size_t units) {
        size_t n = 0;
        while (n < units && value[n])
            ++n;
        Text(name, std::u16string_view(value, n));
    }
};

inline void Record(Writer& w, const TItemBase& r) {
    w.Num("type", r.type);
    w.Num("id", r.id);
    w.Num("rect.left", r.rect.left);
    w.Num("rect.top", r.rect.top);
    w.Num("rect.right", r.rect.right);
    w.Num("rect.bottom", r.rect.bottom);
    w.Num("TxtColor", r.TxtColor);
    w.Num("autoCloseTime", r.autoCloseTime);
    w.Num("TxtFont", r.TxtFont);
    w.Num("layout", r.layout);
    w.Num("Attr", r.Attr);
    w.Num("Opacity", r.Opacity);
    w.Num("AutoResize", r.AutoResize);
    w.Num("bindSlotCount", r.bindSlotCount);
    w.Num("XDocking", r.XDocking);
    w.Num("YDocking", r.YDocking);
    w.Text("EventOnClick", r.EventOnClick);
    w.Text("EventOnEnter", r.EventOnEnter);
    w.Text("EventOnChanged", r.EventOnChanged);
    w.Text("EventOnUsingItem", r.EventOnUsingItem);
    w.Text("EventOnPenMoving", r.EventOnPenMoving);
    w.Text("EventOnMovingItem", r.EventOnMovingItem);
    w.Text("EventOnHotLink", r.EventOnHotLink);
    w.Text("EventOnTrigger", r.EventOnTrigger);
    w.Text("EventOnShiftClick", r.EventOnShiftClick);
    w.Text("HitTitle", r.HitTitle);
    w.Text("OnHitEvent", r.OnHitEvent);
    w.Num("HitFromStringTable", r.HitFromStringTable);
    w.Num("EKeyLeft", r.EKeyLeft);
    w.Num("EKeyRight", r.EKeyRight);
    w.Num("EKeyUp", r.EKeyUp);
    w.Num("EKeyDown", r.EKeyDown);
    w.Text("EKeyLeftScript", r.EKeyLeftScript);
    w.Text("EKeyRightScript", r.EKeyRightScript);
    w.Text("EKeyUpScript", r.EKeyUpScript);
    w.Text("EKeyDownScript", r.EKeyDownScript);
    w.Inline("EmbedHitText", r.EmbedHitText, VX_UI_EMBED_HINT_UNITS);
    for (uint32_t i = 0; i < r.bindSlotCount; ++i) {
        const VXUIBindSlot* s = r.BindSlot(i);
        std::string n = "slot" + std::to_string(i);
        w.Num((n + ".kind").c_str(), s->kindWord);
        w.Num((n + ".data").c_str(), s->dataWord);
        w.Num((n + ".extra").c_str(), s->extraWord);
    }
    if (r.type != VX_UI_TYPE_HIDEOBJECT) {
        const auto& a = static_cast<const TUIAnimation&>(r);
        w.Num("maskAnimation", a.maskAnimation);
        w.Num("bgAnimation", a.bgAnimation);
        w.Num("MousebgAnim", a.MousebgAnim);
    }
    switch (r.type) {
    case VX_UI_TYPE_HIDEOBJECT: w.Text("Title", static_cast<const TUIHideObject&>(r).Title); break;
    case VX_UI_TYPE_ANIBUTTON: {
        const auto& b = static_cast<const TUIAniButton&>(r);
        w.Num("ftAnimation", b.ftAnimation);
        w.Text("Title", b.Title);
        w.Num("Alignment", b.Alignment);
        break;
    }
    case VX_UI_TYPE_ANILIST: {
        const auto& l = static_cast<const TUIAniList&>(r);
        w.Num("SelectMask", l.SelectMask);
        w.Num("SelectMaskOffset", l.SelectMaskOffset);
        w.Num("SelectMaskUpDown", l.SelectMaskUpDown);
        w.Num("pageUpAnimation", l.pageUpAnimation);
        w.Num("pageDownAnimation", l.pageDownAnimation);
        w.Num("pageUpULAnimation", l.pageUpULAnimation);
        w.Num("pageDownHLAnimation", l.pageDownHLAnimation);
        w.Num("pageAnimationHeight", l.pageAnimationHeight);
        w.Num("pageAnimationWidth", l.pageAnimationWidth);
        w.Num("AniItemHeight", l.AniItemHeight);
        w.Num("AniItemTextAlign", l.AniItemTextAlign);
        w.Num("pageCtrlLayout", l.pageCtrlLayout);
        w.Num("ColumnCount", l.ColumnCount);
        w.Num("ColumnsPrepared", int64_t(l.Columns.size()));
        w.Num("ShowColumn", l.ShowColumn);
        w.Num("NoAutoTrigger", l.NoAutoTrigger);
        w.Num("DynamicDataSource", l.DynamicDataSource);
        w.Num("CommonColor", l.CommonColor, 0x8080FF);
        w.Num("SelectColor", l.SelectColor, 0xC0FFC0);
        w.Num("SortColumn", l.SortColumn);
        w.Num("SortDescending", l.SortDescending);
        w.Num("SortKey", l.SortKey);
        for (size_t i = 0; i < l.Columns.size(); ++i) {
            const VXUIColumnInfo& c = l.Columns[i];
            std::string n = "col" + std::to_string(i);
            w.Num((n + ".kind").c_str(), c.kind);
            w.Num((n + ".width").c_str(), c.width);
            w.Num((n + ".font").c_str(), c.font);
            w.Num((n + ".columnNumber").c_str(), c.columnNumber, int64_t(i) + 1);
            w.Num((n + ".countReference").c_str(), c.countReference);
            w.Num((n + ".referenceNumber").c_str(), c.referenceNumber);
            w.Text((n + ".referenceText").c_str(), c.referenceText);
        }
        break;
    }
    case VX_UI_TYPE_CHECKBOX: {
        const auto& c = static_cast<const TUICheckBox&>(r);
        w.Num("CheckedAnimation", c.CheckedAnimation);
        w.Num("UncheckAnimation", c.UncheckAnimation);
        w.Text("Title", c.Title);
        break;
    }
    case VX_UI_TYPE_RADIOBOX: {
        const auto& c = static_cast<const TUIRadioBox&>(r);
        w.Num("CheckedAnimation", c.CheckedAnimation);
        w.Num("UncheckAnimation", c.UncheckAnimation);
        w.Text("Title", c.Title);
        w.Num("GroupID", c.GroupID);
        w.Num("ShowText", c.ShowText);
        break;
    }
    case VX_UI_TYPE_EDITOR: {
        const auto& e = static_cast<const TUIEditor&>(r);
        w.Text("Title", e.Title);
        w.Num("Numericonly", e.Numericonly);
        w.Num("Readonly", e.Readonly);
        w.Num("Password", e.Password);
        w.Num("Alignment", e.Alignment);
        w.Num("AutoShift", e.AutoShift);
        w.Num("MultiLine", e.MultiLine);
        w.Num("AutoClearTime", e.AutoClearTime);
        w.Num("MaxLengthPerLine", e.MaxLengthPerLine, 80);
        w.Num("MaxSize", e.MaxSize);
        break;
    }
    case VX_UI_TYPE_CHATBULLETIN: {
        const auto& c = static_cast<const TUIChatBulletin&>(r);
        w.Num("AutoClearTime", c.AutoClearTime);
        w.Num("AutoShift", c.AutoShift);
        w.Text("Title", c.Title);
        break;
    }
    case VX_UI_TYPE_SYSTEMBULLETIN: {
        const auto& s = static_cast<const TUISystemBulletin&>(r);
        w.Num("AutoClearTime", s.AutoClearTime);
        w.Num("AutoShift", s.AutoShift);
        break;
    }
    case VX_UI_TYPE_QUESTFORM: {
        const auto& q = static_cast<const TUIQuestForm&>(r);
        w.Num("QuestFormValue1", q.QuestFormValue1, 20);
        w.Num("QuestFormValue2", q.QuestFormValue2, 20);
        break;
    }
    case VX_UI_TYPE_CHATEDITOR: {
        const auto& c = static_cast<const TUIChatEditor&>(r);
        w.Num("Reserved1", c.Reserved1);
        w.Num("Reserved2", c.Reserved2);
        break;
    }
    case VX_UI_TYPE_GRIDITEM: {
        const auto& g = static_cast<const TUIGridItem&>(r);
        w.Num("GridReserved1", g.GridReserved1);
        w.Num("GridAnimation", g.GridAnimation);
        w.Num("SelectedAnimation", g.SelectedAnimation);
        w.Num("GridReserved2", g.GridReserved2);
        w.Num("AttatchedItem", g.AttatchedItem);
        w.Num("GridItemMode", g.GridItemMode);
        w.Num("DisableDrag", g.DisableDrag);
        w.Num("GridBindType", g.GridBindType, 1);
        w.Num("GridBindIndex", g.GridBindIndex);
        break;
    }
    case VX_UI_TYPE_IMAGE_PROGRESS: {
        const auto& p = static_cast<const TUIAnimationProgress&>(r);
        w.Num("ftAnimation", p.ftAnimation);
        w.Num("MaxValue", p.MaxValue, 1000);
        w.Num("ProgressRect.left", p.ProgressRect.left);
        w.Num("ProgressRect.top", p.ProgressRect.top);
        w.Num("ProgressRect.right", p.ProgressRect.right);
        w.Num("ProgressRect.bottom", p.ProgressRect.bottom);
        w.Num("Direction", p.Direction);
        break;
    }
    case VX_UI_TYPE_SMALLMAP: {
        const auto& m = static_cast<const TUISmallMap&>(r);
        w.Num("PositionOffsetX", m.PositionOffsetX);
        w.Num("PositionOffsetY", m.PositionOffsetY);
        w.Num("ZoneWidth", m.ZoneWidth);
        w.Num("ZoneHeight", m.ZoneHeight);
        w.Num("ZoneCode", m.ZoneCode);
        break;
    }
    case VX_UI_TYPE_LABEL: {
        const auto& l = static_cast<const TUILabel&>(r);
        w.Text("Title", l.Title);
        w.Num("DataBindType", l.DataBindType);
        w.Num("Alignment", l.Alignment);
        w.Num("DataBindParam", l.DataBindParam);
        break;
    }
    case VX_UI_TYPE_MARQUEE: {
        const auto& m = static_cast<const TUIMarQuee&>(r);
        w.Text("Title", m.Title);
        w.Num("rollType", m.rollType);
        w.Num("rollRate", m.rollRate, 32);
        break;
    }
    case VX_UI_TYPE_ZONEMAP: {
        const auto& z = static_cast<const TUIZoneMap&>(r);
        w.Num("ftAnimation", z.ftAnimation);
        w.Num("DynamicDataSource", z.DynamicDataSource);
        break;
    }
    case VX_UI_TYPE_TRIGGERBTN: {
        const auto& t = static_cast<const TUITriggerBtn&>(r);
        w.Num("Alignment", t.Alignment);
        w.Num("NeedRepeat", t.NeedRepeat);
        w.Num("TriggerType", t.TriggerType);
        w.Num("TriggerTime", t.TriggerTime);
        w.Text("Title", t.Title);
        break;
    }
    default: break;
    }
}

// Records in tree order: a record, its children one step in, then its next sibling.
inline void Tree(Writer& w, const TItemBase* root) {
    struct Pending {
        const TItemBase* record;
        size_t depth;
    };
    std::vector<Pending> pending;
    if (root)
        pending.push_back({root, 1});
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        w.indent.assign(p.depth * 2, ' ');
        std::string parent = p.record->parent ? std::to_string(p.record->parent->id) : "none";
        w.out += w.indent + "record (parent " + parent + ")\n";
        Record(w, *p.record);
        if (p.record->next)
            pending.push_back({p.record->next, p.depth});
        if (p.record->firstChild)
            pending.push_back({p.record->firstChild, p.depth + 1});
    }
    w.indent.clear();
}

inline std::string Chain(const VXUIPageRecord* page) {
    Writer w;
    if (!page)
        w.out += "no page\n";
    for (; page; page = page->next) {
        w.out += "page\n";
        w.Num("id", page->id);
        w.Num("resolution", page->resolution);
        w.Num("PageLayout", page->PageLayout);
        w.Num("PageMusic", page->PageMusic);
        w.Num("PageVolume", page->PageVolume);
        w.Num("PageMusicLoop", page->PageMusicLoop);
        w.Text("PageInitScript", page->PageInitScript);
        w.Text("PageShortCutScript", page->PageShortCutScript);
        w.Inline("name", page->name, VX_UI_PAGE_NAME_UNITS);
        for (const VXUIPageMenu& menu : page->menus) {
            w.out += "menu " + std::to_string(menu.menuId) + "\n";
            for (const VXUIPageMenuItem& item : menu.items) {
                w.out += "  item sep=" + std::to_string(item.separator) + " on=" + std::to_string(item.enabled) +
                         " id=" + std::to_string(item.itemId) + " title=\"" + Narrow(item.title) + "\" event=\"" +
                         Narrow(item.event) + "\"\n";
            }
        }
        Tree(w, page->controls);
    }
    return w.out;
}

} // namespace uidump
