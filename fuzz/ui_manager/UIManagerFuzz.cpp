// The UI manager over arbitrary page files: the bytes are written as page 1 (a plain text page,
// the text container or a binary page, as the loader finds them), which is opened on a headless
// 5-6-5 display with the null host, drawn, given a few pen and key events and closed.
#include "gfx/CGfxContext.h"
#include "gfx/CGfxDisplay.h"
#include "gfx/CGfxPresenter.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIManager.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Display {
    CGfxContext context;
    CGfxNullPresenter presenter{GFX_FORMAT_565};
    std::unique_ptr<CGfxDisplay> display;
    std::unique_ptr<VXSurfaceHolder> surface;
    std::filesystem::path root;
    std::u16string wideRoot;

    Display() {
        display = std::make_unique<CGfxDisplay>(&context);
        if (display->OpenDisplay(0, &presenter, 1024, 768, 0, 0, 0, 0) != 0)
            __builtin_trap();
        surface = std::make_unique<VXSurfaceHolder>(&context);
        if (surface->CreateSurface(0, 1024, 768) != 0)
            __builtin_trap();
        // One installation folder a process, so parallel runs keep apart.
        root = std::filesystem::temp_directory_path() / ("vx_fuzz_ui_manager." + std::to_string(getpid()));
        std::filesystem::create_directories(root / "resource" / "ui");
        std::string narrow = root.string();
        wideRoot.assign(narrow.begin(), narrow.end());
    }
    ~Display() {
        surface.reset();
        display.reset(); // before the context
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Display& Env() {
    static Display env;
    return env;
}

void Route(VXUIManager& ui, uint32_t code, int32_t x, int32_t y, uint32_t key = 0) {
    VXEvent event(VX_EVENT_INPUT, 0, new VXUserEvent(code, x, y, key));
    int handled = 0;
    ui.HandleCommand(&event, &handled);
}

void Command(VXUIManager& ui, uint32_t command, const std::vector<uint32_t>& ids) {
    auto* params = new VXMsgParamList(static_cast<uint32_t>(ids.size()));
    for (uint32_t i = 0; i < ids.size(); ++i)
        if (VXMsgParam* cell = params->At(i))
            cell->SetInteger(static_cast<int32_t>(ids[i]));
    VXEvent event(VX_EVENT_CLIENT, command, params);
    int handled = 0;
    ui.HandleCommand(&event, &handled);
}

// The page's windows: its floating controls and the root's first children.
std::vector<uint32_t> Windows(VXUIManager& ui) {
    std::vector<uint32_t> ids;
    for (const VXUIFloatingEntry& entry : ui.floating)
        if (ids.size() < 8)
            ids.push_back(entry.id);
    if (VXUIObject* root = ui.GetRoot())
        for (uint32_t i = 0; i < root->GetChildCount() && ids.size() < 12; ++i)
            ids.push_back(root->GetChildId(i));
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Display& env = Env();
    {
        std::ofstream file(env.root / "resource" / "ui" / "00001.s02", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    VXUIManager ui;
    if (ui.Init() != VX_OK)
        return 0;
    ui.surface = env.surface.get();
    ui.LoadWordFilter(env.wideRoot.c_str());
    if (ui.LoadPage(1) != VX_OK)
        return 0;
    ui.Update();
    // The pen across the page (down, move, up at each point), then TAB, Enter and a letter.
    for (int32_t y = 40; y < 768; y += 180)
        for (int32_t x = 40; x < 1024; x += 240) {
            Route(ui, VX_INPUT_POINTER_MOVE, x, y);
            Route(ui, VX_INPUT_POINTER_DOWN, x, y);
            Route(ui, VX_INPUT_POINTER_UP, x + 1, y + 1);
        }
    Route(ui, VX_INPUT_KEY_UP, 0, 0, 9);
    Route(ui, VX_INPUT_KEY_DOWN, 0, 0, 13);
    Route(ui, VX_INPUT_KEY_UP, 0, 0, 13);
    Route(ui, VX_INPUT_KEY_UP, 0, 0, 9);
    Route(ui, VX_INPUT_KEY_UP, 0, 0, 'A');
    ui.Update();
    // Show and hide the windows, close the first and take the first floating one away.
    std::vector<uint32_t> windows = Windows(ui);
    Command(ui, VX_UI_CMD_TOGGLE_WINDOWS, windows);
    ui.Update();
    Command(ui, VX_UI_CMD_SHOW_FIRST, windows);
    Route(ui, VX_INPUT_POINTER_UP, 512, 384);
    if (!windows.empty()) {
        Command(ui, VX_UI_CMD_CLOSE_WINDOW, {windows.front()});
        Command(ui, VX_UI_CMD_CLOSE_MESSAGE_BOX, {windows.front()});
    }
    Command(ui, VX_UI_CMD_HIDE_WINDOWS, windows);
    ui.Update();
    ui.ClosePage();
    return 0;
}
