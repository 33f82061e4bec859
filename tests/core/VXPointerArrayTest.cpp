/*
 * Checks an array of pointer-sized slots that keeps up to 16 values inside the object and moves to
 * a separate block beyond that. Insertion, removal, copying and Reserve can each move the contents
 * between the two places, so the tests look at the values as well as at count, capacity and
 * IsInline.
 */
#include "core/VXPointerArray.h"

#include <gtest/gtest.h>

using Slot = VXPointerArray::Slot;

TEST(VXPointerArray, GrowsOnSeventeenthAndShrinksBackToInline) {
    VXPointerArray a;
    for (Slot i = 0; i < 16; ++i)
        ASSERT_EQ(a.InsertAt(a.GetCount(), i), VX_OK);
    EXPECT_TRUE(a.IsInline());
    ASSERT_EQ(a.InsertAt(16, Slot(16)), VX_OK);
    EXPECT_FALSE(a.IsInline());
    EXPECT_EQ(a.GetCapacity(), 32u);
    // Dropping from 17 to 16 values brings the array back inline. The rest move down one place, so
    // index i now holds i + 1.
    ASSERT_EQ(a.RemoveAt(0), VX_OK);
    EXPECT_EQ(a.GetCount(), 16u);
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a.GetCapacity(), 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        Slot v = 0;
        ASSERT_EQ(a.GetAt(i, &v), VX_OK);
        EXPECT_EQ(v, i + 1);
    }
}

TEST(VXPointerArray, IndexChecks) {
    VXPointerArray a;
    Slot v = 7;
    uint32_t index = 99;
    EXPECT_EQ(a.RemoveAt(0), VX_E_RANGE);
    EXPECT_EQ(a.GetFirst(&v), VX_E_RANGE);
    // The count is 0, so count - 1 wraps to 0xFFFFFFFF as the last index; the search must reject
    // that range instead of walking it.
    EXPECT_EQ(a.Find(v, 0, uint32_t(a.GetCount() - 1), &index), VX_E_BAD_ARG);
    EXPECT_EQ(a.InsertAt(1, v), VX_E_RANGE);
    EXPECT_EQ(a.GetCount(), 0u);
    ASSERT_EQ(a.InsertAt(0, Slot(5)), VX_OK);
    ASSERT_EQ(a.InsertAt(0, Slot(9)), VX_OK); // prepends
    ASSERT_EQ(a.InsertAt(2, Slot(5)), VX_OK); // appends
    EXPECT_EQ(a.Find(Slot(5), 0, 2, &index), VX_OK);
    EXPECT_EQ(index, 1u); // the lower of two equal values
    EXPECT_EQ(a.Find(Slot(4), 0, 2, &index), VX_E_NOT_FOUND);
    EXPECT_EQ(a.Find(Slot(5), 2, 1, &index), VX_E_BAD_ARG);
    EXPECT_EQ(a.Find(Slot(5), 0, 3, &index), VX_E_BAD_ARG);
    EXPECT_EQ(a.GetAt(3, &v), VX_E_RANGE);
}

TEST(VXPointerArray, CopiesOwnTheirStorage) {
    int objects[40];
    VXPointerArray small, large;
    for (int i = 0; i < 3; ++i)
        small.Append(&objects[i]);
    for (int i = 0; i < 40; ++i)
        large.Append(&objects[i]);
    VXPointerArray smallCopy(small), largeCopy(large);
    // Changing the sources after the copy shows that neither the inline nor the separate storage
    // is shared.
    small.RemoveAt(0);
    large.RemoveAt(0);
    int* p = nullptr;
    ASSERT_EQ(smallCopy.GetAt(0, &p), VX_OK);
    EXPECT_EQ(p, &objects[0]);
    EXPECT_EQ(smallCopy.GetCount(), 3u);
    ASSERT_EQ(largeCopy.GetAt(0, &p), VX_OK);
    EXPECT_EQ(p, &objects[0]);
    EXPECT_EQ(largeCopy.GetCount(), 40u);
    largeCopy = small;
    EXPECT_EQ(largeCopy.GetCount(), 2u);
    EXPECT_TRUE(largeCopy.IsInline());
}

TEST(VXPointerArray, ReserveKeepsWhatFits) {
    VXPointerArray a;
    for (Slot i = 0; i < 40; ++i)
        a.Append(i);
    ASSERT_EQ(a.Reserve(128), VX_OK);
    EXPECT_EQ(a.GetCount(), 40u);
    EXPECT_EQ(a[39], 39u);
    // Reserve can also shrink: of the 40 values the first 16 stay and the others are dropped.
    ASSERT_EQ(a.Reserve(16), VX_OK);
    EXPECT_EQ(a.GetCount(), 16u);
    EXPECT_TRUE(a.IsInline());
    EXPECT_EQ(a[15], 15u);
}
