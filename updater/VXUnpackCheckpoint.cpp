/*
 * Lets unpacking resume after the files already written, by storing a count next to the CRC text
 * of the pack it was made for.
 */
#include "updater/VXUnpackCheckpoint.h"

#include "platform/Files.h"

namespace {

VXIniString CrcKey(const VXChar* baseName) {
    VXIniString key(u"crc_");
    key.Append(baseName);
    return key;
}

} // namespace

uint32_t VXUnpackCheckpoint::StartIndex(const VXChar* baseName, const VXChar* packCrc, uint32_t fileCount) const {
    if (!baseName || !packCrc)
        return 0;
    int32_t done = ini_.GetInt(u"main", baseName, 0);
    // A count equal to fileCount is valid and means nothing is left: of 10 files, 10 is returned
    // as it is, but 11 gives 0.
    if (done <= 0 || uint32_t(done) > fileCount)
        return 0;
    VXIniString crc = ini_.GetString(u"main", CrcKey(baseName).GetBuffer());
    if (!crc.Equals(packCrc))
        return 0;
    return uint32_t(done);
}

bool VXUnpackCheckpoint::Save(const VXChar* baseName, const VXChar* packCrc, uint32_t filesDone) {
    if (!baseName || !packCrc)
        return false;
    // The files counted must be on disk before the count is.
    std::string host = platform::HostPath(ini_.GetPath().View());
    size_t slash = host.rfind('/');
    // Without this, a power loss could leave a count that makes StartIndex skip files never
    // stored.
    platform::SyncFileSystem(slash == std::string::npos ? "." : host.substr(0, slash + 1));
    ini_.SetString(u"main", CrcKey(baseName).GetBuffer(), packCrc);
    ini_.SetInt(u"main", baseName, int32_t(filesDone));
    return ini_.Save();
}
