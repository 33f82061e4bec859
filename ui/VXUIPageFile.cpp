/*
 * Turns page text into a linked list of page records, each with its tree of controls and its
 * menus. LoadDataFromFile and VXUIParsePageText feed lines to VXUIPageParser::Line, which drops
 * blank and comment lines and sends the rest to VXUIParsePageLine, where the key before the first
 * colon picks page, menu, property or control. The parser carries the current page, control, menu
 * and item between lines, so order matters: a Page line must come before its controls, and a
 * control's tab depth is measured from the control before it. The value parsers in the middle keep
 * no state of their own. Failures come back as null, some with a message in a shared last-error
 * string.
 */
#include "ui/VXUIPageFile.h"

#include "core/EncTextFile.h"
#include "core/VXText.h"
#include "ui/VXUIText.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

namespace {

std::u16string g_lastError;

// Longest line the loader looks at.
constexpr size_t kMaxLine = 8192;

using Text = std::u16string_view;

// A result equal to the text's size means the character was not found, so callers compare with
// size() and not with npos.
size_t Find(Text text, VXChar c, size_t from = 0) { return VXUIFind(text, c, from); }

// Splits at every separator (an empty text gives one empty part).
std::vector<Text> Split(Text text, VXChar separator) {
    // The parts are views into the caller's text, which must outlive them.
    std::vector<Text> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == Text::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        // A separator at the very end leaves one more empty part: "12|30|" gives "12", "30" and
        // "". The column parsers drop that last part themselves.
        start = at + 1;
    }
}

// Every page value is read by core's number reader, over the value's own text.
uint32_t Number(Text value) { return static_cast<uint32_t>(ParseNumber(value)); }

// A menu line's value: trimmed, one trailing ";" removed, trimmed again.
Text MenuValue(Text value) {
    // The second trim is for blanks before the semicolon: " 5 ; " becomes "5 ;", then "5 ", then
    // "5".
    value = VXUITrim(value);
    if (!value.empty() && value.back() == u';')
        value = VXUITrim(value.substr(0, value.size() - 1));
    return value;
}

// Cuts the text to units - 1 characters and zeroes the whole field first, so the result is
// terminated and no old characters stay behind it. units must be at least 1, or the subtraction
// wraps.
void CopyInline(VXChar* field, size_t units, Text text) {
    size_t n = std::min(text.size(), units - 1);
    std::fill(field, field + units, VXChar(0));
    std::copy(text.begin(), text.begin() + n, field);
}

// Only leading tabs count as depth; a space ends the count.
size_t CountTabs(Text line) {
    size_t n = 0;
    while (n < line.size() && line[n] == u'\t')
        ++n;
    return n;
}

// A record without a parent is level 1. The climb stops once the level passes VX_UI_MAX_DEPTH, so
// the result is at most that limit plus one.
uint32_t LevelOf(const TItemBase* record) {
    uint32_t level = 1;
    for (const TItemBase* p = record->parent; p && level <= VX_UI_MAX_DEPTH; p = p->parent)
        ++level;
    return level;
}

