// World object base, the object manager, the performers' records and the world and effect
// families of the factory.
#include "world/VXRecordPerformer.h"
#include "world/VXWorldFactory.h"
#include "world/effects/VXEffectFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Children form an ordered list, not a set. After 4, 5, 4 one removal of 4 drops the entry at
// index 0 and leaves 5, 4, so later entries move down by one and the second 4 stays.
TEST(SimulationObject, ChildrenKeepDuplicatesAndRemoveTheFirst) {
    VXSimulationObject object;
    ASSERT_EQ(object.Init(), VX_OK);
    EXPECT_EQ(object.RemoveChild(4), VX_E_NOT_FOUND);
    for (uint32_t id : {4u, 5u, 4u})
        ASSERT_EQ(object.AddChild(id), VX_OK);
    ASSERT_EQ(object.RemoveChild(4), VX_OK);
    uint32_t count = 0, id = 0;
    object.GetChildCount(&count);
    ASSERT_EQ(count, 2u);
    object.GetChild(0, &id);
    EXPECT_EQ(id, 5u);
    object.GetChild(1, &id);
    EXPECT_EQ(id, 4u);
    // With two children the valid indexes are 0 and 1, so an index equal to the count is already
    // out of range.
    EXPECT_EQ(object.GetChild(2, &id), VX_E_RANGE);
    EXPECT_EQ(object.RemoveChild(9), VX_E_NOT_FOUND);
    // The ids 4 and 5 are added again here, so the clear has 42 entries to drop, not 40.
    for (uint32_t i = 0; i < 40; ++i)
        object.AddChild(i);
    object.ClearChildren();
    object.GetChildCount(&count);
    EXPECT_EQ(count, 0u);
}

