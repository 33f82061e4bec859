/*
 * Checks the cache that loads interface animations by number from resource/ui below a root folder.
 * The fixture makes real animation files with the resource builder, and the tests delete some of
 * them to tell a cached answer from a new read. They cover the limit of 64 entries, the order of
 * dropping, failed loads and how the path is put together.
 */
#include "ui/VXUIAnimResourceManager.h"

#include "platform/Clock.h"
#include "resources/VXResourceObjectManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Turns each byte into one UTF-16 unit, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class VXUIAnimCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(registry.Init(), VX_OK);
        // One folder per test name, wiped below, so files removed by one test or left from an
        // earlier run cannot affect another.
        root = std::string(VX_BINARY_DIR) + "/test-output/ui-anim-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string ui = root + "/resource/ui";
        ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + ui + "'").c_str()), 0);
        // 66 small animations made by the resource builder.
        std::string description;
        // Two more than the cache holds. The names use five digits, the form PathOf builds from an
        // id.
        for (int id = 1; id <= 66; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "%05d.s01", id);
            description += std::string("animation ") + name + "\n  extent " + std::to_string(id) + " 1\nend\n";
        }
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the builder reads it.
        std::ofstream(ui + "/anims.txt") << description;
        ASSERT_EQ(std::system(("'" VXRES_EXE "' '" + ui + "/anims.txt' >/dev/null").c_str()), 0);
        std::ofstream(ui + "/00099.s01"); // empty
        ASSERT_EQ(cache.Init(), VX_OK);
        cache.SetRoot(VXString(Wide(root).c_str()));
    }
    void Remove(int id) {
        char name[32];
        std::snprintf(name, sizeof name, "/resource/ui/%05d.s01", id);
        std::remove((root + name).c_str());
    }

    // Members are destroyed in reverse order: the cache goes first, while the registry, its scope
    // and the clock still exist.
    platform::FakeClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    VXResourceObjectManager registry;
    VXResourceRegistryScope scope{&registry};
    std::string root;
    VXUIAnimResourceManager cache;
};

TEST_F(VXUIAnimCache, ReadsEachFileOnce) {
    VXResourceAnimation* first = nullptr;
    ASSERT_EQ(cache.Load(1, &first), VX_OK);
    ASSERT_NE(first, nullptr);
    Remove(1); // a second load must not need the file
    VXResourceAnimation* again = nullptr;
    ASSERT_EQ(cache.Load(1, &again), VX_OK);
    EXPECT_EQ(again, first);
    EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(VXUIAnimCache, The65thDropsTheFirst) {
    VXResourceAnimation* a = nullptr;
    for (uint32_t id = 1; id <= 64; ++id)
        ASSERT_EQ(cache.Load(id, &a), VX_OK) << id;
    EXPECT_EQ(cache.GetCount(), 64u);
    // A load that fails drops nothing.
    EXPECT_EQ(cache.Load(500, &a), VX_E_FILE);
    EXPECT_EQ(a, nullptr);
    Remove(1);
    // The file is gone, so success proves that the failed load of 500 pushed nothing out. This use
    // does not save the entry either: 65 still drops 1, so entries leave in load order and not by
    // last use.
    ASSERT_EQ(cache.Load(1, &a), VX_OK); // still cached
    ASSERT_EQ(cache.Load(65, &a), VX_OK);
    EXPECT_EQ(cache.GetCount(), 64u);
    EXPECT_EQ(cache.Load(1, &a), VX_E_FILE); // dropped, and its file is gone
    ASSERT_EQ(cache.Load(2, &a), VX_OK);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(VXUIAnimCache, EmptyOrMissingFile) {
    // A made-up non-null value, to show that a failed load writes null to the output. It must
    // never be dereferenced.
    VXResourceAnimation* a = reinterpret_cast<VXResourceAnimation*>(1);
    EXPECT_EQ(cache.Load(99, &a), VX_E_FILE);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(cache.Load(12345, &a), VX_E_FILE);
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(VXUIAnimCache, RootWithOrWithoutItsSeparator) {
    VXUIAnimResourceManager other;
    other.SetRoot(VXString(u"C:\\Game\\"));
    VXString with = other.PathOf(7);
    other.SetRoot(VXString(u"C:\\Game"));
    EXPECT_TRUE(other.PathOf(7) == with);
    EXPECT_TRUE(with == u"C:\\Game\\resource\\ui\\00007.s01");
    // Trailing backslash on the real root loads the same file.
    cache.SetRoot(VXString(Wide(root + "\\").c_str()));
    VXResourceAnimation* a = nullptr;
    EXPECT_EQ(cache.Load(3, &a), VX_OK);
}

} // namespace
