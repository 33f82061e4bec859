/*
 * Checks the binary form of interface pages: reading a fixture with all 18 record types, writing
 * it back unchanged, refusing damaged data and converting from the text form. Most tests work on
 * the page body alone through VXUIReadPageRecord and VXUIWritePageRecord, while LoadDataFromFile
 * and VXUISaveBinaryPage also handle the 16-byte container header. Damage is made by overwriting
 * bytes at computed offsets, so those sums must follow any change of the layout. Pages that are
 * read are owned by a smart pointer; records built by hand are freed with VXUIFreeRecordTree.
 */
#include "ui/VXUIPageFile.h"

#include "core/EncTextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PageFreer {
    // The page and its records are released together by the page code, so a plain delete would not
    // do.
    void operator()(VXUIPageRecord* p) const { VXUIFreePageRecords(p); }
};
using Page = std::unique_ptr<VXUIPageRecord, PageFreer>;

// A file that cannot be opened gives an empty vector, not an error, so callers have to notice that
// themselves.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const std::string kAll = std::string(VX_UI_FIXTURES) + "/all.s02";

// Offsets in the fixture (after its 16-byte container header): the page block's name length,
// the root record's block and its bind slot count.
constexpr size_t kNameLength = 16 + 24 + 4 + 26 + 4;
// The name "All types" takes 9 characters and a terminator, 20 bytes, and is followed by the
// 4-byte root type. That makes kNameLength 74 and kRoot 102.
constexpr size_t kRoot = kNameLength + 4 + 20 + 4;

// Skips the container header, so the file must hold at least 16 bytes; with fewer the size would
// wrap round to a huge number.
Page ReadBody(const std::vector<uint8_t>& file) {
    VXByteReader in(file.data() + 16, file.size() - 16);
    return Page(VXUIReadPageRecord(in));
}

std::vector<uint8_t> Write(const VXUIPageRecord& page) {
    VXByteWriter out;
    EXPECT_EQ(VXUIWritePageRecord(page, out), VX_OK);
    return out.Bytes();
}

// Does no bounds check: the caller must make sure that four bytes exist at this place.
void Patch32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { VXStoreLE32(bytes.data() + at, v); }

