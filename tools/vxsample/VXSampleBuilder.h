// Builds a small complete installation from text kept here, the same bytes every run:
//
//   VEXClient.s04                              the door server 127.0.0.1 and the two ports
//   resource/ui/00001.s02                      logon page: account and password editors, OK,
//                                              the soft keyboard's button
//   resource/ui/00002.s02                      server page: a list over table 5, Connect
//   resource/ui/00007.s02                      character page: a list over table 0, Enter
//   resource/ui/00010.s02                      game page: bars, target box, chat, quick bar, maps
//   resource/ui/<id>.s01                       their pictures and the message box's, drawn here
//   resource/icon/<id>.s01                     the quick bar's icons
//   resource/ani/, resource/effect/            performer animations and the effect folder
//   resource/skill/                            the skill table's default set (ids 1-29)
//   resource/font/0000{1..4}.fnt               WenQuanYi Micro Hei twice (Latin and CJK: the
//                                              text fonts of editors, chat, bubbles and lists),
//                                              then DejaVu Sans Mono and Serif (titles)
//   resource/string/ClientStringResource.s04   a small string table
//   resource/script/VEXClient.s13              the client script that drives the logon road
//   resource/map/00001/, resource/zonemap/     the world: zone 1, map 1 (world.vxmap, tools/vxmap)
//   resource/sound/<id>.s03                    music and sounds played from note lists at build
//                                              time (VXSampleSound.h), when oggenc was there
//   UpdateTool/                                the updater's own folder (tools/vxupdatetool)
//   VEXClient, VEXUpdater                      the two programs, when given
//
//   vxsample <folder> <door port> <world port> [--client FILE] [--updater FILE] [--fonts DIR]
//            [--text-font FILE]
#pragma once

#include <cstdint>
#include <string>

// Controls the tests and the demo's player find on the pages (rectangles come from the pages).
inline constexpr uint32_t kVXSampleAccountEditor = 101;
inline constexpr uint32_t kVXSamplePasswordEditor = 102;
inline constexpr uint32_t kVXSampleLogonButton = 103;
inline constexpr uint32_t kVXSampleKeyboardButton = 104;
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
inline constexpr uint32_t kVXSampleLeaveBox = 0x1003;
// OK or Enter on the logon page with an empty account name or password.
inline constexpr uint32_t kVXSampleLogonEmptyBox = 0x1004;
// The logon page opened because the link to the door or world server was lost.
inline constexpr uint32_t kVXSampleConnectionLostBox = 0x1005;
// The character list opened because the world sent the player back to it, saying why.
inline constexpr uint32_t kVXSampleSentBackBox = 0x1006;
// The callback the logon page's messages carry: once one is answered, the keys go to the box its
// value names (the password box after a refusal, the empty box when one is empty).
inline constexpr uint32_t kVXSampleLogonMessageCallback = 5011;

// The game page and its controls. 30040 (chat view), 30031-30039 (quick bar), 11014 (loading)
// and 50050 (leave window) are the numbers the client itself looks for.
inline constexpr uint32_t kVXSampleGamePage = 10;
inline constexpr uint32_t kVXSampleStatusPanel = 1001;
inline constexpr uint32_t kVXSampleNameLabel = 1002;
inline constexpr uint32_t kVXSampleLifeBar = 1003;
inline constexpr uint32_t kVXSamplePowerBar = 1004;
inline constexpr uint32_t kVXSampleTargetBox = 1010;
inline constexpr uint32_t kVXSampleTargetName = 1011;
inline constexpr uint32_t kVXSampleTargetLife = 1012;
inline constexpr uint32_t kVXSampleSmallMap = 1020;
inline constexpr uint32_t kVXSampleZoneMap = 1030;
inline constexpr uint32_t kVXSampleSystemBulletin = 1040;
inline constexpr uint32_t kVXSampleChatEditor = 1050;
inline constexpr uint32_t kVXSampleLeaveButton = 1060;
inline constexpr uint32_t kVXSampleMapButton = 1062;
inline constexpr uint32_t kVXSampleQuickBar = 1070;
inline constexpr uint32_t kVXSampleChatView = 30040;
inline constexpr uint32_t kVXSampleChatPageUp = 1053;
inline constexpr uint32_t kVXSampleChatPageDown = 1054;
inline constexpr uint32_t kVXSampleQuickSlot = 30031; // the first of nine
inline constexpr uint32_t kVXSampleLoading = 11014;
inline constexpr uint32_t kVXSampleQuitWindow = 50050;
inline constexpr uint32_t kVXSampleQuitButton = 50051;
inline constexpr uint32_t kVXSampleStayButton = 50052;
// The popup menu the target's name opens.
inline constexpr uint32_t kVXSamplePerformerMenu = 7001;
// The skills of the quick bar's nine slots: skills 1-8 and the plain attack.
inline constexpr uint32_t kVXSampleQuickBarSkills[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9999};
// Each slot's tip: its skill's name (as the default skill table names it), and the plain attack.
// The names say whom each takes: Self Mend the player; Healing Circle, Blessing, Cleanse and Ward
// a friend (Blessing and Cleanse the player when no friend is targeted); Firebolt, Meteor Rain and
// Attack a monster; Quake the monsters around the player.
inline constexpr const char* kVXSampleQuickBarNames[9] = {
    "Self Mend", "Firebolt", "Healing Circle", "Quake", "Blessing", "Cleanse", "Meteor Rain", "Ward", "Attack"};
