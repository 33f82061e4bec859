// Makes a ".s02" page file from a page text (UTF-8): either the text in the enciphered text
// container, line for line, or the binary page form of its first page.
//
//   vxpage [--enciphered | --binary] <page text> <output .s02>
//
// The enciphered form is what the client reads as text; the binary form holds one page and no
// menus, as the format allows. The text is checked by reading it as a page first, so a file
// without a "Page" line is refused in both forms.
#pragma once

#include <string>

enum class VXPageForm { Enciphered, Binary };

// False with a message on error; nothing is left at the output path then.
bool VXPageBuild(const std::string& text, VXPageForm form, const std::string& outputPath, std::string* error);
