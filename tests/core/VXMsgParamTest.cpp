/*
 * Follows a message parameter as it changes between no value, null, text, number and flag, and
 * checks who owns the text it holds. The same cells then appear in a flat list and in a table
 * addressed by row and column, and finally a list is handed to an event that deletes it. GetString
 * and GetInteger return 0 and leave their output alone when the type does not match, so outputs
 * are loaded with marker values first to show whether a write took place.
 */
#include "core/VXEvent.h"
#include "core/VXMsgParam.h"

#include <gtest/gtest.h>

#include <string>

TEST(VXMsgParam, SettersAndGetters) {
    VXMsgParam v;
    EXPECT_EQ(v.GetType(), VX_PARAM_NONE);
    v.SetString(nullptr);
    const VXChar* text = nullptr;
    ASSERT_EQ(v.GetString(&text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(v.GetLength(), 0);

    // A bare string still counts as text for GetString, which hands out an empty string, while
    // GetText exposes the null underneath. Callers of GetText have to allow for that null.
    v.SetBareString();
    text = nullptr;
    ASSERT_EQ(v.GetString(&text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(v.GetText(), nullptr);

    v.SetString(u"abc");
    EXPECT_EQ(v.GetLength(), 3);
    int32_t n = 77;
    EXPECT_EQ(v.GetInteger(&n), 0);
    EXPECT_EQ(n, 77);

    v.SetInteger(-4);
    text = u"untouched";
    EXPECT_EQ(v.GetString(&text), 0);
    EXPECT_EQ(std::u16string(text), u"untouched");
    ASSERT_EQ(v.GetInteger(&n), 1);
    EXPECT_EQ(n, -4);
    EXPECT_EQ(v.GetLength(), 3); // the length field stays as it was
}

TEST(VXMsgParam, SettingClearsTheNullFlag) {
    VXMsgParam v;
    v.SetNull();
    EXPECT_TRUE(v.IsNull());
    v.SetInteger(1);
    EXPECT_FALSE(v.IsNull());
    v.SetNull();
    v.SetString(u"x");
    EXPECT_FALSE(v.IsNull());
    v.SetNull();
    v.SetFlag(true);
    EXPECT_FALSE(v.IsNull());
}

TEST(VXMsgParam, LongTextsKeepTheirCharactersAndClampTheLength) {
    std::u16string big(40000, u'y');
    VXMsgParam v;
    v.SetString(big.c_str());
    // The stored length is capped, so it cannot be used to size a copy of a long text; the
    // characters run on to their terminator.
    EXPECT_EQ(v.GetLength(), VX_PARAM_MAX_LENGTH);
    EXPECT_EQ(std::u16string(v.GetText()), big);
}

TEST(VXMsgParam, CopiesOwnTheirText) {
    VXMsgParam a;
    a.SetString(u"one");
    VXMsgParam b = a;
    a.SetString(u"two");
    EXPECT_EQ(std::u16string(b.GetText()), u"one");
    b = b; // self-assignment keeps the text
    EXPECT_EQ(std::u16string(b.GetText()), u"one");
    // The source lies inside the buffer being replaced, so the old text has to outlive the copy.
    b.SetString(b.GetText() + 1); // from its own text
    EXPECT_EQ(std::u16string(b.GetText()), u"ne");
    VXMsgParam c = std::move(b);
    EXPECT_EQ(b.GetType(), VX_PARAM_NONE);
    EXPECT_EQ(std::u16string(c.GetText()), u"ne");
}

TEST(VXMsgParamList, ClearFreesCellsAndTexts) {
    VXMsgParamList list(3);
    ASSERT_EQ(list.GetCount(), 3u);
    list.At(0)->SetString(u"a");
    list.At(2)->SetInteger(5);
    EXPECT_EQ(list.At(3), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCells(), nullptr);
    list.Clear();
    VXMsgParamList empty(0);
    EXPECT_EQ(empty.GetCells(), nullptr);
}

TEST(VXParamTable, CellsByRowAndColumn) {
    VXParamTable table;
    ASSERT_EQ(table.Allocate(2, 3), VX_OK);
    // Cells lie row by row: row 1, column 2 with three columns is 1 * 3 + 2 = 5.
    table.Cell(1, 2)->SetString(u"last");
    EXPECT_EQ(std::u16string(table.cells[5].GetText()), u"last");
    EXPECT_EQ(table.Cell(2, 0), nullptr);
    EXPECT_EQ(table.Cell(0, 3), nullptr);
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. The refusal also drops the earlier 2
    // by 3 table.
    EXPECT_EQ(table.Allocate(0x10000, 0x10000), VX_E_OUT_OF_MEMORY);
    EXPECT_EQ(table.cells, nullptr);
    EXPECT_EQ(table.rows, 0u);
}

TEST(VXEvent, OwnsItsParameters) {
    auto* list = new VXMsgParamList(2);
    list->At(0)->SetString(u"account");
    list->At(1)->SetInteger(1);
    VXEvent* event = new VXEvent(VX_EVENT_REQUEST, 10, list);
    uint32_t kind = 0, id = 0;
    event->GetKind(&kind);
    event->GetId(&id);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(id, 10u);
    VXMsgParamList* got = nullptr;
    event->GetParamList(&got);
    EXPECT_EQ(got, list);
    // A non-null marker that is never dereferenced: the getter must overwrite it with null when
    // the event holds a list instead.
    VXUserEvent* input = reinterpret_cast<VXUserEvent*>(1);
    event->GetUserEvent(&input);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(event->GetClassId(), 0u);
    delete event; // the sanitizer's leak check sees the list and its text go

    VXEvent bare;
    // Here got still holds the address of the deleted list, so the null has to come from the
    // getter.
    bare.GetParamList(&got);
    EXPECT_EQ(got, nullptr);

    VXEvent key;
    key.SetKind(VX_EVENT_INPUT);
    key.SetUserEvent(new VXUserEvent(VX_INPUT_KEY_DOWN, 0, 0, VX_KEY_UP));
    key.GetUserEvent(&input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->key, VX_KEY_UP);
    key.SetParamList(new VXMsgParamList(1)); // replaces, and frees, the input event
    key.GetUserEvent(&input);
    EXPECT_EQ(input, nullptr);
}
