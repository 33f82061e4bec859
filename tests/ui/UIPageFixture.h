// Page files for the manager's tests: plain text pages written under the build tree, one
// installation folder per test, and a manager with the recording host and a fake clock.
#pragma once

#include "tests/ui/UIFakeHost.h"
#include "ui/VXUIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

struct UIPageFixture : ::testing::Test {
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    UIFakeHost host{clock};
    VXUIScopedHost scopedHost{host};
    VXUIManager ui;
    std::filesystem::path root;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(VX_BINARY_DIR) / "ui_manager_test" / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "resource" / "ui");
        ASSERT_EQ(ui.Init(), VX_OK);
        std::string narrow = root.string();
        std::u16string wide(narrow.begin(), narrow.end());
        ui.LoadWordFilter(wide.c_str());
    }

    // Writes page n from lines of text (controls indented by tabs, properties as ".Key:value").
    void WritePage(uint32_t n, const std::string& text) {
        char name[16];
        std::snprintf(name, sizeof name, "%05u.s02", n);
        std::ofstream(root / "resource" / "ui" / name, std::ios::binary) << text;
    }

    VXUIObject* Find(uint32_t id) const { return ui.FindControl(id); }

    // The child identifiers of a control in order.
    static std::vector<uint32_t> Children(const VXUIObject* o) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < o->GetChildCount(); ++i)
            ids.push_back(o->GetChildId(i));
        return ids;
    }
    std::vector<uint32_t> FloatingIds() const {
        std::vector<uint32_t> ids;
        for (const VXUIFloatingEntry& e : ui.floating)
            ids.push_back(e.id);
        return ids;
    }

    int Route(uint32_t code, int32_t x, int32_t y, uint32_t key = 0) {
        VXEvent event(VX_EVENT_INPUT, 0, new VXUserEvent(code, x, y, key));
        int handled = -1;
        ui.HandleCommand(&event, &handled);
        return handled;
    }
    int Command(uint32_t id, std::initializer_list<VXMsgParam> params) {
        auto* list = new VXMsgParamList(static_cast<uint32_t>(params.size()));
        uint32_t i = 0;
        for (const VXMsgParam& p : params)
            *list->At(i++) = p;
        VXEvent event(VX_EVENT_CLIENT, id, list);
        int handled = -1;
        ui.HandleCommand(&event, &handled);
        return handled;
    }
};

inline VXMsgParam IntCell(int32_t v) { VXMsgParam p; p.SetInteger(v); return p; }
inline VXMsgParam TextCell(const VXChar* t) { VXMsgParam p; p.SetString(t); return p; }