// Handles every line after the page's first MenuResource. It changes the current page in place and
// returns null on each path, which tells the caller that no new page began.
VXUIPageRecord* ParseMenuLine(VXUIPageParser& parser, Text line) {
    VXUIPageRecord* page = parser.page;
    size_t start = CountTabs(line);
    line = line.substr(start);
    size_t colon = line.find(u':');
    if (colon == Text::npos || !page)
        return nullptr;
    Text key = line.substr(0, colon);
    Text value = MenuValue(line.substr(colon + 1));

    // Looked up again for each line from the two indexes, because push_back may move the menus and
    // items. It stays null until a MenuItem line has followed the current MenuResource, and dotted
    // lines are then ignored.
    VXUIPageMenuItem* item = nullptr;
    if (parser.menu >= 0 && parser.menu < int32_t(page->menus.size()) && parser.item >= 0 &&
        parser.item < int32_t(page->menus[parser.menu].items.size()))
        item = &page->menus[parser.menu].items[parser.item];

    if (!key.empty() && key[0] == u'.') {
        Text name = VXUITrim(key.substr(1));
        if (!item)
            return nullptr;
        if (VXUIEqualsNoCase(name, "Title"))
            item->title = value;
        else if (VXUIEqualsNoCase(name, "MenuEvent"))
            item->event = value;
        else if (VXUIEqualsNoCase(name, "MenuItemID"))
            item->itemId = Number(value);
        else if (VXUIEqualsNoCase(name, "MenuStatus") && VXUIEqualsNoCase(value, "FALSE"))
            item->enabled = 0;
        return nullptr;
    }
    key = VXUITrim(key);
    if (VXUIEqualsNoCase(key, "MenuItem")) {
        if (parser.menu < 0 || parser.menu >= int32_t(page->menus.size())) {
            parser.item = -1;
            return nullptr;
        }
        VXUIPageMenu& menu = page->menus[parser.menu];
        VXUIPageMenuItem fresh;
        fresh.enabled = 1;
        // The value matters only when it is "Separator"; any other text just opens a normal item,
        // whose title and event come from the dotted lines below it.
        fresh.separator = VXUIEqualsNoCase(value, "Separator") ? 1 : 0;
        menu.items.push_back(std::move(fresh));
        parser.item = int32_t(menu.items.size()) - 1;
    } else if (VXUIEqualsNoCase(key, "MenuResource")) {
        // A further menu of the same page: it is appended, and the item index goes back to -1 so
        // that dotted lines cannot reach an item of the menu before.
        VXUIPageMenu menu;
        menu.menuId = Number(value);
        page->menus.push_back(std::move(menu));
        parser.menu = int32_t(page->menus.size()) - 1;
        parser.item = -1;
    }
    return nullptr;
}

// Reads what follows "Page:". For example 12; 800X600; "Main"; PageLayout:2 gives id 12,
// resolution code 1, name Main and PageLayout 2. The caller links the page into the list.
VXUIPageRecord* ParsePage(VXUIPageParser& parser, Text value) {
    std::vector<Text> fields = Split(value, u';');
    if (fields.size() < 3)
        return nullptr; // fewer than two ";"
    VXUIPageRecord* page = new (std::nothrow) VXUIPageRecord();
    if (!page)
        return nullptr;
    try {
        // The first page creates the arena and later pages of the same parser share it. Each page
        // holds a reference, so the memory of its control records lasts as long as the page does.
        if (!parser.arena)
            parser.arena = std::make_shared<VXUIPageArena>();
        page->arena = parser.arena;
    } catch (const std::bad_alloc&) {
        // The page is not linked anywhere yet, so it must be deleted here; running out of memory
        // then looks like any other refused page line.
        delete page;
        return nullptr;
    }
    page->id = Number(VXUITrim(fields[0]));
    page->resolution = VXUIResolutionCode(VXUITrim(fields[1]));
    Text name = VXUITrim(fields[2]);
    // Each quote is removed on its own, so a name with only one of them still works. The trim in
    // the copy below takes off blanks that stood inside the quotes.
    if (!name.empty() && name.front() == u'"')
        name.remove_prefix(1);
    if (!name.empty() && name.back() == u'"')
        name.remove_suffix(1);
    CopyInline(page->name, VX_UI_PAGE_NAME_UNITS, VXUITrim(name));
    if (fields.size() > 3) {
        Text layout = fields[3];
        size_t colon = layout.find(u':');
        if (colon != Text::npos && VXUIEqualsNoCase(VXUITrim(layout.substr(0, colon)), "PageLayout"))
            page->PageLayout = Number(VXUITrim(layout.substr(colon + 1)));
    }
    return page;
}

} // namespace

// The pointer leads into the shared string and holds only until the next message is set or
// cleared.
const VXChar* VXUIGetLastError() { return g_lastError.c_str(); }
void VXUISetLastError(std::u16string_view text) { g_lastError.assign(text); }
void VXUIClearLastError() { g_lastError.clear(); }
void VXUISetLastError(std::initializer_list<std::u16string_view> parts) {
    // The old message goes first, so none of the parts may be a view of it.
    g_lastError.clear();
    for (std::u16string_view p : parts)
        g_lastError.append(p);
}
void VXUIReportTooDeep(std::u16string_view where, uint32_t number) {
    VXUISetLastError({where, u" ", VXUIWiden(std::to_string(number)), u": controls nested deeper than ",
                      VXUIWiden(std::to_string(VX_UI_MAX_DEPTH)), u" levels, page refused!"});
}

