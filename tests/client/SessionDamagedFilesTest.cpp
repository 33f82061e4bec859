// A sample installation with one damaged picture, animation, sound or string table, met as a
// person meets it: the client starts, logs on, enters the world and walks. The file is named once,
// with its path and the reason, on standard error and in "debug.txt" beside the program, however
// often it is drawn or played; play goes on.
#include "tests/client/SessionDriver.h"

#include "tools/vxsample/VXSampleBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using vxtest::SampleServers;
using vxtest::SessionDriver;

namespace {

// Bytes no resource holds, the same every run, as long as the file was; keep: the file's own
// first bytes left as they were (an Ogg stream's page mark).
void Spoil(const fs::path& file, uintmax_t keep = 0) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t x = 0x2545F491u;
    for (size_t i = keep; i < bytes.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        bytes[i] = char(x & 0xFF);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void CutTo300(const fs::path& file) { fs::resize_file(file, 300); }
void SpoilWhole(const fs::path& file) { Spoil(file); }
void SpoilAfterThePageMark(const fs::path& file) { Spoil(file, 4); }

struct DamagedFile {
    const char* name;
    const char* file; // under the installation
    void (*damage)(const fs::path&);
    const char* what;
    const char* reason;
    const char* consequence;
};

const DamagedFile kDamagedFiles[] = {
    // Drawn on the logon page, every frame.
    {"LogonBackgroundSpoilt", "resource/ui/20001.s01", SpoilWhole, "damaged picture", "not a picture file",
     "it is not drawn"},
    // Self Mend's slot on the quick bar, drawn every frame in the world.
    {"SelfMendIconCut", "resource/icon/10001.s01", CutTo300, "damaged picture",
     "it ends in the middle of a record (cut short)", "it is not drawn"},
    // The logon page's music.
    {"LogonMusicCut", "resource/sound/00001.s03", CutTo300, "damaged sound",
     "an Ogg stream whose Vorbis headers do not decode (cut short or spoilt)", "it is not played"},
    // The player's footstep, played on every step of the walk.
    {"FootstepSpoilt", "resource/sound/00102.s03", SpoilAfterThePageMark, "damaged sound",
     "an Ogg stream whose Vorbis headers do not decode (cut short or spoilt)", "it is not played"},
    {"StringTableSpoilt", "resource/string/ClientStringResource.s04", SpoilWhole, "damaged string table",
     "it holds no string", "its texts are not shown"},
    // The players' walk, drawn on every walk.
    {"PlayerWalkCut", "resource/ani/01000/01000-02.s15", CutTo300, "damaged animation",
     "a block runs past its end (cut short)", "that pose is not drawn"},
};

void PrintTo(const DamagedFile& c, std::ostream* out) { *out << c.name; }

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard error of this process while the test runs; handed back on every way out.
class StderrCapture {
public:
    StderrCapture() { ::testing::internal::CaptureStderr(); }
    ~StderrCapture() {
        if (!taken_)
            Take();
    }
    std::string Take() {
        taken_ = true;
        return ::testing::internal::GetCapturedStderr();
    }

private:
    bool taken_ = false;
};

class SessionDamagedFiles : public ::testing::TestWithParam<DamagedFile> {};

} // namespace

TEST_P(SessionDamagedFiles, NamedOnceAndPlayGoesOn) {
    const DamagedFile& c = GetParam();
    SampleServers servers;
    // Still: the walk's end is a cell no figure walks onto.
    ASSERT_TRUE(servers.Start(std::string("session-damaged-files-") + c.name, {"--seed", "7", "--still"}));
    SessionDriver d;
    fs::path damaged;
    bool present = true;
    d.beforeStart = [&](const std::string& folder) {
        fs::remove(fs::path(folder) / "debug.txt");
        damaged = fs::path(folder) / c.file;
        present = fs::exists(damaged);
        if (present)
            c.damage(damaged);
    };
    StderrCapture err;
    ASSERT_TRUE(d.Open(servers));
    if (!present)
        GTEST_SKIP() << c.file << " is not in the sample (built without oggenc)";
    ASSERT_TRUE(d.LogOn());
    ASSERT_TRUE(d.PickServer(1));
    ASSERT_TRUE(d.EnterWith(0));
    // A walk of a few cells: footsteps, and the quick bar drawn frame after frame.
    int32_t x = 0, y = 0;
    ASSERT_TRUE(d.ActorCell(&x, &y));
    const int32_t tx = x + 6, ty = y;
    ASSERT_TRUE(d.ClickCell(tx, ty));
    ASSERT_TRUE(d.StepUntil([&] { return d.ActorCell(&x, &y) && x == tx && y == ty; }, 3000))
        << "the walk ended at (" << x << ", " << y << ")";
    d.Frames(60);
    EXPECT_TRUE(d.InGame());
    d.Keep(std::string("walked-with-") + c.name);

    const std::string line = std::string("VEXClient: ") + c.what + " " + damaged.string() + ": " + c.reason +
                             "; " + c.consequence + "\n";
    const std::string said = err.Take();
    EXPECT_EQ(vxtest::Occurrences(said, line), 1u) << said;
    EXPECT_EQ(ReadText(fs::path(d.Folder()) / "debug.txt"), line);
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, SessionDamagedFiles, ::testing::ValuesIn(kDamagedFiles),
                         [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });
