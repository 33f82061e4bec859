// The object factory picks the family by the identifier and yields null for every gap.
#include "client/VXObjectFactory.h"

#include "core/VXEvent.h"
#include "world/effects/VXEffectFactory.h"

#include <gtest/gtest.h>

#include <memory>

// Checks VXCreateObjectByClassId from three sides: a table of identifiers, agreement with
// VXCreateEffectObject, and the starting state of both event classes. Each returned pointer goes
// straight into a unique_ptr, so the test owns the object and deletes it through VXObject.
TEST(ObjectFactory, EachFamilyAndItsGaps) {
    struct Case {
        uint32_t classId;
        bool made;
    };
    // Identifiers sit on both sides of an edge: 0x10000024 is made, 0x10000025 is not.
    const Case cases[] = {
        {0x10000001, true},  {0x1000000a, true},  {0x10000024, true},  {0x1000000b, false}, {0x10000015, false},
        {0x1000001d, false}, {0x10000020, false}, {0x10000022, false}, {0x10000000, false}, {0x10000025, false},
        {0x30000001, true},  {0x30000014, true},  {0x3000000c, false}, {0x30000015, false}, {0x40000007, true},
        {0x40000009, true},  {0x40000005, false}, {0x50000005, false},
        {0x60000001, true},  {0x60000002, true},  {0x60000003, false}, {0x20000001, false}, {0x70000001, false},
        {0x00000000, false}, {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VXObject> object(VXCreateObjectByClassId(c.classId));
        EXPECT_EQ(object != nullptr, c.made) << std::hex << c.classId;
        // The top four bits select the family: 0x60000001 >> 28 is 6, so that object is checked
        // only for existence, while 0x30000014 gives 3 and must also report its own identifier.
        if (object && (c.classId >> 28) != 6) {
            EXPECT_EQ(object->GetClassId(), c.classId) << std::hex << c.classId;
        }
    }
}

TEST(ObjectFactory, EffectsComeFromTheirFamily) {
    // Rain, snow, numbers and bubbles are made as soon as the effect family makes them.
    for (uint32_t classId : {0x50000001u, 0x50000002u, 0x50000003u, 0x50000004u}) {
        std::unique_ptr<VXObject> family(VXCreateEffectObject(classId));
        std::unique_ptr<VXObject> object(VXCreateObjectByClassId(classId));
        // Only nullness is compared, so an identifier the family does not make passes as long as
        // the factory returns null too.
        EXPECT_EQ(object != nullptr, family != nullptr) << std::hex << classId;
    }
}

TEST(ObjectFactory, AnEventStartsEmpty) {
    std::unique_ptr<VXObject> object(VXCreateObjectByClassId(VX_CLASS_EVENT));
    auto* event = dynamic_cast<VXEvent*>(object.get());
    // dynamic_cast of null is null, so this stops the test for a missing object as well as a wrong
    // type, before the dereferences below.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Kind(), 0u);
    EXPECT_EQ(event->Id(), 0u);
    VXMsgParamList* list = nullptr;
    event->GetParamList(&list);
    EXPECT_EQ(list, nullptr);
    std::unique_ptr<VXObject> input(VXCreateObjectByClassId(VX_CLASS_USER_EVENT));
    ASSERT_NE(dynamic_cast<VXUserEvent*>(input.get()), nullptr);
    EXPECT_EQ(static_cast<VXUserEvent*>(input.get())->code, 0u);
}
