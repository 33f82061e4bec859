// Script data references over a fake client: resolution of the actor, target and zone, reads and
// writes of integers and texts through property identifiers, the globals and the parameter tables.
#include "world/VXRecordPerformer.h"
#include "world/VXScriptData.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A client made of plain members: a test sets actor, target, zone, globals and strings, and the
// script data functions see them at their next call. The constructor installs the host and the
// destructor takes it out, so only one should live at a time. Zero in actor or zone means there is
// none and gives VX_E_NOT_FOUND; a target of zero is handed over as it is.
class FakeDataHost : public VXScriptDataHost {
public:
    FakeDataHost() {
        objects.Init();
        VXSetScriptDataHost(this);
    }
    ~FakeDataHost() override { VXSetScriptDataHost(nullptr); }

    VXSimulationObjectManager* GetObjectManager() override { return &objects; }
    VXResult GetLocalActorId(uint32_t* id) override {
        *id = actor;
        return actor ? VX_OK : VX_E_NOT_FOUND;
    }
    uint32_t GetLockedTargetId() override { return target; }
    VXResult GetZoneId(uint32_t* id) override {
        *id = zone;
        return zone ? VX_OK : VX_E_NOT_FOUND;
    }
    VXMsgParam* GetGlobal(uint32_t n) override { return n < 256 ? &globals[n] : nullptr; }
    bool GetClientString(uint32_t id, VXString* text) override {
        auto it = strings.find(id);
        if (it == strings.end())
            return false;
        *text = VXString(it->second.c_str());
        return true;
    }

    // The identifier is set before Add, as the manager finds objects by it. The pointer returned
    // is to the object entered there, so a test can prepare its record through Words().
    template <class T> T* Add(uint32_t id) {
        auto* object = new T;
        object->SetId(id);
        EXPECT_EQ(objects.Add(object), VX_OK);
        return object;
    }

    VXSimulationObjectManager objects;
    uint32_t actor = 0, target = 0, zone = 0;
    VXMsgParam globals[256];
    std::map<uint32_t, std::u16string> strings;
};

VXScriptDataRef Ref(uint32_t kind, uint32_t object, uint32_t property, uint32_t base = 0) {
    VXScriptDataRef ref;
    ref.Set(kind, object, property, base);
    return ref;
}

// A null buffer counts as empty text; building a u16string from it would be undefined.
std::u16string Text(const VXString& s) { return s.GetBuffer() ? std::u16string(s.GetBuffer()) : u""; }

TEST(ScriptData, ResolvesKindsAgainEveryTime) {
    FakeDataHost host;
    auto* a = host.Add<VXActor>(10);
    auto* b = host.Add<VXActor>(11);
    a->Words()[58] = 100; // property 3007
    b->Words()[58] = 200;
    host.actor = 10;
    auto ref = Ref(VX_DATAREF_ACTOR, 0, 3007);
    int32_t v = 0;
    ASSERT_EQ(VXScriptDataGetInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, 100);
    // The same reference follows the switch from object 10 to 11, since its kind is resolved at
    // the access and the result is written back into objectId.
    host.actor = 11;
    ASSERT_EQ(VXScriptDataGetInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, 200);
    EXPECT_EQ(ref.objectId, 11u);

    // Starts at 5 so that the zero stored along with VX_E_NOT_FOUND can be seen. Having no locked
    // target is different: it resolves with VX_OK and identifier 0, so the result code alone does
    // not prove there is an object.
    uint32_t id = 5;
    host.actor = 0;
    EXPECT_EQ(ResolveScriptObjectId(VX_DATAREF_ACTOR, &id), VX_E_NOT_FOUND);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(ResolveScriptObjectId(VX_DATAREF_TARGET, &id), VX_OK);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(ResolveScriptObjectId(VX_DATAREF_ZONE, &id), VX_E_NOT_FOUND);
    EXPECT_EQ(ResolveScriptObjectId(7, &id), VX_E_NOT_FOUND);
}

TEST(ScriptData, UnresolvedKindsNeverReachAnObjectUnderZero) {
    FakeDataHost host;
    // An object really is stored under 0, with 5 in property 3007. A read that went on with
    // identifier 0 would find it and change v from -1.
    host.Add<VXNPC>(0)->Words()[58] = 5;
    int32_t v = -1;
    for (uint32_t kind : {VX_DATAREF_ACTOR, VX_DATAREF_TARGET, VX_DATAREF_ZONE, 9u}) {
        auto ref = Ref(kind, 0, 3007);
        EXPECT_EQ(VXScriptDataGetInteger(ref, &v), VX_E_NOT_FOUND) << kind;
        EXPECT_EQ(VXScriptDataSetInteger(ref, 1), VX_E_NOT_FOUND) << kind;
    }
    EXPECT_EQ(v, -1);
}

TEST(ScriptData, FieldErrorsPassThroughAndWriteNothing) {
    FakeDataHost host;
    auto* npc = host.Add<VXNPC>(3);
    // The cases in order: no such object, an identifier below the range, one above it, a property
    // that actors have and non-players lack, and the object's own identifier (1000, word 0), which
    // can be looked up but not written.
    struct Case {
        uint32_t object, property;
        VXResult result;
    } cases[] = {{4, 3007, VX_E_NOT_FOUND}, {3, 999, VX_E_BAD_ARG}, {3, 17041, VX_E_BAD_ARG},
                 {3, 1009, VX_E_NOT_FOUND}, {3, 1000, VX_E_BAD_ARG}};
    for (const Case& c : cases) {
        auto ref = Ref(VX_DATAREF_OBJECT, c.object, c.property);
        EXPECT_EQ(VXScriptDataSetInteger(ref, 99), c.result) << c.property;
        EXPECT_EQ(VXScriptDataSetString(ref, u"x"), c.result) << c.property;
    }
    // Word 0 holds the identifier given by SetId; the refused 99 must leave it at 3, and the
    // manager must still find the object under it.
    EXPECT_EQ(npc->Words()[0], 3u);
    VXSimulationObject* found = nullptr;
    EXPECT_EQ(host.objects.Find(3, &found), VX_OK);
    auto ok = Ref(VX_DATAREF_OBJECT, 3, 1018);
    ASSERT_EQ(VXScriptDataSetInteger(ok, -2), VX_OK);
    EXPECT_EQ(npc->Words()[432], 0xFFFFFFFEu);
}

