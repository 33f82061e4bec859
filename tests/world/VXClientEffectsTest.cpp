// The client's effect list: adding, removing and clearing, the frame visit (ground effects
// through the draw order, the rest in list order), and the creation steps the client calls.
#include "EffectTestKit.h"
#include "tools/vxres/VXEffectFolder.h"

#include "world/effects/VXClientEffects.h"
#include "world/effects/VXEffectPlayer.h"
#include "world/effects/VXEffectWeather.h"
#include "world/effects/VXOverheadEffects.h"

using namespace effecttest;

namespace {

// An effect whose status and draws a test controls.
class Probe : public VXEffectObject {
public:
    Probe(uint32_t classId, std::vector<uint32_t>* log) : classId_(classId), log_(log) {}
    uint32_t GetClassId() const override { return classId_; }
    uint32_t GetStatus() override { return status; }
    VXResult Draw() override {
        log_->push_back(GetId());
        return VX_OK;
    }
    // On failure x and y are left as they came, as for an effect whose object is gone.
    VXResult GetSortPoint(int32_t* x, int32_t* y) override {
        if (!sortable)
            return VX_E_NOT_FOUND;
        *x = 0;
        *y = sortY;
        return VX_OK;
    }
    uint32_t status = VX_EFFECT_RUNNING;
    int32_t sortY = 0;
    bool sortable = true;

private:
    uint32_t classId_;
    std::vector<uint32_t>* log_;
};

class ClientEffects : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        ASSERT_EQ(effects.Init(), VX_OK);
        effects.GetManager().SeedIds(99);
        effects.SetResources(&resources);
        effects.SetBackBuffer(back.get());
    }
    // The probe is made with new and no test deletes it: the effect list has it once AddEffect
    // succeeds. Don't use the returned pointer after the effect has left the list.
    Probe* Add(uint32_t id, uint32_t classId) {
        auto* probe = new Probe(classId, &drawn);
        probe->SetId(id);
        EXPECT_EQ(effects.AddEffect(probe), VX_OK);
        return probe;
    }

    // Declared before effects because members are destroyed in reverse order: the probes point at
    // this log, so it has to outlive the list that holds them.
    std::vector<uint32_t> drawn;
    VXClientEffects effects;
};

TEST_F(ClientEffects, AddRemoveClear) {
    Add(5, VX_CLASS_EFFECT);
    Add(3, VX_CLASS_GROUND_EFFECT);
    Add(9, VX_CLASS_EFFECT);
    EXPECT_EQ(effects.GetIds(), (std::vector<uint32_t>{5, 3, 9}));
    // Both are on the stack, so the list must not keep them: twin repeats the id 3 and zero is
    // never given one. The size check shows that the refusals changed nothing.
    Probe twin(VX_CLASS_EFFECT, &drawn), zero(VX_CLASS_EFFECT, &drawn);
    twin.SetId(3);
    EXPECT_EQ(effects.AddEffect(&twin), VX_E_BAD_ARG);
    EXPECT_EQ(effects.AddEffect(&zero), VX_E_BAD_ARG);
    EXPECT_EQ(effects.GetIds().size(), 3u);
    EXPECT_EQ(effects.RemoveEffectById(3), VX_OK);
    EXPECT_EQ(effects.GetIds(), (std::vector<uint32_t>{5, 9}));
    EXPECT_EQ(effects.RemoveEffectById(3), VX_E_NOT_FOUND);
    effects.ClearEffects();
    EXPECT_TRUE(effects.GetIds().empty());
    EXPECT_EQ(effects.GetManager().GetCount(), 0u);
}

TEST_F(ClientEffects, FrameVisit) {
    Probe* other1 = Add(11, VX_CLASS_EFFECT);
    Probe* ground1 = Add(12, VX_CLASS_GROUND_EFFECT);
    Probe* other2 = Add(13, VX_CLASS_EFFECT_RAIN);
    Probe* ground2 = Add(14, VX_CLASS_GROUND_EFFECT);
    ground1->sortY = 300;
    ground2->sortable = false; // its object is gone
    std::vector<VXDrawEntry> order;
    // Both ground effects are appended in list order. Number 14 has no sort point but still gets
    // an entry, with key 0; without one its turn would never come and it could not be removed
    // there.
    effects.AppendGroundEffects(&order);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].key, 300);
    EXPECT_EQ(order[0].entry, 12u | VX_DRAW_ORDER_EFFECT);
    EXPECT_EQ(order[1].key, 0);
    EXPECT_EQ(order[1].entry, 14u | VX_DRAW_ORDER_EFFECT);

    // Ground effects at their turn: drawn, or removed when finished.
    ground2->status = VX_EFFECT_FINISHED;
    // Number 14 finished after the order was built, so the status has to be read at the visit. Its
    // visit returns VX_OK too, but it is removed and not drawn.
    EXPECT_EQ(effects.VisitGroundEffect(order[0].entry), VX_OK);
    EXPECT_EQ(effects.VisitGroundEffect(order[1].entry), VX_OK);
    EXPECT_EQ(drawn, (std::vector<uint32_t>{12}));
    EXPECT_EQ(effects.Find(14), nullptr);
    // The rest afterwards in list order; a finished one leaves, the one after it still draws.
    drawn.clear();
    // The finished effect heads the list 11, 12, 13, so it is removed while the visit is still
    // under way. Number 12 stays listed but undrawn, because ground effects are left to
    // VisitGroundEffect.
    other1->status = VX_EFFECT_FINISHED;
    effects.DrawOtherEffects();
    EXPECT_EQ(drawn, (std::vector<uint32_t>{13}));
    EXPECT_EQ(effects.GetIds(), (std::vector<uint32_t>{12, 13}));
    (void)other2;
    // A number not yet set (status 0) stays.
    drawn.clear();
    other2->status = VX_EFFECT_NOT_STARTED;
    effects.DrawOtherEffects();
    EXPECT_EQ(effects.GetIds(), (std::vector<uint32_t>{12, 13}));
}