// ---- values ----

uint32_t VXUIParseIntTuple(Text text, VXChar separator, int32_t* values, uint32_t count) {
    // Writes all count values, with 0 for the missing ones, and returns how many parts the text
    // had. "5,7" with count 4 gives 5, 7, 0, 0 and returns 2.
    uint32_t found = 0;
    size_t start = 0;
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = 0;
        // After the last part start is size + 1, which ends the reading. A start equal to the size
        // still counts as an empty part, so an empty text returns 1.
        if (start > text.size())
            continue;
        size_t end = Find(text, separator, start);
        values[i] = ParseNumber(text.substr(start, end - start));
        ++found;
        start = end + 1;
    }
    return found;
}

uint32_t VXUIParseColor(Text text) {
    // The parentheses around the three numbers are optional.
    text = VXUITrim(text);
    if (!text.empty() && text.front() == u'(')
        text = VXUITrimLeft(text.substr(1));
    if (!text.empty() && text.back() == u')')
        text = VXUITrimRight(text.substr(0, text.size() - 1));
    int32_t rgb[3];
    VXUIParseIntTuple(text, u',', rgb, 3);
    // Red goes into the lowest byte: "(255,128,0)" gives 0x000080FF. Each number keeps only its
    // low 8 bits, so 256 becomes 0.
    return uint32_t(rgb[0] & 0xFF) | uint32_t(rgb[1] & 0xFF) << 8 | uint32_t(rgb[2] & 0xFF) << 16;
}

// The text holds left, top, width and height, while the rectangle keeps inclusive corners:
// "10,20,100,50" gives right 10 + 100 - 1 = 109 and bottom 20 + 50 - 1 = 69.
VXUIRect VXUIParseRect(Text text) {
    int32_t v[4];
    VXUIParseIntTuple(text, u',', v, 4);
    // In 64 bits: a huge width must not overflow the corner.
    auto corner = [](int32_t origin, int32_t size) {
        return static_cast<int32_t>(static_cast<uint32_t>(int64_t(origin) + size - 1));
    };
    return VXUIRect{v[0], v[1], corner(v[0], v[2]), corner(v[1], v[3])};
}

// Reads the number before the first dot, so "1205.ani" gives 1205; without a dot the whole text is
// read.
uint32_t VXUIParseAnimationId(Text text) { return Number(text.substr(0, Find(text, u'.'))); }

uint32_t VXUIResolutionCode(Text text) {
    static const char* const kNames[] = {"800X600", "480X320", "320X480",  "320X320", "320X240",
                                         "240X320", "240X240", "1024X768", "640X480"};
    // The code is the name's place in the table plus one, so "320X240" gives 5 and 0 means
    // unknown. Reordering the table would change the codes, and the bound 9 must match its length.
    for (uint32_t i = 0; i < 9; ++i)
        if (VXUIEqualsNoCase(text, kNames[i]))
            return i + 1;
    return 0;
}