// The script's event ids (kind 1) that the pages post.
// OK or Enter on the logon page (account name, password): the script checks both, then logs on.
inline constexpr uint32_t kVXSampleLogonEvent = 5010;
inline constexpr uint32_t kVXSampleEnterEvent = 5020;
inline constexpr uint32_t kVXSampleChatEvent = 5100;
// The target's menu: Attack and Firebolt use their skill on the target (item, menu, skill), Greet
// says a greeting to it in the chat (item, menu, the target's name).
inline constexpr uint32_t kVXSampleSkillEvent = 5300;
inline constexpr uint32_t kVXSampleGreetEvent = 5302;
// What a quick-bar slot posts after it has used its skill through the client.
inline constexpr uint32_t kVXSampleQuickBarEvent = 5301;
// The logon page opened (its init event): says that a link was lost when one was.
inline constexpr uint32_t kVXSampleLogonPageEvent = 5003;
// Posted by the world server's script message before it sends the player back to the character
// list: the reason is in global #kVXSampleSentBackReason.
inline constexpr uint32_t kVXSampleSentBackEvent = 5004;
inline constexpr uint32_t kVXSampleSentBackReason = 214;
// The logon page's keyboard button: the soft keyboard on or off.
inline constexpr uint32_t kVXSampleKeyboardEvent = 5500;
// Gives the keys to the control it names (the leave window's arrows, a closed logon message).
inline constexpr uint32_t kVXSampleFocusEvent = 5600;
// The chat channel whose lines go to the system bulletin instead of the chat view.
inline constexpr uint32_t kVXSampleSystemChannel = 7;

// The world (docs/working.md, "The sample world"): zone 1 on map 1, and the animation sets.
inline constexpr uint32_t kVXSampleZone = 1;
inline constexpr uint32_t kVXSampleMap = 1;
inline constexpr uint32_t kVXSamplePlayerFigure = 1000;
inline constexpr uint32_t kVXSampleMonsterFigure = 2000;
inline constexpr uint32_t kVXSampleTraderFigure = 2100;
inline constexpr uint32_t kVXSampleGatherableFigure = 2200;

// Sound files ("resource/sound/%05d.s03"): the logon and the game page's music, a button's
// click (on the pressed picture 20005), the player figure's footsteps on its walk and run frames,
// and the skill effects' sounds.
inline constexpr uint32_t kVXSampleLogonMusic = 1;
inline constexpr uint32_t kVXSampleWorldMusic = 2;
inline constexpr uint32_t kVXSampleClickSound = 101;
inline constexpr uint32_t kVXSampleStepSound = 102;
inline constexpr uint32_t kVXSampleFireSound = 103;
inline constexpr uint32_t kVXSampleHealSound = 104;
inline constexpr uint32_t kVXSampleQuakeSound = 105;
// The pages' music volume (16384 is unity).
inline constexpr uint32_t kVXSampleMusicVolume = 12288;

// Cursor files ("resource/cursor/%05d.ani") the client asks for: the arrow, and over a performer
// its flags missing (a foe), no fight (a trader, a gatherable or the fallen) and flags shared.
// Each is an arrow of its colour, 32 x 32 with the hot spot at its tip.
inline constexpr uint32_t kVXSampleCursors[4] = {0, 1, 2, 4};
inline constexpr int kVXSampleCursorHotX = 1, kVXSampleCursorHotY = 1;

struct VXSampleOptions {
    std::string folder;
    uint16_t doorPort = 0;
    uint16_t worldPort = 0;
    // The folder that holds the DejaVu fonts.
    std::string fontFolder = "/usr/share/fonts/truetype/dejavu";
    // The text font: whatever a player types or says may be Chinese, Japanese or Korean.
    std::string textFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // Programs copied into the installation when given.
    std::string clientProgram;
    std::string updaterProgram;
};

// The texts the builder writes (UTF-8, ASCII only).
std::string VXSamplePageText(uint32_t page);
std::string VXSampleScriptText();
std::string VXSampleConfigText(uint16_t doorPort, uint16_t worldPort);
// The resource builder's description of the world's resources (animations, effects, skills).
std::string VXSampleWorldResourceText();
// The world's map description (tools/vxsample/world.vxmap, built in): zone 1, map 1.
const char* VXSampleWorldMapText();

// Makes the installation (folders created as needed, files replaced). False with a message.
bool VXBuildSample(const VXSampleOptions& options, std::string* error);