TEST_F(ClientEffects, CreationSteps) {
    AddPerformer(60, 300, 200, 310, 230);
    uint32_t id = 0;
    ASSERT_EQ(effects.CreateEffectPlayer(60, 30003, -1, 6, true, &id), VX_OK);
    auto* marker = dynamic_cast<VXEffectPlayer*>(effects.Find(id));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetLayer(), 6);
    EXPECT_EQ(marker->GetTarget(), back.get());
    EXPECT_EQ(marker->GetControl().GetLoopLimit(), 0); // endless
    EXPECT_EQ(marker->GetStatus(), VX_EFFECT_RUNNING);

    uint32_t walk = 0;
    ASSERT_EQ(effects.UpdateSkillEffect(60, 500, 400, 30006, 1, &walk), VX_OK);
    auto* mark = dynamic_cast<VXEffectPlayer*>(effects.Find(walk));
    ASSERT_NE(mark, nullptr);
    int32_t x = 0, y = 0;
    SetView(100, 50);
    // The view is moved after the effect was made, so the point must be worked out when asked: 500
    // - 100 = 400 and 400 - 50 = 350. It comes from the position passed in, not from the
    // performer's.
    ASSERT_EQ(mark->GetLayerPoint(&x, &y), VX_OK);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 350);

    uint32_t bubble = 0;
    ASSERT_EQ(effects.ShowChatBubble(60, 5000, u"hello", &bubble), VX_OK);
    auto* box = dynamic_cast<VXHubbleBubbleBox*>(effects.Find(bubble));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetDurationValue(), 5000u);
    clock.Advance(5001);
    EXPECT_EQ(box->GetStatus(), VX_EFFECT_FINISHED);

    uint32_t rain = 0, snow = 0;
    ASSERT_EQ(effects.StartRain(60, &rain), VX_OK);
    ASSERT_EQ(effects.StartSnow(60, &snow), VX_OK);
    auto* r = dynamic_cast<VXEffectRain*>(effects.Find(rain));
    auto* s = dynamic_cast<VXEffectSnow*>(effects.Find(snow));
    ASSERT_TRUE(r && s);
    EXPECT_EQ(r->GetWidth(), 1024);
    EXPECT_EQ(r->GetHeight(), 768);
    EXPECT_EQ(r->GetWanted(), 200u);
    EXPECT_EQ(r->GetMode(), 2);
    EXPECT_EQ(s->GetWidth(), 1024);
    EXPECT_EQ(s->GetWanted(), 200u);
    // The bubble has finished but is still listed: asking for a status removes nothing, removal
    // waits for a visit such as DrawOtherEffects.
    EXPECT_EQ(effects.GetIds(), (std::vector<uint32_t>{id, walk, bubble, rain, snow}));
}

TEST_F(ClientEffects, NumbersOverHeads) {
    AddPerformer(70, 300, 200, 0, 0);
    uint32_t id = 0;
    // Mode 2 with a value below 1 shows nothing; an unknown object gives the manager's error.
    EXPECT_EQ(effects.ShowNumberOverHead(70, 1, 0, 0, 0, 2, 0, &id), VX_OK);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(effects.ShowNumberOverHead(71, 1, 5, 0, 0, 1, 0, &id), VX_E_NOT_FOUND);
    EXPECT_TRUE(effects.GetIds().empty());
    ASSERT_EQ(effects.ShowNumberOverHead(70, 1, -125, 300, 0, 1, 1, &id), VX_OK);
    auto* number = dynamic_cast<VXNumOverHead*>(effects.Find(id));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetDigits().size(), 3u);
    EXPECT_EQ(number->GetTintColour(), 0x19E6FFu);
    EXPECT_TRUE(resources.IsNumberPoolLoaded());
    struct Case {
        int32_t value, mode, style;
        uint32_t colour;
    } cases[] = {{0, 2, 0, 0x843C33}, {5, 2, 1, 0xEB3232}, {0, 1, 1, 0x19E6FF},
                 {9, 0, 1, 0x00FF00}, {9, 0, 0, 0x00009B}, {-3, 3, 7, 0x00009B}};
    // NumberColour is static and needs no effect. It answers for mode 2 with value 0 although
    // ShowNumberOverHead shows nothing for that pair.
    for (const Case& c : cases)
        EXPECT_EQ(VXClientEffects::NumberColour(c.value, c.mode, c.style), c.colour);
    // The delay holds the number back; afterwards it runs one period and leaves.
    Clear();
    // No time has passed yet, so the whole back buffer must be untouched, while the number stays
    // in the list for later.
    effects.DrawOtherEffects();
    EXPECT_EQ(CountChanged({0, 0, 1024, 768}), 0);
    // Exactly the delay: the number has to show at 300 itself, not just after.
    clock.Advance(300);
    effects.DrawOtherEffects();
    EXPECT_GT(CountChanged({250, 180, 350, 230}), 0);
    // Just past two digit frames. One draw counts the period and the next reads the finished
    // status and removes the number, so a single call would leave it listed.
    clock.Advance(2 * VXEffectFolder::kDigitFrameMs + 1);
    effects.DrawOtherEffects(); // counts the period
    effects.DrawOtherEffects(); // finds it finished
    EXPECT_EQ(effects.Find(id), nullptr);
}

} // namespace