// Returns 0 for an unknown name, and ControlRecord then drops the line. A new name must go under
// the case of its own length or it will never match.
uint32_t VXUIControlTypeFromText(Text name) {
    // Every control line looks its type up: the length picks the few names worth comparing.
    switch (name.size()) {
    case 5:
        if (VXUIEqualsNoCase(name, "Label") || VXUIEqualsNoCase(name, "Lable"))
            return VX_UI_TYPE_LABEL;
        break;
    case 6: return VXUIEqualsNoCase(name, "Editor") ? uint32_t(VX_UI_TYPE_EDITOR) : 0u;
    case 7:
        if (VXUIEqualsNoCase(name, "Marquee"))
            return VX_UI_TYPE_MARQUEE;
        if (VXUIEqualsNoCase(name, "AniList"))
            return VX_UI_TYPE_ANILIST;
        if (VXUIEqualsNoCase(name, "ZoneMap"))
            return VX_UI_TYPE_ZONEMAP;
        break;
    case 8:
        if (VXUIEqualsNoCase(name, "CheckBox"))
            return VX_UI_TYPE_CHECKBOX;
        if (VXUIEqualsNoCase(name, "GridItem"))
            return VX_UI_TYPE_GRIDITEM;
        if (VXUIEqualsNoCase(name, "RadioBox"))
            return VX_UI_TYPE_RADIOBOX;
        if (VXUIEqualsNoCase(name, "SmallMap"))
            return VX_UI_TYPE_SMALLMAP;
        break;
    case 9:
        if (VXUIEqualsNoCase(name, "AniButton"))
            return VX_UI_TYPE_ANIBUTTON;
        if (VXUIEqualsNoCase(name, "Animation"))
            return VX_UI_TYPE_ANIMATION;
        if (VXUIEqualsNoCase(name, "QuestForm"))
            return VX_UI_TYPE_QUESTFORM;
        break;
    case 10:
        if (VXUIEqualsNoCase(name, "HideObject"))
            return VX_UI_TYPE_HIDEOBJECT;
        if (VXUIEqualsNoCase(name, "TriggerBtn"))
            return VX_UI_TYPE_TRIGGERBTN;
        if (VXUIEqualsNoCase(name, "ChatEditor"))
            return VX_UI_TYPE_CHATEDITOR;
        break;
    case 12: return VXUIEqualsNoCase(name, "ChatBulletin") ? uint32_t(VX_UI_TYPE_CHATBULLETIN) : 0u;
    case 13: return VXUIEqualsNoCase(name, "ImageProgress") ? uint32_t(VX_UI_TYPE_IMAGE_PROGRESS) : 0u;
    case 14: return VXUIEqualsNoCase(name, "SystemBulletin") ? uint32_t(VX_UI_TYPE_SYSTEMBULLETIN) : 0u;
    default: break;
    }
    return 0;
}

// Reads a width and then tokens in free order: "120,CTText,7" gives width 120, kind 0 and
// referenceNumber 7. When two tokens set the same field, the later one wins.
void VXUIParseColumnType(VXUIColumnInfo& column, Text entry) {
    if (entry.find(u',') == Text::npos)
        return; // an entry without "," leaves the column as prepared
    std::vector<Text> tokens = Split(entry, u',');
    column.width = static_cast<uint16_t>(Number(tokens[0]));
    // The keywords are tried before the number. A token that reads as 0, "0" itself included, is
    // kept as referenceText.
    for (size_t i = 1; i < tokens.size(); ++i) {
        Text token = VXUITrim(tokens[i]);
        if (VXUIEqualsNoCase(token, "CTAnimation"))
            column.kind = 1;
        else if (VXUIEqualsNoCase(token, "CTInteger"))
            column.kind = 2;
        else if (VXUIEqualsNoCase(token, "CTText"))
            column.kind = 0;
        else if (uint32_t n = Number(token); n != 0)
            column.referenceNumber = n;
        else
            column.referenceText = token;
    }
}

// Must run before the font, reference and count parsers below, which work within the ColumnCount
// set here.
void VXUIParseColumnsInfo(TUIAniList& list, Text value) {
    std::vector<Text> entries = Split(value, u'|');
    // Entries usually end with a bar, which leaves an empty last part that is not a column. An
    // empty entry in the middle keeps its place.
    if (!entries.empty() && VXUITrim(entries.back()).empty())
        entries.pop_back();
    // More entries than a list has columns are dropped.
    if (entries.size() > VX_UI_MAX_COLUMNS)
        entries.resize(VX_UI_MAX_COLUMNS);
    // The table gets its full size with every column numbered from 1, however few the page
    // describes; ColumnCount tells how many it did describe.
    list.Columns.assign(VX_UI_MAX_COLUMNS, VXUIColumnInfo());
    for (uint32_t i = 0; i < VX_UI_MAX_COLUMNS; ++i)
        list.Columns[i].columnNumber = static_cast<uint16_t>(i + 1);
    for (size_t k = 0; k < entries.size(); ++k)
        VXUIParseColumnType(list.Columns[k], VXUITrim(entries[k]));
    list.ColumnCount = static_cast<uint16_t>(entries.size());
}

namespace {
// Gives the nth number to the nth column. With three columns "2|3|" sets the first two and leaves
// the third as it was; numbers beyond the columns are ignored.
template <class Apply> void EachColumnNumber(TUIAniList& list, Text value, Apply apply) {
    if (list.ColumnCount == 0)
        return;
    std::vector<Text> tokens = Split(value, u'|');
    if (!tokens.empty() && VXUITrim(tokens.back()).empty())
        tokens.pop_back();
    size_t count = std::min<size_t>({tokens.size(), list.ColumnCount, list.Columns.size()});
    for (size_t i = 0; i < count; ++i)
        apply(list.Columns[i], Number(VXUITrim(tokens[i])));
}
} // namespace

