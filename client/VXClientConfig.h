// The client's configuration: the installation's settings, the remembered account and the
// player's options, read from three record-table files in the program's folder (later files and
// later fields override earlier ones) and partly written back when the client ends or a script
// changes a saved option.
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"
#include "script/VXScriptHost.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const VXChar* VX_CONFIG_INSTALL_FILE = u"VEXClient.s04";
inline constexpr const VXChar* VX_CONFIG_USER_FILE = u"VEXClientUser.s04";
inline constexpr const VXChar* VX_CONFIG_OPTIONS_FILE = u"VEXClientConfig.s04";
// The record a first save creates in an empty file.
inline constexpr uint32_t VX_CONFIG_FIRST_RECORD = 100;

// Script globals that the configuration sets.
inline constexpr uint32_t VX_VAR_SOUND_VOLUME = 79;
inline constexpr uint32_t VX_VAR_MUSIC_VOLUME = 80;
inline constexpr uint32_t VX_VAR_SOUND_ENABLED = 81;
inline constexpr uint32_t VX_VAR_MUSIC_ENABLED = 82;
inline constexpr uint32_t VX_VAR_REMEMBER_ACCOUNT = 83;

inline constexpr uint32_t VX_CLIENT_TYPE_NORMAL = 1;
inline constexpr uint32_t VX_CLIENT_TYPE_KEEPALIVE = 3;
inline constexpr uint32_t VX_CLIENT_TYPE_TEST = 4;

class VXClientConfig {
public:
    std::u16string doorServerAddress;
    std::u16string worldServerAddress;
    // No port is assumed: without one from the files the connect fails and the script is told.
    uint32_t doorServerPort = 0;
    uint32_t worldServerPort = 0;
    uint32_t softKeyboard = 0;
    uint32_t clientType = VX_CLIENT_TYPE_NORMAL;
    std::u16string accountName;
    std::u16string password;
    uint32_t saveUserName = 0;
    uint32_t savePassword = 0;
    uint32_t screenRotation = 1;
    uint32_t showGameGrid = 0;
    // The full-screen wish and the flag that makes the next frame apply it.
    uint32_t fullScreenWish = 0;
    uint32_t fullScreenChangePending = 0;
    // Cleared by the test client type; nothing sets them again.
    uint32_t drawUserInterface = 1;
    uint32_t drawWorld = 1;

    // The 256 script globals that volumes and flags go to; null leaves them alone.
    void SetScriptGlobals(VXMsgParam* globals) { globals_ = globals; }
    // The program's folder with a trailing separator, of any length.
    VXResult InitBasePath();
    // Tests and tools point the configuration at another folder (a trailing separator is added).
    void SetBasePath(const std::u16string& folder);
    const std::u16string& GetBasePath() const { return basePath_; }

    // Reads the three files in order; missing or unreadable files are skipped. Always 0.
    VXResult ReadConfig();
    // What the last ReadConfig found wrong, for the start to name: the installation's file that
    // cannot be read or names no door server ("" when it is sound), and the user's or options
    // files that exist but cannot be read (a missing one is only a first start). UTF-8, each
    // with its path and reason.
    const std::string& InstallProblem() const { return installProblem_; }
    const std::vector<std::string>& OptionalProblems() const { return optionalProblems_; }
    // Writes the user file (enciphered) and the options file (plain text); a file that cannot be
    // written is skipped. Always 0.
    VXResult SaveConfig();

private:
    void ApplyField(const VXChar* key, const VXChar* value);
    int32_t GlobalInteger(uint32_t index, int32_t fallback) const;

    VXMsgParam* globals_ = nullptr;
    std::u16string basePath_;
    bool basePathSet_ = false;
    std::string installProblem_;
    std::vector<std::string> optionalProblems_;
};
