/*
 * Checks the two-step creation of objects: construct, then Init, with the object deleted and null
 * returned when Init fails. Probe returns whatever Init result it was given and counts destructor
 * calls, which makes the hidden deletion visible.
 */
#include "core/VXObject.h"

#include <gtest/gtest.h>

namespace {
int g_destroyed = 0;
class Probe : public VXObject {
public:
    explicit Probe(VXResult init) : init_(init) {}
    ~Probe() override { ++g_destroyed; }
    VXResult Init() override { return init_; }
    uint32_t GetClassId() const override { return 0x30000007; }

private:
    VXResult init_;
};
} // namespace

TEST(VXObject, FailedInitDeletesTheObject) {
    g_destroyed = 0;
    VXResult result = 1;
    Probe* ok = VXNewInitialised<Probe>(&result, VX_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(result, VX_OK);
    EXPECT_EQ(ClassFamily(ok->GetClassId()), VX_FAMILY_UI);
    VXObject* base = ok;
    // Deleting through the base pointer reaches the Probe destructor only because the base
    // destructor is virtual.
    delete base;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(VXNewInitialised<Probe>(&result, VX_E_OUT_OF_MEMORY), nullptr);
    EXPECT_EQ(result, VX_E_OUT_OF_MEMORY);
    EXPECT_EQ(g_destroyed, 2);
    VXObject plain;
    EXPECT_EQ(plain.GetClassId(), 0u);
    EXPECT_EQ(plain.Init(), VX_OK);
    EXPECT_EQ(plain.ReservedA(1) + plain.ReservedB(2) + plain.ReservedC() + plain.ReservedD(3), 0u);
}