TEST(SimulationObject, DrawPositionAddsTheFrameOffset) {
    VXSimulationObject plain;
    plain.SetFrameDrawOffset(3, -4);
    // The 99s show that both outputs are really written. A plain object reports its offset alone,
    // as if it stood at 0, 0.
    int32_t x = 99, y = 99;
    plain.GetDrawPosition(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
    // The same call through an NPC starts from its map position: 100 - 10 = 90 and 50 + 2 = 52.
    VXNPC npc;
    npc.SetMapPosition(100, 50);
    npc.SetFrameDrawOffset(-10, 2);
    npc.GetDrawPosition(&x, &y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 52);
}

TEST(ObjectManager, FindsByIdAcrossSharedBuckets) {
    VXSimulationObjectManager objects;
    ASSERT_EQ(objects.Init(), VX_OK);
    VXSimulationObject* first = nullptr;
    uint32_t id = 0;
    // An empty manager has no first object, yet deleting everything in it still succeeds.
    EXPECT_EQ(objects.First(&id, &first), VX_E_NOT_FOUND);
    EXPECT_EQ(objects.DeleteAll(), VX_OK);
    // 3, 19 and 35 share bucket 3; 1 comes in bucket 1, before them.
    std::vector<uint32_t> arrival = {19, 3, 1, 35, 16};
    for (uint32_t n : arrival) {
        auto* object = new VXNonPerformer;
        object->SetId(n);
        ASSERT_EQ(objects.Add(object), VX_OK);
    }
    std::vector<uint32_t> walked;
    VXSimulationObject* object = nullptr;
    // The id is both result and cursor: Next takes the id that the previous call left there and
    // replaces it with the following one, so the loop body must not change it.
    for (VXResult r = objects.First(&id, &object); r == VX_OK; r = objects.Next(&id, &object)) {
        EXPECT_EQ(object->GetId(), id);
        walked.push_back(id);
    }
    // Buckets are walked in rising order and each one in order of arrival. 16 falls in bucket 0
    // and comes first although it was added last, then 1, then 19, 3, 35 from bucket 3.
    EXPECT_EQ(walked, (std::vector<uint32_t>{16, 1, 19, 3, 35}));
    ASSERT_EQ(objects.Find(35, &object), VX_OK);
    EXPECT_EQ(object->GetId(), 35u);
    // 51 is 3 * 16 + 3 and so lands in the occupied bucket 3. The miss proves that ids are
    // compared within a bucket.
    EXPECT_EQ(objects.Find(51, &object), VX_E_NOT_FOUND);
}

TEST(ObjectManager, RefusesAnIdItHoldsAndOwnsWhatItHolds) {
    auto* objects = new VXSimulationObjectManager;
    ASSERT_EQ(objects->Init(), VX_OK);
    auto* actor = new VXActor;
    actor->SetId(7);
    ASSERT_EQ(objects->Add(actor), VX_OK);
    // A refused Add leaves the object with its caller, so a unique_ptr holds this one. Objects
    // that are accepted must come from new and must not be deleted by the test.
    auto second = std::make_unique<VXNPC>();
    second->SetId(7);
    EXPECT_EQ(objects->Add(second.get()), VX_E_BAD_ARG);
    VXSimulationObject* found = nullptr;
    ASSERT_EQ(objects->Find(7, &found), VX_OK);
    EXPECT_EQ(found, actor);
    auto* npc = new VXNPC;
    npc->SetId(8);
    ASSERT_EQ(objects->Add(npc), VX_OK);
    // The destructor deletes both (a leak shows under the address sanitizer).
    delete objects;

    VXSimulationObjectManager again;
    ASSERT_EQ(again.Init(), VX_OK);
    auto* one = new VXNPC;
    one->SetId(1);
    again.Add(one);
    // DeleteAll empties the manager but leaves it usable: id 1 is free again, and the second
    // object with that id is accepted without another Init.
    EXPECT_EQ(again.DeleteAll(), VX_OK);
    EXPECT_EQ(again.GetCount(), 0u);
    auto* two = new VXNPC;
    two->SetId(1);
    EXPECT_EQ(again.Add(two), VX_OK);
}

TEST(Performer, IdFollowsIntoWordZeroThroughAnyPointer) {
    VXActor actor;
    // The id is set through a base pointer on purpose. It must still reach word 0 of the actor's
    // record, which the base type knows nothing about.
    VXSimulationObject* base = &actor;
    base->SetId(1234);
    EXPECT_EQ(actor.Words()[0], 1234u);
    uint32_t* words = nullptr;
    uint32_t count = 0;
    actor.GetInfoRecord(&words, &count);
    // The caller gets the record itself and not a copy, so writing through this pointer changes
    // the actor.
    EXPECT_EQ(words, actor.Words());
    EXPECT_EQ(count, 1622u);
    VXNPC npc;
    npc.GetInfoRecord(&words, &count);
    EXPECT_EQ(count, 557u);
    // A performer without a record must overwrite both outputs, which still hold the NPC's pointer
    // and 557 from the call before.
    VXPerformer bare;
    bare.SetId(5);
    bare.GetInfoRecord(&words, &count);
    EXPECT_EQ(words, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bare.GetAttachedEffectId(), 0u);
}

TEST(Performer, RecordsStartVisibleActiveAndWithoutAction) {
    VXActor actor;
    uint32_t v = 0;
    actor.IsVisible(&v);
    EXPECT_EQ(v, 1u);
    actor.IsActive(&v);
    EXPECT_EQ(v, 1u);
    // Starting from 0 means that the check passes only if GetAction writes -1, the value for no
    // action.
    int32_t action = 0;
    actor.GetAction(&action);
    EXPECT_EQ(action, -1);
    VXNPC npc;
    EXPECT_EQ(npc.Words()[56], 1u);
    EXPECT_EQ(npc.Words()[57], 1u);
    EXPECT_EQ(npc.Words()[69], 0u);
}

TEST(Performer, InactiveActorKeepsActionAndDirectionButNpcTakesThem) {
    VXActor actor;
    // An inactive actor drops both calls and keeps the starting values, action -1 and direction 0.
    actor.SetActive(0);
    actor.SetAction(2);
    actor.SetDirection(3);
    int32_t a = 0, d = 0;
    actor.GetAction(&a);
    actor.GetDirection(&d);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(d, 0);
    // Dying is the exception: action 13 gets through although the actor is still inactive.
    actor.SetAction(VX_ACTION_DIE);
    actor.GetAction(&a);
    EXPECT_EQ(a, 13);
    // An NPC has no such gate, so the same two calls take effect while it is inactive.
    VXNPC npc;
    npc.SetActive(0);
    npc.SetAction(2);
    npc.SetDirection(3);
    npc.GetAction(&a);
    npc.GetDirection(&d);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(d, 3);
}

TEST(Performer, NpcNameComesFromTheRecordOnlyInState7) {
    VXNPC npc;
    npc.SetName(u"Wolf");
    // Each word holds two UTF-16 units, the first in the low half. The record's name is in place
    // before word 36 changes, so the first read shows that it is ignored until then.
    npc.Words()[2] = 'O' | 'x' << 16;
    VXString name;
    npc.GetName(&name);
    EXPECT_EQ(std::u16string(name.GetBuffer()), u"Wolf");
    npc.Words()[36] = 7;
    npc.GetName(&name);
    EXPECT_EQ(std::u16string(name.GetBuffer()), u"Ox");
    VXActor actor;
    // A name filling all 32 units without a terminator stops at the field's end.
    for (uint32_t w = 2; w < 18; ++w)
        actor.Words()[w] = 'a' | 'b' << 16;
    // Words 2 to 17 are 16 words of two units, which makes the 32. Word 18 lies just behind the
    // field, and a reader looking for a terminator would run into this Z and return more than 32.
    actor.Words()[18] = 'Z';
    actor.GetName(&name);
    EXPECT_EQ(name.GetLength(), 32u);
}

TEST(Factory, WorldAndEffectRows) {
    struct Case {
        uint32_t classId;
        uint32_t reports; // 0: no object
    } cases[] = {
        {0x40000001, 0x40000001}, {0x40000002, 0x40000001}, {0x40000006, 0x40000006},
        {0x40000007, 0x40000007}, {0x40000008, 0x40000008}, {0x40000009, 0x40000009},
        {0x40000003, 0x40000003}, {0x40000004, 0x40000004},
        {0x40000005, 0},          {0x4000000a, 0},          {0x40000000, 0},
    };
    // The second number is what the object reports, which need not be the id asked for: 0x40000002
    // yields an object that calls itself 0x40000001.
    for (const Case& c : cases) {
        std::unique_ptr<VXObject> object(VXCreateWorldObject(c.classId));
        if (!c.reports) {
            EXPECT_EQ(object, nullptr) << std::hex << c.classId;
            continue;
        }
        ASSERT_NE(object, nullptr) << std::hex << c.classId;
        EXPECT_EQ(object->GetClassId(), c.reports);
        // The factory returns the general object type, so the cast checks that each row made is
        // also a simulation object.
        EXPECT_NE(dynamic_cast<VXSimulationObject*>(object.get()), nullptr);
    }
    // Weather and overhead effects are made by the family; players and tracks never are.
    for (uint32_t classId : {0x50000001u, 0x50000002u, 0x50000003u, 0x50000004u}) {
        std::unique_ptr<VXObject> effect(VXCreateEffectObject(classId));
        ASSERT_NE(effect, nullptr) << std::hex << classId;
        EXPECT_EQ(effect->GetClassId(), classId);
    }
    for (uint32_t classId : {0x50000000u, 0x50000005u, 0x50000006u})
        EXPECT_EQ(VXCreateEffectObject(classId), nullptr) << std::hex << classId;
}

} // namespace