TEST(ScriptData, TextsStayInsideTheirFieldAndTheRecord) {
    FakeDataHost host;
    auto* actor = host.Add<VXActor>(1);
    actor->Words()[18] = 0xABCD1234; // the title after the name
    auto name = Ref(VX_DATAREF_OBJECT, 1, 1002);
    // The name starts at word 2 and the title at word 18, which leaves 16 words or 32 UTF-16
    // units: 31 characters and the terminator. The text is cut there.
    ASSERT_EQ(VXScriptDataSetString(name, u"A name of forty characters, far too long"), VX_OK);
    EXPECT_EQ(actor->Words()[18], 0xABCD1234u);
    VXString text;
    ASSERT_EQ(VXScriptDataGetString(name, &text), VX_OK);
    EXPECT_EQ(Text(text), u"A name of forty characters, far");
    ASSERT_EQ(VXScriptDataSetString(name, u"Bo"), VX_OK);
    ASSERT_EQ(VXScriptDataGetString(name, &text), VX_OK);
    EXPECT_EQ(Text(text), u"Bo");

    // 17040 is word 1619: three words are left before the record ends.
    auto last = Ref(VX_DATAREF_OBJECT, 1, 17040);
    // Three words hold six units, so five characters fit and the sixth unit, the upper half of
    // word 1621, is the terminator.
    ASSERT_EQ(VXScriptDataSetString(last, u"0123456789"), VX_OK);
    ASSERT_EQ(VXScriptDataGetString(last, &text), VX_OK);
    EXPECT_EQ(Text(text), u"01234");
    EXPECT_EQ(actor->Words()[1621] >> 16, 0u);

    // A field full to the record's end without a terminator reads no further.
    actor->Words()[1619] = actor->Words()[1620] = actor->Words()[1621] = 'q' | 'q' << 16;
    ASSERT_EQ(VXScriptDataGetString(last, &text), VX_OK);
    EXPECT_EQ(Text(text), u"qqqqqq");
}

TEST(ScriptData, StringBaseReadsAClientString) {
    FakeDataHost host;
    host.Add<VXActor>(1)->Words()[433] = 5; // property 1009
    host.strings[1005] = u"Mage";
    auto ref = Ref(VX_DATAREF_OBJECT, 1, 1009, 1000);
    VXString text;
    // The field's 5 is added to the base 1000 and string 1005 is fetched. With base 2000 the sum
    // is 2005, which the client does not have.
    ASSERT_EQ(VXScriptDataGetString(ref, &text), VX_OK);
    EXPECT_EQ(Text(text), u"Mage");
    ref.stringBase = 2000;
    EXPECT_EQ(VXScriptDataGetString(ref, &text), VX_E_NOT_FOUND);
}

TEST(ScriptData, GlobalsUpTo255) {
    FakeDataHost host;
    auto ref = Ref(VX_DATAREF_GLOBAL, 0, 255);
    ASSERT_EQ(VXScriptDataSetInteger(ref, 42), VX_OK);
    int32_t v = 0;
    ASSERT_EQ(VXScriptDataGetInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, 42);
    VXString text(u"kept");
    ASSERT_EQ(VXScriptDataGetString(ref, &text), VX_OK);
    EXPECT_EQ(Text(text), u"kept"); // not a string: the output stays
    ASSERT_EQ(VXScriptDataSetString(ref, u"word"), VX_OK);
    ASSERT_EQ(VXScriptDataGetString(ref, &text), VX_OK);
    EXPECT_EQ(Text(text), u"word");
    // The global now holds text, so reading an integer succeeds and leaves v alone, just as
    // reading text from an integer did above.
    v = 7;
    ASSERT_EQ(VXScriptDataGetInteger(ref, &v), VX_OK);
    EXPECT_EQ(v, 7);
    auto beyond = Ref(VX_DATAREF_GLOBAL, 0, 256);
    EXPECT_EQ(VXScriptDataSetInteger(beyond, 1), VX_E_BAD_ARG);
    EXPECT_EQ(VXScriptDataGetInteger(beyond, &v), VX_E_BAD_ARG);
}

TEST(ScriptData, ParamTables) {
    VXParamTables tables;
    VXParamTable* table = nullptr;
    ASSERT_EQ(tables.ClearParamTable(3), VX_OK);
    ASSERT_EQ(tables.GetParamTable(15, &table), VX_OK);
    ASSERT_EQ(table->Allocate(2, 3), VX_OK);
    table->Cell(1, 2)->SetString(u"x");
    ASSERT_EQ(tables.ClearParamTable(15), VX_OK);
    // Clearing empties the table in place: the pointer taken before it still leads to the table
    // and shows no rows and no cells.
    EXPECT_EQ(table->rows, 0u);
    EXPECT_EQ(table->cells, nullptr);
    EXPECT_EQ(tables.GetParamTable(16, &table), VX_E_RANGE);
    EXPECT_EQ(tables.ClearParamTable(16), VX_E_RANGE);
}

} // namespace