TEST(VXUIBinaryPage, ReadsAPageWrittenFromTheFormat) {
    std::u16string path = Wide(kAll);
    // Goes through the file loader and so through the container, unlike the tests that use
    // ReadBody.
    Page page(LoadDataFromFile(path.c_str()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->id, 7u);
    EXPECT_EQ(page->resolution, 8u);
    EXPECT_EQ(page->PageLayout, 0x10003u);
    EXPECT_EQ(page->PageMusicLoop, 6u);
    EXPECT_EQ(page->PageInitScript, u"SendEvt(1,2)");
    EXPECT_EQ(page->PageShortCutScript, u"");
    EXPECT_EQ(std::u16string(page->name), u"All types");
    EXPECT_EQ(page->GetMenuCount(), 0u);

    TItemBase* root = page->controls;
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, 1u);
    // The fixture numbers many fields from type x 1000 upwards, so two fields read in the wrong
    // order show up as wrong values.
    EXPECT_EQ(root->id, 1000u);
    EXPECT_EQ(root->rect, (VXUIRect{1, -1, 101, 51}));
    EXPECT_EQ(root->TxtFont, 5);
    EXPECT_EQ(root->Attr, 6);
    EXPECT_EQ(root->XDocking, 9);
    EXPECT_EQ(root->layout, 11);
    EXPECT_EQ(root->EKeyDown, 1015u);
    EXPECT_EQ(root->HitFromStringTable, 1016u);
    EXPECT_EQ(root->EventOnClick, u"e1.0");
    EXPECT_EQ(root->EventOnEnter, u"");
    EXPECT_EQ(root->EventOnTrigger, u"e1.6"); // stored before EventOnHotLink
    EXPECT_EQ(root->EventOnHotLink, u"");
    EXPECT_EQ(root->EKeyDownScript, u"e1.14");
    EXPECT_EQ(std::u16string(root->EmbedHitText), u"h1");
    // The cast is unchecked and is valid only because type 1 was confirmed above.
    auto* editor = static_cast<TUIEditor*>(root);
    EXPECT_EQ(editor->maskAnimation, 1001u);
    EXPECT_EQ(editor->Numericonly, 1);
    EXPECT_EQ(editor->MultiLine, 6);
    EXPECT_EQ(editor->MaxLengthPerLine, 8);
    EXPECT_EQ(editor->bindSlots[0], (VXUIBindSlot{1900, 1901, 1902}));
    EXPECT_EQ(editor->Title, u"T1");
    EXPECT_EQ(editor->MaxSize, 0u);
    EXPECT_EQ(editor->autoCloseTime, 0u);

    ASSERT_TRUE(root->firstChild);
    EXPECT_EQ(root->firstChild->type, 2u);
    EXPECT_EQ(root->firstChild->parent, root);
    auto* progress = static_cast<TUIAnimationProgress*>(root->firstChild);
    EXPECT_EQ(progress->ProgressRect, (VXUIRect{-1, -2, 30, 40}));
    // The third slot of type 2: slots hold three numbers each and start at 2900, so slot 2 begins
    // at 2906.
    EXPECT_EQ(progress->bindSlots[2], (VXUIBindSlot{2906, 2907, 2908}));

    // The siblings 3..18 in order, all top level.
    uint32_t type = 3;
    for (TItemBase* r = root->next; r; r = r->next, ++type) {
        EXPECT_EQ(r->type, type);
        EXPECT_EQ(r->parent, nullptr);
        EXPECT_EQ(r->id, type * 1000);
    }
    // The loop alone would pass on a chain that ends early; reaching 19 proves that all sixteen
    // siblings were there.
    EXPECT_EQ(type, 19u);

    TItemBase* r = root->next;
    auto* label = static_cast<TUILabel*>(r);
    EXPECT_EQ(label->DataBindType, 10);
    EXPECT_EQ(label->DataBindParam, 3012u);
    EXPECT_EQ(label->Title, u"T3");
    // From type 3, three steps along the chain lead to type 6. The casts below depend on this
    // order, which the loop above has checked.
    r = r->next->next->next; // 6
    auto* button = static_cast<TUIAniButton*>(r);
    EXPECT_EQ(button->ftAnimation, 6010u);
    EXPECT_EQ(button->Alignment, 6011u);
    auto* list = static_cast<TUIAniList*>(r->next);
    // Must stop the test on failure, because Columns[2] is read below.
    ASSERT_EQ(list->ColumnCount, 3);
    EXPECT_EQ(list->pageAnimationHeight, 17);
    EXPECT_EQ(list->pageCtrlLayout, 21);
    EXPECT_EQ(list->DynamicDataSource, 7022u);
    EXPECT_EQ(list->SortKey, 26);
    EXPECT_EQ(list->Columns[2].width, 7022);
    EXPECT_EQ(list->Columns[2].referenceNumber, 7042u);
    EXPECT_EQ(list->Columns[0].referenceText, u"ref0");
    EXPECT_EQ(list->Columns[1].referenceText, u"");
    auto* grid = static_cast<TUIGridItem*>(r->next->next);
    EXPECT_EQ(grid->GridAnimation, 8011u);
    EXPECT_EQ(grid->GridBindIndex, 18);
    auto* radio = static_cast<TUIRadioBox*>(r->next->next->next);
    EXPECT_EQ(radio->ShowText, 9013u);
    EXPECT_EQ(radio->Title, u"T9");
}

TEST(VXUIBinaryPage, SavesWhatItReadByteForByte) {
    std::vector<uint8_t> file = ReadAll(kAll);
    ASSERT_GT(file.size(), 16u);
    Page page = ReadBody(file);
    ASSERT_TRUE(page);
    std::vector<uint8_t> again = Write(*page);
    // Only the body is compared, as Write produces no container header.
    EXPECT_EQ(again, std::vector<uint8_t>(file.begin() + 16, file.end()));
}

