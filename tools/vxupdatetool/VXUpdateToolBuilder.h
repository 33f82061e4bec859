// Builds the updater's UI folder "UpdateTool" inside an installation folder:
//
//   UpdateTool/resource/ui/00009.s02        page 9 (enciphered page text) with every control
//                                           the updater window wires (90000 to 90106)
//   UpdateTool/resource/ui/<id>.s01         its pictures, drawn here and packed by the resource
//                                           builder as one-frame animations
//   UpdateTool/resource/font/0000{1..4}.fnt fonts 1 to 4 (the text font twice, then DejaVu Sans
//                                           Mono and Serif)
//
//   vxupdatetool <installation folder> [<font folder>]
#pragma once

#include <string>

// The folder that holds the DejaVu fonts on Debian.
inline constexpr const char* kVXDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
// The text font, the client sample's (Latin and CJK), on Debian.
inline constexpr const char* kVXTextFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The page text of page 9 as the builder writes it (UTF-8, ASCII only).
std::string VXUpdateToolPageText();

// Makes installFolder/UpdateTool (folders created as needed, files replaced). False with a
// message when a picture, the page or a font cannot be made.
bool VXBuildUpdateTool(const std::string& installFolder, const std::string& fontFolder, std::string* error,
                       const std::string& textFont = kVXTextFontFile);