void VXUIParseColumnsFont(TUIAniList& list, Text value) {
    EachColumnNumber(list, value, [](VXUIColumnInfo& c, uint32_t n) { c.font = static_cast<uint16_t>(n); });
}

void VXUIParseColumnsReference(TUIAniList& list, Text value) {
    // Replaces the column's default number, its position counted from 1.
    EachColumnNumber(list, value, [](VXUIColumnInfo& c, uint32_t n) { c.columnNumber = static_cast<uint16_t>(n); });
}

// Each entry is a column number, counted from 1, and a value: in a list of three columns "2,5"
// sets countReference of Columns[1] to 5.
void VXUIParseColumnsCountRef(TUIAniList& list, Text value) {
    for (Text entry : Split(value, u'|')) {
        int32_t pair[2];
        VXUIParseIntTuple(VXUITrim(entry), u',', pair, 2);
        int32_t c = pair[0];
        if (c >= 1 && c < int32_t(list.ColumnCount) && size_t(c) <= list.Columns.size())
            list.Columns[c - 1].countReference = static_cast<uint32_t>(pair[1]);
    }
}

void VXUIParseListSortInfo(TUIAniList& list, Text value) {
    // Split returns at least one part, so parts[0] exists even for an empty value. "2,1,Desc" sets
    // column 2, key 1 and descending order. A missing key leaves SortKey alone, but a missing or
    // different third part resets the order to ascending.
    std::vector<Text> parts = Split(value, u',');
    list.SortColumn = static_cast<uint8_t>(Number(parts[0]));
    if (parts.size() > 1)
        list.SortKey = static_cast<uint16_t>(Number(parts[1]));
    list.SortDescending = parts.size() > 2 && VXUIEqualsNoCase(VXUITrim(parts[2]), "Desc") ? 1 : 0;
}

// ---- lines ----

namespace {

// A control line's record, made in the arena when there is one.
TItemBase* ControlRecord(Text typeName, Text rest, VXUIPageArena* arena) {
    // The text after the type reads id;left,top,width,height; and then key:value; pairs. Type and
    // both semicolons are checked before the record is made, so these early returns leave nothing
    // to free.
    uint32_t type = VXUIControlTypeFromText(typeName);
    if (type == 0)
        return nullptr;
    rest = VXUITrimLeft(rest);
    size_t idEnd = VXUIFind(rest, u';');
    if (idEnd == rest.size())
        return nullptr;
    size_t rectEnd = VXUIFind(rest, u';', idEnd + 1);
    if (rectEnd == rest.size())
        return nullptr;
    TItemBase* record = VXUIRecordFactory(type, arena);
    if (!record)
        return nullptr;
    record->id = Number(rest.substr(0, idEnd));
    record->rect = VXUIParseRect(rest.substr(idEnd + 1, rectEnd - idEnd - 1));

    Text pairs = rest.substr(rectEnd + 1);
    for (;;) {
        size_t i = 0;
        while (i < pairs.size() && (pairs[i] == u' ' || pairs[i] == u'\t'))
            ++i;
        pairs = pairs.substr(i);
        if (pairs.empty() || pairs[0] == u'\r' || pairs[0] == u'\n')
            break;
        size_t end = VXUIFind(pairs, u';');
        if (end == pairs.size())
            break; // a last pair without its ";" is not read
        // The pair is cut off before its colon is looked for; otherwise the continue below would
        // meet the same pair for ever.
        Text pair = pairs.substr(0, end);
        pairs = pairs.substr(end + 1);
        size_t colon = VXUIFind(pair, u':');
        if (colon == pair.size())
            continue;
        // Only the left side is trimmed, so "Attr :3" has a key of five characters and matches
        // nothing. When a key is repeated, the last value stays.
        Text key = VXUITrimLeft(pair.substr(0, colon));
        Text value = VXUITrimLeft(pair.substr(colon + 1));
        // The four keys differ in length.
        switch (key.size()) {
        case 8:
            if (VXUIEqualsNoCase(key, "TxtColor"))
                record->TxtColor = VXUIParseColor(value);
            break;
        case 4:
            if (VXUIEqualsNoCase(key, "Attr"))
                record->Attr = static_cast<uint16_t>(Number(value));
            break;
        case 7:
            if (VXUIEqualsNoCase(key, "Opacity"))
                record->Opacity = static_cast<uint16_t>(Number(value));
            break;
        case 10:
            if (VXUIEqualsNoCase(key, "AutoResize"))
                record->AutoResize = static_cast<uint16_t>(Number(value));
            break;
        default: break;
        }
    }
    return record;
}

} // namespace