TEST(VXUIBinaryPage, EmptyRecordBlockSize) {
    VXUIPageRecord page;
    page.controls = new TUIAnimation();
    std::vector<uint8_t> bytes = Write(page);
    // Page block 24 + three empty strings 12 + root type 4, then 62 + 16 x 4 + 2 x 4 + 12.
    EXPECT_EQ(bytes.size(), 40u + 62 + 64 + 8 + 12);
    // The page is a plain local here and not a Page, so its records are freed by hand.
    VXUIFreeRecordTree(page.controls);
}

TEST(VXUIBinaryPage, DamagedPagesAreRefused) {
    std::vector<uint8_t> good = ReadAll(kAll);
    // The undamaged fixture must load first, or the refusals below would prove nothing about the
    // patches.
    ASSERT_TRUE(ReadBody(good));
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"root type 19", kNameLength + 4 + 20, 19},
        {"record type other than the marker", kRoot, 3},
        {"bind slot count not the class's", kRoot + 36, 0x00050000 | 0x0908},
        {"name of 64 characters", kNameLength, 64},
        {"string past the end", kNameLength, 0x7FFFFFF0},
        {"child marker 0x30000001", kRoot + 62 + 15 * 4 + 5 * 4 + 2 * 10 + 4 + 6 /* h1 */, 0x30000001},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // Keeps Patch32 inside the buffer if the fixture ever gets shorter.
        ASSERT_LT(c.at + 4, bad.size()) << c.what;
        Patch32(bad, c.at, c.value);
        EXPECT_FALSE(ReadBody(bad)) << c.what;
    }
    // Every cut inside the page is refused.
    for (size_t size = 16; size < good.size(); ++size) {
        // The shortest cut, 16, leaves the header and an empty body; the longest lacks just the
        // final byte. ASSERT ends the loop at the first cut that is wrongly accepted.
        std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        ASSERT_FALSE(ReadBody(cut)) << size;
    }
}

// A page holding one record of `type` whose class part the test then damages.
std::vector<uint8_t> OneRecord(TItemBase* record) {
    VXUIPageRecord page;
    page.controls = record;
    std::vector<uint8_t> bytes = Write(page);
    page.controls = nullptr;
    // This helper takes over the record, so the caller's pointer is dead after the call.
    VXUIFreeRecordTree(record);
    return bytes;
}

// Takes bytes made by Write, which have no container header to skip; ReadBody is for whole files.
Page ReadBytes(const std::vector<uint8_t>& bytes) {
    VXByteReader in(bytes);
    return Page(VXUIReadPageRecord(in));
}

TEST(VXUIBinaryPage, ClassPartChecks) {
    auto* list = new TUIAniList();
    // The vector and ColumnCount are separate fields and are set to agree, so that the undamaged
    // record reads back.
    list->Columns.resize(2);
    list->ColumnCount = 2;
    std::vector<uint8_t> bytes = OneRecord(list);
    ASSERT_TRUE(ReadBytes(bytes));
    // The column count sits 12 + 32 bytes into the class part, which starts after 62 + 64 + 8.
    size_t count = 40 + 62 + 64 + 8 + 12 + 32;
    // Two columns were written, so 3 claims one too many. 65 and 65535 go much further, and the
    // latter is -1 if read as a signed 16-bit number.
    for (uint16_t n : {uint16_t(3), uint16_t(65), uint16_t(0xFFFF)}) {
        std::vector<uint8_t> bad = bytes;
        VXStoreLE16(bad.data() + count, n);
        EXPECT_FALSE(ReadBytes(bad)) << n;
    }

    auto* hidden = new TUIHideObject();
    std::vector<uint8_t> h = OneRecord(hidden);
    // EmbedHitText is the 16th string: give it six characters.
    size_t embed = 40 + 62 + 15 * 4;
    std::vector<uint8_t> longer(h.begin(), h.begin() + embed);
    VXByteWriter six;
    six.U32(6);
    six.Chars(u"abcdef");
    six.U16(0);
    longer.insert(longer.end(), six.Bytes().begin(), six.Bytes().end());
    // The old 4-byte length is skipped and 18 bytes take its place: a length, six characters and a
    // terminator. The rest of the record stays whole, so the refusal is due to the text's length
    // and not to shifted data.
    longer.insert(longer.end(), h.begin() + embed + 4, h.end());
    EXPECT_FALSE(ReadBytes(longer));
    // A negative length is an absent text.
    std::vector<uint8_t> negative = h;
    Patch32(negative, embed, 0xFFFFFFFF);
    Page ok = ReadBytes(negative);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->controls->EmbedHitText[0], 0);
}

