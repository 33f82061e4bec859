// vxpage: page text to a ".s02" page file (see VXPageBuilder.h).
#include "tools/common/VXToolCommandLine.h"
#include "tools/vxpage/VXPageBuilder.h"

#include <cstdio>
#include <string>

// Reads the page text and hands it to VXPageBuild. A text that cannot be read or built ends with
// status 1.
int main(int argc, char** argv) {
    VXToolCommandLine line("vxpage",
                           "usage: vxpage [--enciphered | --binary] <page text> <output .s02>\n"
                           "Writes a page file from page text.\n"
                           "  --enciphered  the text in the enciphered container, menus kept (the default)\n"
                           "  --binary      the binary form: the first page only, without menus\n",
                           {{"--enciphered", false}, {"--binary", false}});
    // Exactly two words are asked for, so Words()[0] and Words()[1] exist below.
    if (int status = line.Parse(argc, argv, 2, 2); status >= 0)
        return status;
    // Naming both forms is refused rather than letting one win; naming neither selects the
    // enciphered form.
    if (line.Has("--enciphered") && line.Has("--binary"))
        return line.Refuse("--enciphered and --binary exclude each other");
    const VXPageForm form = line.Has("--binary") ? VXPageForm::Binary : VXPageForm::Enciphered;
    std::string text;
    if (!line.ReadInput(line.Words()[0], &text))
        return 1;
    std::string error;
    // The output path goes in as typed; no extension is added to it.
    if (!VXPageBuild(text, form, line.Words()[1], &error)) {
        std::fprintf(stderr, "vxpage: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