// Gives back a record made without an arena and not linked to any page; placing it in a tree is up
// to the caller.
TItemBase* VXUIControlTypeFromName(Text typeName, Text rest) { return ControlRecord(typeName, rest, nullptr); }

bool VXUILinkRecordAtDepth(VXUIPageParser& parser, VXUIPageRecord* page, TItemBase* record, uint32_t depth) {
    // Copied at link time, so the page's PageLayout must be known before its controls arrive.
    record->layout = static_cast<uint16_t>(page->PageLayout);
    TItemBase* current = parser.control;
    if (!page->controls || !current) {
        // The first control of a page becomes its first root, whatever its depth.
        if (!page->controls) {
            page->controls = record;
            return true;
        }
        // No current record on this page (cannot happen after a control line): behind the roots.
        TItemBase* last = page->controls;
        while (last->next)
            last = last->next;
        last->next = record;
        return true;
    }
    // After a record at level 2, a line with five tabs is taken as level 3, its child. A line with
    // no tab counts as level 1, the same as one tab.
    uint32_t level = LevelOf(current);
    // A line may go at most one level deeper than the one before and never above the top; one
    // that would stand past the deepest level is refused, never moved up.
    depth = std::clamp<uint32_t>(depth, 1, level + 1);
    // Checked before any link is changed, so a refused record is in no tree and the caller can
    // free it alone.
    if (depth > VX_UI_MAX_DEPTH)
        return false;
    if (depth == level + 1) {
        record->parent = current;
        if (!current->firstChild) {
            current->firstChild = record;
            return true;
        }
        // The new child goes behind the existing ones, which keeps the children in page order.
        current = current->firstChild;
        while (current->next)
            current = current->next;
        current->next = record;
        return true;
    }
    // Climbs one parent for each level: from level 3 to depth 1 takes two steps. The record then
    // goes to the end of that sibling chain and takes the same parent, which is null at the top.
    for (uint32_t up = level; up > depth && current->parent; --up)
        current = current->parent;
    while (current->next)
        current = current->next;
    current->next = record;
    record->parent = current->parent;
    return true;
}

// Only a good Page line returns a record. Null covers both lines that were handled and lines that
// were dropped.
VXUIPageRecord* VXUIParsePageLine(VXUIPageParser& parser, VXUIPageRecord* current, Text line) {
    if (parser.menuMode)
        return ParseMenuLine(parser, line);
    size_t colon = VXUIFind(line, u':');
    if (colon == line.size())
        return nullptr;
    Text key = VXUITrim(line.substr(0, colon));
    // Only two keys stand before the colon of a whole line; their lengths tell most lines apart.
    if (key.size() == 4 && VXUIEqualsNoCase(key, "Page")) {
        VXUIPageRecord* page = ParsePage(parser, line.substr(colon + 1));
        // Without this the new page's first control would be measured against a control of the
        // page before. After a Page line that does not parse, the old page and control stay
        // current.
        if (page)
            parser.control = nullptr;
        return page;
    }
    if (key.size() == 12 && VXUIEqualsNoCase(key, "MenuResource")) {
        if (!current)
            return nullptr; // no page to hold the menu
        // From the next line on everything goes to ParseMenuLine, so the controls of a page have
        // to stand before its menus.
        parser.menuMode = true;
        current->menus.clear();
        VXUIPageMenu menu;
        menu.menuId = Number(MenuValue(line.substr(colon + 1)));
        current->menus.push_back(std::move(menu));
        parser.menu = 0;
        parser.item = -1;
        return nullptr;
    }
    // Tabs hold no colon, so the line's first colon is the body's too.
    size_t depth = CountTabs(line);
    // For two tabs and then "Label:" the depth is 2, the line's colon is at 7 and the body's at 5.
    // The body holds at least that colon, so body[0] exists.
    Text body = line.substr(depth);
    size_t bodyColon = colon - depth;
    if (body[0] == u'.') {
        VXUIParseProperty(parser, body.substr(1, bodyColon - 1), body.substr(bodyColon + 1));
        return nullptr;
    }
    if (!current)
        return nullptr; // controls before the first page are dropped
    TItemBase* record = ControlRecord(body.substr(0, bodyColon), body.substr(bodyColon + 1), parser.arena.get());
    if (!record)
        return nullptr;
    if (!VXUILinkRecordAtDepth(parser, current, record, static_cast<uint32_t>(depth))) {
        // The record was never linked, so only it is released. The refused flag makes Line skip
        // all later lines, and the message names the line at fault.
        VXUIFreeRecordTree(record);
        parser.refused = true;
        VXUIReportTooDeep(u"Page file line", parser.lineNumber);
        return nullptr;
    }
    // Set only after a successful link, because the next line's depth is measured from this
    // record.
    parser.control = record;
    return nullptr;
}

