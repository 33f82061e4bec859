// What resource and media code needs of the client, published by the client at start-up:
// the graphics context that new surfaces bind to, the installation folder, the font manager
// and the play-sound service. Until published each is empty and its users fail softly.
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"

#include <cstdint>
#include <string>

class CGfxContext;
class VXFontManager;

// Plays numbered sounds for the playback controls ("resource\sound\%05d.s03").
class VXSoundService {
public:
    virtual ~VXSoundService() = default;
    virtual VXResult PlaySound(uint32_t soundId, uint32_t music, uint32_t* handle, uint32_t delayMs,
                               uint32_t volume, uint32_t loop) = 0;
    // Stops a sound that PlaySound started; a service that cannot stop one ignores it.
    virtual void StopSound(uint32_t /*handle*/) {}
    // Pans a playing sound by its place from the view centre, in cells; a service that cannot
    // pan ignores it.
    virtual void SetSourcePosition(uint32_t /*handle*/, int32_t /*dx*/, int32_t /*dy*/) {}
};

CGfxContext* VXClientGetGfxContext();
void VXClientSetGfxContext(CGfxContext* context);

// The installation folder, without a trailing backslash.
const VXString& VXClientGetRootFolder();
void VXClientSetRootFolder(const VXChar* folder);

VXFontManager* VXClientGetFontManager();
void VXClientSetFontManager(VXFontManager* manager);

VXSoundService* VXClientGetSoundService();
void VXClientSetSoundService(VXSoundService* service);

// A file of the installation that is there but cannot be used (a font that does not open, a
// damaged picture, sound or string table) is named once per file, on standard error and in the
// client's log, as "<what> <hostPath>: <reason>; <consequence>": nothing else tells a person
// why a page is black or a sound silent. Answers true when the line was said now (false when
// the file was named before or reason is empty).
bool VXSayUnusableFile(const char* what, const std::string& hostPath, const std::string& reason,
                       const char* consequence);
// What the client publishes for those lines: the words that open each ("VEXClient: ") and the
// host path of the log they are appended to ("" for standard error alone).
void VXClientSetFileProblemLog(const std::string& prefix, const std::string& logHostPath);
