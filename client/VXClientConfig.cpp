/*
 * Turns the fields of three record tables into client settings and writes some of them back.
 * ReadConfig walks the files in order and hands each field to ApplyField, which finds its key in
 * kKeys and stores the value in a member or, for sound, music and the remember flag, in a script
 * global. SaveConfig goes the other way, taking volumes and sound flags from the globals through
 * GlobalInteger. The globals must be attached before ReadConfig runs, or those five values are
 * dropped.
 */
#include "client/VXClientConfig.h"

#include "core/RecordTable.h"
#include "core/VXText.h"
#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Utf.h"

#include <utility>

namespace {

// Ties a row of kKeys to its case in ApplyField; a new setting needs an enumerator, a row and a
// case.
enum class Key {
    DoorAddress,
    WorldAddress,
    DoorPort,
    WorldPort,
    SoftKeyboard,
    ClientType,
    AccountName,
    Password,
    SaveUserName,
    SavePassword,
    ScreenRotation,
    ShowGameGrid,
    SoundVolume,
    MusicVolume,
    EnableSound,
    EnableMusic,
    RememberAccount,
    FullScreen,
};

struct KeyName {
    const VXChar* name;
    Key key;
};

// "REMEMBERACCOUT" is spelled as stored files spell it.
constexpr KeyName kKeys[] = {
    {u"DOORSERVERADDRESS", Key::DoorAddress},
    {u"WORLDSERVERADDRESS", Key::WorldAddress},
    {u"DOORSERVERPORT", Key::DoorPort},
    {u"WORLDSERVERPORT", Key::WorldPort},
    {u"SOFTKEYBOARD", Key::SoftKeyboard},
    {u"CLIENTTYPE", Key::ClientType},
    {u"ACCOUNTUSERNAME", Key::AccountName},
    {u"ACCOUNTPASSWORD", Key::Password},
    {u"SAVEUSERNAME", Key::SaveUserName},
    {u"SAVEPASSWORD", Key::SavePassword},
    {u"SCREENROTATION", Key::ScreenRotation},
    {u"SHOWGAMEGRID", Key::ShowGameGrid},
    {u"SOUNDVOLUME", Key::SoundVolume},
    {u"MUSICVOLUME", Key::MusicVolume},
    {u"ENABLESOUND", Key::EnableSound},
    {u"ENABLEMUSIC", Key::EnableMusic},
    {u"REMEMBERACCOUT", Key::RememberAccount},
    {u"FULLSCREEN", Key::FullScreen},
};

// Sixteen characters hold any int32_t: the longest, -2147483648, takes 11 and the terminator.
std::u16string Decimal(int32_t value) {
    VXChar text[16];
    FormatWide(text, 16, u"%d", value);
    return text;
}

// An empty path counts as having no separator, so both callers turn it into "/". Either slash is
// accepted: "game\" stays as it is, while "game" becomes "game/".
bool EndsWithSeparator(const std::u16string& path) {
    return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

} // namespace

VXResult VXClientConfig::InitBasePath() {
    // Only SetBasePath sets this flag, so a folder chosen there survives the InitBasePath calls in
    // ReadConfig and SaveConfig.
    if (basePathSet_)
        return VX_OK;
    // The folder of the program file, whatever its length; the separator is already there.
    basePath_ = platform::FromUtf8(platform::FolderOf(platform::ProgramPath()));
    if (!EndsWithSeparator(basePath_))
        basePath_ += u'/';
    return VX_OK;
}

void VXClientConfig::SetBasePath(const std::u16string& folder) {
    basePath_ = folder;
    if (!EndsWithSeparator(basePath_))
        basePath_ += u'/';
    basePathSet_ = true;
}

// Compares the key without regard to case and converts the value once for whichever case needs it.
// A key that matches no row is ignored, and a later call for the same key overwrites the earlier
// value.
void VXClientConfig::ApplyField(const VXChar* key, const VXChar* value) {
    const VXChar* text = value ? value : u"";
    for (const KeyName& k : kKeys) {
        if (CompareNoCase(key, k.name) != 0)
            continue;
        const int32_t number = ParseNumber(text);
        // A negative number wraps to a large one, -1 to 4294967295, which for the door port falls
        // outside the range ReadConfig accepts.
        const uint32_t unsignedNumber = static_cast<uint32_t>(number);
        auto setGlobal = [&](uint32_t index) {
            // Without attached globals the value is dropped; no member keeps it.
            if (globals_)
                globals_[index].SetInteger(number);
        };
        switch (k.key) {
        case Key::DoorAddress: doorServerAddress = text; break;
        case Key::WorldAddress: worldServerAddress = text; break;
        case Key::DoorPort: doorServerPort = unsignedNumber; break;
        case Key::WorldPort: worldServerPort = unsignedNumber; break;
        case Key::SoftKeyboard: softKeyboard = unsignedNumber; break;
        case Key::ClientType:
            clientType = unsignedNumber;
            if (clientType == VX_CLIENT_TYPE_TEST)
                drawUserInterface = drawWorld = 0;
            break;
        case Key::AccountName: accountName = text; break;
        case Key::Password: password = text; break;
        case Key::SaveUserName: saveUserName = unsignedNumber; break;
        case Key::SavePassword: savePassword = unsignedNumber; break;
        case Key::ScreenRotation: screenRotation = unsignedNumber; break;
        case Key::ShowGameGrid: showGameGrid = unsignedNumber; break;
        case Key::SoundVolume: setGlobal(VX_VAR_SOUND_VOLUME); break;
        case Key::MusicVolume: setGlobal(VX_VAR_MUSIC_VOLUME); break;
        case Key::EnableSound: setGlobal(VX_VAR_SOUND_ENABLED); break;
        case Key::EnableMusic: setGlobal(VX_VAR_MUSIC_ENABLED); break;
        case Key::RememberAccount: setGlobal(VX_VAR_REMEMBER_ACCOUNT); break;
        case Key::FullScreen:
            fullScreenWish = unsignedNumber;
            // Raised whatever the value, so a stored 0 also asks for a change, to windowed mode.
            fullScreenChangePending = 1;
            break;
        }
        return;
    }
}

VXResult VXClientConfig::ReadConfig() {
    InitBasePath();
    // Only the problem reports start afresh. The settings keep their values, so a key absent from
    // the files leaves its member as it was before the call.
    installProblem_.clear();
    optionalProblems_.clear();
    bool installFile = true;
    for (const VXChar* name : {VX_CONFIG_INSTALL_FILE, VX_CONFIG_USER_FILE, VX_CONFIG_OPTIONS_FILE}) {
        RecordTable table;
        const std::u16string path = basePath_ + name;
        // True for the first name only: the exchange clears the flag, so the user and options
        // files are optional.
        const bool required = std::exchange(installFile, false);
        if (table.Load(path.c_str()) != VX_OK) {
            const std::string host = platform::HostPath(path);
            if (required)
                installProblem_ = platform::CannotRead("The configuration", host, "not a settings file");
            else if (platform::FileExists(host) || platform::IsDirectory(host))
                optionalProblems_.push_back(host + ": " + platform::WhyNotRead(host, "not a settings file"));
            continue;
        }
        for (RecordTableRecord* record = table.FirstRecord(); record; record = table.NextRecord())
            for (RecordTableField* field = table.FirstField(record); field; field = table.NextField(record))
                ApplyField(field->key, field->Value());
    }
    // Without the door nothing can be done; said here rather than as an unreachable server.
    // An empty file reads as a table of nothing: it is said as empty.
    if (installProblem_.empty() && (doorServerAddress.empty() || doorServerPort == 0 || doorServerPort > 65535)) {
        // Reached after all three files were applied, so a door address or port from a later file
        // counts as well.
        const std::string host = platform::HostPath(basePath_ + VX_CONFIG_INSTALL_FILE);
        // An empty reason means the file itself can be read, so the missing door is what gets
        // reported; otherwise the reason is the file's own, such as being empty.
        installProblem_ = platform::WhyUnreadable(host).empty()
                              ? "The configuration " + host + " names no door server (DOORSERVERADDRESS and DOORSERVERPORT)."
                              : platform::CannotRead("The configuration", host, "");
    }
    return VX_OK;
}

// Gives the fallback both when no globals are attached and when the global holds no integer.
int32_t VXClientConfig::GlobalInteger(uint32_t index, int32_t fallback) const {
    if (!globals_)
        return fallback;
    int32_t value = 0;
    return globals_[index].GetInteger(&value) ? value : fallback;
}

VXResult VXClientConfig::SaveConfig() {
    InitBasePath();
    // Gives null only when the table is empty and a record cannot be added; the file is then left
    // unwritten.
    auto firstRecord = [](RecordTable& table) {
        RecordTableRecord* record = table.FirstRecord();
        return record ? record : table.AddRecord(VX_CONFIG_FIRST_RECORD);
    };

    {
        RecordTable user;
        const std::u16string path = basePath_ + VX_CONFIG_USER_FILE;
        // Loaded first so that fields not set below survive the rewrite. The result is not needed:
        // a table without records gets its first one from firstRecord.
        user.Load(path.c_str());
        if (RecordTableRecord* record = firstRecord(user)) {
            user.SetValue(record, u"SAVEUSERNAME", Decimal(static_cast<int32_t>(saveUserName)).c_str());
            user.SetValue(record, u"SAVEPASSWORD", Decimal(static_cast<int32_t>(savePassword)).c_str());
            if (saveUserName)
                user.SetValue(record, u"ACCOUNTUSERNAME", accountName.c_str());
            if (savePassword)
                user.SetValue(record, u"ACCOUNTPASSWORD", password.c_str());
            user.Save(path.c_str(), kRecordTableEnciphered);
        }
    }
    {
        RecordTable options;
        const std::u16string path = basePath_ + VX_CONFIG_OPTIONS_FILE;
        options.Load(path.c_str());
        if (RecordTableRecord* record = firstRecord(options)) {
            // Volumes and sound flags come from the globals, where scripts may have changed them
            // since the read; the other three come from members. With no globals attached, both
            // volumes are written as 16384 and both flags as 1.
            const struct {
                const VXChar* key;
                int32_t value;
            } fields[] = {
                {u"SOUNDVOLUME", GlobalInteger(VX_VAR_SOUND_VOLUME, 16384)},
                {u"MUSICVOLUME", GlobalInteger(VX_VAR_MUSIC_VOLUME, 16384)},
                {u"ENABLESOUND", GlobalInteger(VX_VAR_SOUND_ENABLED, 1)},
                {u"ENABLEMUSIC", GlobalInteger(VX_VAR_MUSIC_ENABLED, 1)},
                {u"SOFTKEYBOARD", static_cast<int32_t>(softKeyboard)},
                {u"SCREENROTATION", static_cast<int32_t>(screenRotation)},
                {u"FULLSCREEN", static_cast<int32_t>(fullScreenWish)},
            };
            for (const auto& f : fields)
                options.SetValue(record, f.key, Decimal(f.value).c_str());
            options.Save(path.c_str(), kRecordTablePlain);
        }
    }
    return VX_OK;
}