TEST(VXUIBinaryPage, NestingIsCappedAndLongChainsNeedNoStack) {
    // Builds a line of records, each either the child or the next sibling of the one before,
    // writes it and frees it. The write result is returned along with the bytes, so that a refused
    // write can be tested too.
    auto chain = [](uint32_t depth, bool children) {
        VXUIPageRecord page;
        TItemBase* last = nullptr;
        for (uint32_t i = 0; i < depth; ++i) {
            TItemBase* r = new TUIAnimation();
            r->id = i + 1;
            if (!last)
                page.controls = r;
            else if (children) {
                last->firstChild = r;
                r->parent = last;
            } else
                last->next = r;
            last = r;
        }
        VXByteWriter out;
        VXResult result = VXUIWritePageRecord(page, out);
        VXUIFreeRecordTree(page.controls);
        return std::make_pair(result, out.Bytes());
    };
    auto [ok64, deep64] = chain(64, true);
    ASSERT_EQ(ok64, VX_OK);
    Page p = ReadBytes(deep64);
    ASSERT_TRUE(p);
    // The writer keeps the same limit as the reader, so it cannot produce a page that would be
    // refused for its depth.
    EXPECT_EQ(chain(65, true).first, VX_E_BAD_ARG);
    // Siblings add no depth, so the limit of 64 does not touch them. Writing, freeing and reading
    // 100000 of them would strain the stack if each step called itself for the next record.
    auto [okLong, siblings] = chain(100000, false);
    ASSERT_EQ(okLong, VX_OK);
    Page wide = ReadBytes(siblings);
    ASSERT_TRUE(wide);

    // A 65th level made by hand: the 64-deep page with its last record's child marker set.
    std::vector<uint8_t> bad = deep64;
    // The deepest record is written last and is an empty animation, so its block is the final 62 +
    // 64 + 8 + 12 = 146 bytes.
    size_t lastBlock = bad.size() - (62 + 64 + 8 + 12);
    // The child marker follows the fixed block and the 16 empty strings, 126 bytes into the
    // record. Setting it to a type announces a child, which is appended below.
    Patch32(bad, lastBlock + 62 + 64, VX_UI_TYPE_ANIMATION);
    VXByteWriter extra;
    {
        VXUIPageRecord one;
        one.controls = new TUIAnimation();
        VXUIWritePageRecord(one, extra);
        VXUIFreeRecordTree(one.controls);
    }
    // Leaves out the first 40 bytes, the page block, three empty strings and the root type, so
    // that just the bare record is added.
    bad.insert(bad.end(), extra.Bytes().begin() + 40, extra.Bytes().end());
    // Clears any earlier message, so the text compared below must come from this read.
    VXUIClearLastError();
    EXPECT_FALSE(ReadBytes(bad));
    EXPECT_EQ(std::u16string(VXUIGetLastError()),
              u"Binary page record block 65: controls nested deeper than 64 levels, page refused!");
}

