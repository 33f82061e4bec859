// The text form of a page file: a line-oriented description of one page, its menus and a tree
// of controls with their properties, read into page records. The same entry point takes the
// binary page form. A page is read whole into records before any control exists.
#pragma once

#include "core/VXTypes.h"
#include "ui/VXUIPageRecords.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

// The page loader's last error text (one for the process, overwritten by each message).
const VXChar* VXUIGetLastError();
void VXUIClearLastError();
void VXUISetLastError(std::u16string_view text);
// The parts one after the other (the text's memory is reused from one message to the next).
void VXUISetLastError(std::initializer_list<std::u16string_view> parts);
// The message of a page refused for controls nested past VX_UI_MAX_DEPTH levels, naming where
// the deeper record stands ("Page file line" 12, "Binary page record block" 65).
void VXUIReportTooDeep(std::u16string_view where, uint32_t number);

// State of one parse: the pages read so far and where the next line goes.
struct VXUIPageParser {
    VXUIPageRecord* head = nullptr;
    VXUIPageRecord* page = nullptr;     // current page record
    TItemBase* control = nullptr;       // current control record
    bool menuMode = false;
    // Lines seen so far (every line of the file counts), for messages that name a line.
    uint32_t lineNumber = 0;
    // Set by a line the page cannot take (controls nested past the deepest level): the whole
    // file is refused and later lines are not read.
    bool refused = false;
    int32_t menu = -1;                  // index of the current menu of the current page
    int32_t item = -1;                  // index of the current item of the current menu
    // Records and texts of the pages read, shared by the pages of the file.
    std::shared_ptr<VXUIPageArena> arena;

    VXUIPageParser() = default;
    ~VXUIPageParser() { VXUIFreePageRecords(head); }
    VXUIPageParser(const VXUIPageParser&) = delete;
    VXUIPageParser& operator=(const VXUIPageParser&) = delete;

    // One raw line of the file (its line feed may still be on it).
    void Line(std::u16string_view line);
    // The chain read so far, or null when the file was refused; the parser lets go of it.
    VXUIPageRecord* Release() {
        if (refused)
            VXUIFreePageRecords(head);
        VXUIPageRecord* chain = refused ? nullptr : head;
        head = page = nullptr;
        control = nullptr;
        return chain;
    }
};

// Reads a page file (text or binary); null when the path is empty, the file does not open or
// holds no page.
VXUIPageRecord* LoadDataFromFile(const VXChar* path);
// Reads a page from text already in memory (lines split at LF).
VXUIPageRecord* VXUIParsePageText(std::u16string_view text);

// The steps of a parse, as the loader runs them.
VXUIPageRecord* VXUIParsePageLine(VXUIPageParser& parser, VXUIPageRecord* current, std::u16string_view line);
void VXUIParseProperty(VXUIPageParser& parser, std::u16string_view key, std::u16string_view value);
TItemBase* VXUIControlTypeFromName(std::u16string_view typeName, std::u16string_view rest);
// False (nothing linked) when the record would stand deeper than VX_UI_MAX_DEPTH levels.
bool VXUILinkRecordAtDepth(VXUIPageParser& parser, VXUIPageRecord* page, TItemBase* record, uint32_t depth);

// Value parsers. A tuple gives up to `count` numbers separated by `separator` (missing ones 0)
// and answers how many were there.
uint32_t VXUIParseIntTuple(std::u16string_view text, VXChar separator, int32_t* values, uint32_t count);
uint32_t VXUIParseColor(std::u16string_view text);
VXUIRect VXUIParseRect(std::u16string_view text);
uint32_t VXUIParseAnimationId(std::u16string_view text);
uint32_t VXUIResolutionCode(std::u16string_view text);
// Type code of a control type name ("Lable" too), 0 when unknown.
uint32_t VXUIControlTypeFromText(std::u16string_view name);
void VXUIParseColumnsInfo(TUIAniList& list, std::u16string_view value);
void VXUIParseColumnType(VXUIColumnInfo& column, std::u16string_view entry);
void VXUIParseColumnsFont(TUIAniList& list, std::u16string_view value);
void VXUIParseColumnsReference(TUIAniList& list, std::u16string_view value);
void VXUIParseColumnsCountRef(TUIAniList& list, std::u16string_view value);
void VXUIParseListSortInfo(TUIAniList& list, std::u16string_view value);