void VXUIPageParser::Line(Text line) {
    // Counted before anything is skipped, so blank and comment lines are included and the number
    // in a message matches the text.
    ++lineNumber;
    if (refused)
        return;
    if (line.size() > kMaxLine)
        line = line.substr(0, kMaxLine);
    // The trimmed copy serves only the tests for blank and comment lines; the parser gets the line
    // with its tabs and its end as they were.
    Text trimmed = VXUITrimRight(line);
    if (trimmed.empty())
        return;
    size_t i = 0;
    while (i < trimmed.size() && (trimmed[i] == u' ' || trimmed[i] == u'\t'))
        ++i;
    // A comment is recognised only at the start of a line, after spaces or tabs; two slashes
    // further on are left in the text.
    if (i + 1 < trimmed.size() && trimmed[i] == u'/' && trimmed[i + 1] == u'/')
        return;
    VXUIPageRecord* made = VXUIParsePageLine(*this, page, line);
    if (!made)
        return;
    // head keeps the first page and page the last one, so a new page is appended without walking
    // the list.
    if (!head)
        head = made;
    else
        page->next = made;
    page = made;
    // The indexes belong to the menus of the page before.
    menu = item = -1;
}

VXUIPageRecord* VXUIParsePageText(Text text) {
    VXUIPageParser parser;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a line break ends at the text's size, and a final line break adds no
        // empty line. A carriage return stays on the line; ControlRecord stops reading pairs when
        // it meets one.
        size_t end = Find(text, u'\n', start);
        parser.Line(text.substr(start, end - start));
        start = end + 1;
    }
    return parser.Release();
}

namespace {
// Gives the page reader the untyped result that the container's callback works with;
// LoadDataFromFile casts it back.
void* ReadBinaryPage(FILE* stream) { return VXUINewPageRecordFromFile(stream); }
} // namespace

VXUIPageRecord* LoadDataFromFile(const VXChar* path) {
    if (!path || !*path) {
        VXUISetLastError(u"LoadDataFromFile(), FileName is Empty!");
        return nullptr;
    }
    // The container hands binary pages to this reader.
    EncTextFile::SetPageReader(ReadBinaryPage);
    // A plain file's lines go straight to the parser, without a copy of each kept on the way.
    struct ToParser : EncTextLineSink {
        // Both routes use this one parser: lines streamed during Read and lines the file kept for
        // the loop below. Numbering and filtering are therefore the same.
        VXUIPageParser parser;
        void Line(std::u16string_view text) override { parser.Line(text); }
    } plain;
    EncTextFile file;
    void* binary = nullptr;
    if (file.Read(path, &binary, &plain) != VX_OK)
        return nullptr;
    if (binary)
        return static_cast<VXUIPageRecord*>(binary);
    if (file.GetKind() == kEncTextKindPage)
        return nullptr; // a binary page that did not read
    for (uint32_t i = 0; i < file.GetLineCount(); ++i)
        plain.parser.Line(file.GetLineAt(i)->text);
    // The loop reads its lines out of the file object, so closing has to wait until the last one
    // is parsed.
    file.Close();
    return plain.parser.Release();
}