TEST(VXUIBinaryPage, TextToBinaryAndBack) {
    // Tabs set the nesting: one tab is a top-level control, two make it a child of the last
    // one-tab control. Label and AniList therefore end up under the Editor, while GridItem and
    // HideObject are its siblings.
    std::u16string text =
        u"Page:3;320X240;\"Round\";PageLayout:1\n"
        u".PageInitScript:SendEvt(1,2,3)\n"
        u"\tEditor:1;0,0,10,10;Attr:3;\n\t.Title:ed\n\t.MaxSize:99\n\t.autoCloseTime:5\n\t.DataBind:0:4:7:1\n"
        u"\t\tLabel:2;1,1,5,5;\n\t\t.DataBindType:2:9\n\t\t.HitTitle:hint\n"
        u"\t\tAniList:3;0,0,1,1;\n\t\t.ColumnsInfo:10,CTText,0,abc|20,CTInteger,5\n"
        u"\tGridItem:4;0,0,1,1;\n\t.SelectedAnimation:77\n\t.EKeyUp:go(1,2)\n"
        u"\tHideObject:5;0,0,1,1;\n\t.Title:hid\n\t.EmbedHitText:xy\n";
    Page page(VXUIParsePageText(text));
    ASSERT_TRUE(page);
    std::vector<uint8_t> first = Write(*page);
    VXByteReader in(first);
    Page back(VXUIReadPageRecord(in));
    ASSERT_TRUE(back);
    // Comparing the bytes covers every stored field at once; the checks that follow make sure the
    // values were right in the first place and not just repeated.
    EXPECT_EQ(Write(*back), first);
    auto* ed = static_cast<TUIEditor*>(back->controls);
    EXPECT_EQ(ed->Title, u"ed");
    EXPECT_EQ(ed->MaxSize, 0u);       // not stored in the binary form
    EXPECT_EQ(ed->autoCloseTime, 0u); // nor this
    // In "0:4:7:1" the first number picks the slot and the other three fill it.
    EXPECT_EQ(ed->bindSlots[0], (VXUIBindSlot{4, 7, 1}));
    EXPECT_EQ(ed->layout, 1);
    auto* label = static_cast<TUILabel*>(ed->firstChild);
    EXPECT_EQ(label->DataBindParam, 9u);
    EXPECT_EQ(label->HitTitle, u"hint");
    EXPECT_EQ(label->parent, ed);
    auto* list = static_cast<TUIAniList*>(label->next);
    ASSERT_EQ(list->ColumnCount, 2);
    // The bar separates columns. The text column takes its reference from the fourth item, "abc",
    // while the integer column takes it from the third, 5.
    EXPECT_EQ(list->Columns[0].referenceText, u"abc");
    EXPECT_EQ(list->Columns[1].referenceNumber, 5u);
    EXPECT_EQ(list->parent, ed);
    auto* grid = static_cast<TUIGridItem*>(ed->next);
    EXPECT_EQ(grid->SelectedAnimation, 77u);
    EXPECT_EQ(grid->EKeyUpScript, u"go(1,2)");
    EXPECT_EQ(grid->parent, nullptr);
    auto* hidden = static_cast<TUIHideObject*>(grid->next);
    EXPECT_EQ(hidden->Title, u"hid");
    EXPECT_EQ(std::u16string(hidden->EmbedHitText), u"xy");
}

TEST(VXUIBinaryPage, SavedFileLoadsThroughTheContainer) {
    Page page(VXUIParsePageText(u"Page:9;800X600;F\n\tAniButton:5;0,0,8,8;\n\t.Title:OK\n"));
    ASSERT_TRUE(page);
    std::string dir = std::string(VX_BINARY_DIR) + "/test-output/ui-binary";
    // The folder has to exist before the page is saved into it.
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::u16string path = Wide(dir + "/00009.s02");
    ASSERT_EQ(VXUISaveBinaryPage(*page, path.c_str()), VX_OK);
    Page back(LoadDataFromFile(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, 9u);
    ASSERT_TRUE(back->controls);
    EXPECT_EQ(static_cast<TUIAniButton*>(back->controls)->Title, u"OK");
    // A damaged binary page gives nothing, not half a page.
    std::vector<uint8_t> bytes = ReadAll(dir + "/00009.s02");
    // Three bytes are taken off the end, so the header is intact but the page data stops short.
    bytes.resize(bytes.size() - 3);
    std::ofstream(dir + "/cut.s02", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::u16string cut = Wide(dir + "/cut.s02");
    // The bare pointer is compared directly, because on success there is no page to own or free.
    EXPECT_EQ(LoadDataFromFile(cut.c_str()), nullptr);
}

} // namespace
