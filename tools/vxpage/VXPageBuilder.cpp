/*
 * Parses the text as a page, then writes one of two forms. The binary form is saved from the
 * parsed page, while the enciphered form is copied from the text itself, so there the parse serves
 * only as a check.
 */
#include "tools/vxpage/VXPageBuilder.h"

#include "core/EncTextFile.h"
#include "platform/Utf.h"
#include "ui/VXUIPageFile.h"

#include <memory>

bool VXPageBuild(const std::string& text, VXPageForm form, const std::string& outputPath, std::string* error) {
    std::u16string wide = platform::FromUtf8(text);
    // The deleter releases the menu data first, while the page record passed to it still exists.
    std::unique_ptr<VXUIPageRecord, void (*)(VXUIPageRecord*)> page(VXUIParsePageText(wide), [](VXUIPageRecord* p) {
        if (p)
            VXUIFreeMenuData(p);
        VXUIFreePageRecords(p);
    });
    if (!page) {
        *error = "the text holds no \"Page\" line";
        return false;
    }
    std::u16string path = platform::FromUtf8(outputPath);
    if (form == VXPageForm::Binary) {
        VXResult result = VXUISaveBinaryPage(*page, path.c_str());
        if (result != VX_OK) {
            *error = result == VX_E_BAD_ARG ? "the page nests deeper than the binary form allows"
                                            : "cannot write " + outputPath;
            return false;
        }
        return true;
    }
    EncTextFile file;
    size_t start = 0;
    // A newline at the very end adds no empty line, but blank lines inside are kept: "a\r\n\nb\n"
    // gives "a", "" and "b".
    while (start < wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string::npos)
            end = wide.size();
        std::u16string line = wide.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        file.AppendLine(line.c_str());
        start = end + 1;
    }
    if (file.Write(path.c_str()) != VX_OK) {
        *error = "cannot write " + outputPath;
        return false;
    }
    return true;
}
