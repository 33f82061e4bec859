// The updater's build of the user interface: this program links the UI engine with resources,
// graphics, core and platform only (no script engine, world or client) and opens a page on the
// null host. A symbol of a higher folder reached from ui/ fails the link.
#include "ui/VXUIHost.h"
#include "ui/VXUIManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_ui_link <scratch folder>\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "resource" / "ui");
    std::ofstream(root / "resource" / "ui" / "00009.s02", std::ios::binary)
        << "Page:9;640X480;\"Updater\"\n"
           ".PageInitScript:SendEvt(1,2,3)\n"
           "\tAniButton:1;10,10,50,20;Attr:3;\n"
           "\t.EventOnClick:SendEvt(1,5,1)\n";
    VXUIManager ui;
    if (ui.Init() != VX_OK)
        return 1;
    std::string narrow = root.string();
    std::u16string wide(narrow.begin(), narrow.end());
    ui.LoadWordFilter(wide.c_str());
    VXResult result = ui.LoadPage(9);
    if (result != VX_OK || !ui.FindControl(1)) {
        std::fprintf(stderr, "page 9 did not open (0x%x)\n", result);
        return 1;
    }
    // The null host swallows what the page posts.
    VXEvent click(VX_EVENT_INPUT, 0, new VXUserEvent(VX_INPUT_POINTER_UP, 20, 20, 0));
    int handled = 0;
    ui.HandleCommand(&click, &handled);
    ui.Update();
    std::printf("page 9 opened with the null host\n");
    return 0;
}
