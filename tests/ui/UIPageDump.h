// A page chain written out field by field as text, so two ways of reading a page can be compared
// whole: every field that differs from a fresh record's default is one line.
#pragma once

#include "ui/VXUIPageRecords.h"

#include <cstdint>
#include <cstdio>
#include <memory>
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
            // An escape is six characters and a terminator, because a UTF-16 unit never needs more
            // than four hex digits.
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
            out += hex;
        }
    }
    return out;
}

// Collects the dump in out. The field methods put the current indent before each line, so whoever
// moves to another depth must set it first.
struct Writer {
    std::string out;
    std::string indent;

    // A value equal to its fallback writes nothing, so an absent line means the default. The
    // 64-bit parameter keeps signed and unsigned 32-bit values apart: -1 prints as -1, 0xFFFFFFFF
    // as 4294967295.
    void Num(const char* name, int64_t value, int64_t fallback = 0) {
        if (value != fallback)
            out += indent + name + "=" + std::to_string(value) + "\n";
    }
    void Text(const char* name, std::u16string_view value) {
        if (!value.empty())
            out += indent + name + "=\"" + Narrow(value) + "\"\n";
    }
    // Stops at the first zero or after units characters, whichever comes first, so a fixed array
    // filled to its last unit is not read past its end.
    void Inline(const char* name, const VXChar* value, size_t units) {
        size_t n = 0;
        while (n < units && value[n])
            ++n;
        Text(name, std::u16string_view(value, n));
    }
};

// Writes the part shared by all records first, measured against 0 or empty text, and then the
// class's own fields, whose numbers are measured against a new record of the same type.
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
    // The count was written above, so a slot whose three words are all 0 still shows up as part of
    // the count.
    for (uint32_t i = 0; i < r.bindSlotCount; ++i) {
        const VXUIBindSlot* s = r.BindSlot(i);
        std::string n = "slot" + std::to_string(i);
        w.Num((n + ".kind").c_str(), s->kindWord);
        w.Num((n + ".data").c_str(), s->dataWord);
        w.Num((n + ".extra").c_str(), s->extraWord);
    }
    // The class's own part, walking its field table; a field is shown when it differs from a
    // fresh record's.
    std::unique_ptr<TItemBase, void (*)(TItemBase*)> fresh(VXUIRecordFactory(r.type), VXUIFreeRecordTree);
    // A type for which the factory makes no record has nothing to compare with, so its dump ends
    // after the shared part. The deleter frees the new record on this path too.
    if (!fresh)
        return;
    for (const VXUIRecordField& f : VXUIRecordFields(r.type)) {
        std::string name = f.name;
        switch (f.kind) {
        // Texts are measured against empty, not against the new record: a default text that is not
        // empty would be written each time.
        case VXUIFieldKind::Text: w.Text(f.name, f.Of<VXUIRecordText>(r)); break;
        case VXUIFieldKind::Rect: {
            // The edges are compared one by one, so a rectangle that differs only in its right
            // edge gives a single line.
            const VXUIRect& v = f.Of<VXUIRect>(r);
            const VXUIRect& d = f.Of<VXUIRect>(*fresh);
            w.Num((name + ".left").c_str(), v.left, d.left);
            w.Num((name + ".top").c_str(), v.top, d.top);
            w.Num((name + ".right").c_str(), v.right, d.right);
            w.Num((name + ".bottom").c_str(), v.bottom, d.bottom);
            break;
        }
        case VXUIFieldKind::Columns: {
            const auto& columns = f.Of<std::vector<VXUIColumnInfo>>(r);
            for (size_t i = 0; i < columns.size(); ++i) {
                const VXUIColumnInfo& c = columns[i];
                // Columns are numbered from 0 in the dump, so a difference can be traced to its
                // place in the vector.
                std::string n = "col" + std::to_string(i);
                w.Num((n + ".kind").c_str(), c.kind);
                w.Num((n + ".width").c_str(), c.width);
                w.Num((n + ".font").c_str(), c.font);
                // The expected number is the position plus one: col0 with number 1 and col1 with
                // number 2 write nothing, while col1 with number 5 is written.
                w.Num((n + ".columnNumber").c_str(), c.columnNumber, int64_t(i) + 1);
                w.Num((n + ".countReference").c_str(), c.countReference);
                w.Num((n + ".referenceNumber").c_str(), c.referenceNumber);
                w.Text((n + ".referenceText").c_str(), c.referenceText);
            }
            break;
        }
        case VXUIFieldKind::ColumnCount:
            w.Num(f.name, f.Number(r), f.Number(*fresh));
            // Shows the prepared columns beside the declared count, so a mismatch between the two
            // is visible. The cast is unchecked, so this field kind may only appear in the table
            // of a TUIAniList record.
            w.Num("ColumnsPrepared", int64_t(static_cast<const TUIAniList&>(r).Columns.size()));
            break;
        default: w.Num(f.name, f.Number(r), f.Number(*fresh)); break;
        }
    }
}

// Records in tree order: a record, its children one step in, then its next sibling.
inline void Tree(Writer& w, const TItemBase* root) {
    // Work waiting on an explicit stack instead of recursion, so long sibling chains and deep
    // trees do not use up the call stack.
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
        // The parent's id is printed although the indent already shows the nesting, so a wrong
        // parent link is seen even when the child and sibling links are right.
        std::string parent = p.record->parent ? std::to_string(p.record->parent->id) : "none";
        w.out += w.indent + "record (parent " + parent + ")\n";
        Record(w, *p.record);
        // The sibling goes on the stack before the child, so the child comes off first. For A with
        // child B and sibling C, the order is A, B, C.
        if (p.record->next)
            pending.push_back({p.record->next, p.depth});
        if (p.record->firstChild)
            pending.push_back({p.record->firstChild, p.depth + 1});
    }
    // Clears the last record's indent, or the next page's own fields would be written as if they
    // belonged to it.
    w.indent.clear();
}

inline std::string Chain(const VXUIPageRecord* page) {
    Writer w;
    // Keeps a null chain distinct from a page whose fields are all defaults, which still writes
    // its "page" line.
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
                // Menu items are written whole, zeros and empty texts included, so each item keeps
                // exactly one line.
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
