// Builds a small complete installation from text kept here, the same bytes every run:
//
//   VEXClient.s04                              the door server 127.0.0.1 and the two ports
//   resource/ui/00001.s02                      logon page: account and password editors, OK
//   resource/ui/00002.s02                      server page: a list over table 5, Connect
//   resource/ui/00007.s02                      character page: a list over table 0, Enter
//   resource/ui/<id>.s01                       their pictures and the message box's, drawn here
//   resource/font/0000{1..4}.fnt               DejaVu Sans, Sans Bold, Sans Mono, Serif
//   resource/string/ClientStringResource.s04   a small string table
//   resource/script/VEXClient.s13              the client script that drives the logon road
//   resource/map/00001/, resource/zonemap/     the world: zone 1, map 1 (world.vxmap, tools/vxmap)
//   UpdateTool/                                the updater's own folder (tools/vxupdatetool)
//   VEXClient, VEXUpdater                      the two programs, when given
//
//   vxsample <folder> <door port> <world port> [--client FILE] [--updater FILE] [--fonts DIR]
#pragma once

#include <cstdint>
#include <string>

// Controls the tests and the demo's player find on the pages (rectangles come from the pages).
inline constexpr uint32_t kVXSampleAccountEditor = 101;
inline constexpr uint32_t kVXSamplePasswordEditor = 102;
inline constexpr uint32_t kVXSampleLogonButton = 103;
inline constexpr uint32_t kVXSampleServerPage = 2;
inline constexpr uint32_t kVXSampleServerList = 201;
inline constexpr uint32_t kVXSampleConnectButton = 202;
inline constexpr uint32_t kVXSampleCharacterPage = 7;
inline constexpr uint32_t kVXSampleCharacterList = 701;
inline constexpr uint32_t kVXSampleEnterButton = 702;
// The parameter table request 14 fills with the server names; the character list is table 0.
inline constexpr uint32_t kVXSampleServerTable = 5;
// Identifiers of the script's message boxes (bit 0x1000 set, as boxes need).
inline constexpr uint32_t kVXSampleLogonRefusedBox = 0x1001;
inline constexpr uint32_t kVXSampleNoConnectionBox = 0x1002;

struct VXSampleOptions {
    std::string folder;
    uint16_t doorPort = 0;
    uint16_t worldPort = 0;
    // The folder that holds the DejaVu fonts.
    std::string fontFolder = "/usr/share/fonts/truetype/dejavu";
    // Programs copied into the installation when given.
    std::string clientProgram;
    std::string updaterProgram;
};

// The texts the builder writes (UTF-8, ASCII only).
std::string VXSamplePageText(uint32_t page);
std::string VXSampleScriptText();
std::string VXSampleConfigText(uint16_t doorPort, uint16_t worldPort);
// The world's map description (tools/vxsample/world.vxmap, built in): zone 1, map 1.
const char* VXSampleWorldMapText();

// Makes the installation (folders created as needed, files replaced). False with a message.
bool VXBuildSample(const VXSampleOptions& options, std::string* error);
