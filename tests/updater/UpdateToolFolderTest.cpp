// The updater's "UpdateTool" folder as the builder makes it: page 9 holds every control the
// window wires, each of the kind the window uses it as, and every picture and font it names
// is there and loads.
#include "tools/vxupdatetool/VXUpdateToolBuilder.h"

#include "UpdaterTestUtil.h"
#include "platform/Clock.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXTTFont.h"
#include "ui/VXUIAnimResourceManager.h"
#include "ui/VXUIPageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

// Page type codes of the page format.
enum : uint32_t { kImageProgress = 2, kLabel = 3, kCheckBox = 5, kAniButton = 6, kAniList = 7, kAnimation = 10 };

struct Expected {
    uint32_t type;
    uint32_t parent; // 0: top level
};

// The window's controls and what each must be (written from the window's table).
const std::map<uint32_t, Expected> kControls = {
    {90000, {kAnimation, 0}},     {90001, {kAniButton, 90000}},     {90002, {kAniButton, 90000}},
    {90003, {kAniList, 90000}},   {90004, {kLabel, 90000}},         {90006, {kAniButton, 90000}},
    {90007, {kAniButton, 90000}}, {90008, {kAniButton, 90000}},     {90011, {kImageProgress, 90000}},
    {90012, {kImageProgress, 90000}}, {90013, {kLabel, 90000}},     {90014, {kLabel, 90000}},
    {90015, {kLabel, 90000}},     {90016, {kAniButton, 90000}},     {90017, {kAniButton, 90000}},
    {90018, {kAniButton, 90000}}, {90019, {kAniButton, 90000}},     {90100, {kAnimation, 0}},
    {90101, {kCheckBox, 90100}},  {90102, {kCheckBox, 90100}},      {90105, {kAniButton, 90100}},
    {90106, {kAniButton, 90100}},
};

void Walk(const TItemBase* item, const std::function<void(const TItemBase&)>& visit) {
    for (; item; item = item->next) {
        visit(*item);
        Walk(item->firstChild, visit);
    }
}

} // namespace

TEST(UpdateToolFolder, PageNineHoldsEveryControlOfTheWindowWithItsPicturesAndFonts) {
    vxtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(VXBuildUpdateTool(dir.path, kVXDejaVuFolder, &error)) << error;
    ASSERT_TRUE(VXBuildUpdateTool(dir.path, kVXDejaVuFolder, &error)) << error; // again over itself
    const std::string tool = dir.File("UpdateTool");
    EXPECT_FALSE(std::filesystem::exists(tool + "/.pictures"));

    VXUIClearLastError();
    VXUIPageRecord* page = LoadDataFromFile(platform::FromUtf8(tool + "/resource/ui/00009.s02").c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::u16string(VXUIGetLastError() ? VXUIGetLastError() : u""), u""); // no property misplaced
    EXPECT_EQ(page->id, 9u);
    EXPECT_EQ(page->resolution, 9u); // 640X480

    std::map<uint32_t, const TItemBase*> found;
    std::set<uint32_t> animations;
    Walk(page->controls, [&](const TItemBase& item) {
        EXPECT_TRUE(found.emplace(item.id, &item).second) << "twice: " << item.id;
        if (auto* a = dynamic_cast<const TUIAnimation*>(&item); a && a->bgAnimation)
            animations.insert(a->bgAnimation);
        // Every control lies on the 640 x 480 page.
        EXPECT_GE(item.rect.left, 0);
        EXPECT_GE(item.rect.top, 0);
        EXPECT_LT(item.rect.right, 640);
        EXPECT_LT(item.rect.bottom, 480);
    });
    for (const auto& [id, want] : kControls) {
        auto it = found.find(id);
        ASSERT_NE(it, found.end()) << "missing control " << id;
        EXPECT_EQ(it->second->type, want.type) << id;
        EXPECT_EQ(it->second->parent ? it->second->parent->id : 0u, want.parent) << id;
    }
    EXPECT_EQ(found.at(90000)->Attr & 3, 3); // main panel shown and enabled
    EXPECT_EQ(found.at(90100)->Attr & 3, 0); // options panel hidden until asked for
    VXUIFreePageRecords(page);

    // Every background the page names loads as a UI animation.
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    VXResourceObjectManager registry;
    ASSERT_EQ(registry.Init(), VX_OK);
    VXResourceRegistryScope scope(&registry);
    VXUIAnimResourceManager cache;
    ASSERT_EQ(cache.Init(), VX_OK);
    cache.SetRoot(VXString(platform::FromUtf8(tool).c_str()));
    EXPECT_GE(animations.size(), 8u);
    for (uint32_t id : animations) {
        VXResourceAnimation* animation = nullptr;
        EXPECT_EQ(cache.Load(id, &animation), VX_OK) << id;
    }

    ASSERT_EQ(TTFontInit(), TTF_OK);
    for (int i = 1; i <= 4; ++i) {
        VXTTFont font;
        const std::string path = tool + "/resource/font/0000" + std::to_string(i) + ".fnt";
        EXPECT_EQ(font.Open(platform::FromUtf8(path).c_str(), 12), TTF_OK) << path;
    }
    TTFontQuit();
}

TEST(UpdateToolFolder, AMissingFontFolderIsReported) {
    vxtest::TempDir dir;
    std::string error;
    EXPECT_FALSE(VXBuildUpdateTool(dir.path, dir.File("no-fonts"), &error));
    EXPECT_NE(error.find("no-fonts"), std::string::npos);
}
