// The sample installation's music and sounds: the note lists play the pitches they name, the
// encoded files are the same bytes every run and the client's own Ogg reader gives back what was
// played; the running client starts each page's music as the page opens, a pressed button plays
// its click, the player's figure steps on its walk frames and the quick bar's skill effects carry
// their sounds.
#include "tests/client/ClientHarness.h"
#include "tests/client/SampleKit.h"

#include "platform/Utf.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSoundDevice.h"
#include "resources/VXSoundSource.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "tools/vxsample/VXSampleSound.h"
#include "ui/controls/VXAniButtonControl.h"
#include "world/VXEffectResourceManager.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vxtest::BuildSample;
using vxtest::ClientHarness;
using vxtest::Empty;

namespace {

std::vector<int16_t> Play(const std::string& text) {
    std::vector<VXSampleSoundPiece> pieces;
    std::string error;
    EXPECT_TRUE(VXSynthesizeSounds(text, &pieces, &error)) << error;
    return pieces.size() == 1 ? pieces[0].samples : std::vector<int16_t>{};
}

// Upward zero crossings a second.
double Frequency(const std::vector<int16_t>& s) {
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++crossings;
    return crossings * double(kVXSoundRate) / double(s.size());
}

// The whole of a sound file as the client's reader decodes it: the left side of each frame.
std::vector<int16_t> Decode(const std::string& path) {
    VXSoundSource source;
    source.fileName = platform::FromUtf8(path).c_str();
    std::vector<int16_t> left;
    if (source.Open(0) != VX_OK || source.GetKind() != 2) {
        ADD_FAILURE() << path << " does not open as Ogg Vorbis";
        return left;
    }
    std::vector<int16_t> buffer(2048);
    for (int32_t n; (n = source.ReadBuffer(buffer.data(), uint32_t(buffer.size()))) > 0;)
        for (int32_t i = 0; i + 1 < n; i += 2) {
            EXPECT_EQ(buffer[size_t(i)], buffer[size_t(i) + 1]) << "a mono sound plays alike on both sides";
            left.push_back(buffer[size_t(i)]);
        }
    return left;
}

std::string FileName(VXSoundDevice* device, uint32_t handle) {
    VXSoundSource* source = device ? device->FindSource(handle) : nullptr;
    return source ? platform::ToUtf8(source->fileName.GetBuffer()) : "";
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SampleSoundNotes, PitchesSoundAtTheirFrequencies) {
    const struct {
        const char* note;
        double hertz;
    } cases[] = {
        {"a4", 440.0}, {"a5", 880.0}, {"a2", 110.0}, {"c4", 261.63}, {"c#4", 277.18}, {"db4", 277.18}, {"g#4", 415.30},
        {"bb3", 233.08},
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> s =
            Play("sound 1 60\n  voice sine 50 0 : " + std::string(c.note) + "/1\nend\n"); // one second
        ASSERT_EQ(s.size(), kVXSoundRate) << c.note;
        EXPECT_NEAR(Frequency(s), c.hertz, 2.0) << c.note;
    }
}

TEST(SampleSoundNotes, BeatsRestsRepeatsAndVoicesMakeTheLength) {
    // 120 beats a minute: half a second a beat; the longest voice sets the length.
    EXPECT_EQ(Play("sound 1 120\n voice sine 50 0 : a4/1 r/1 a4/0.5\n voice square 10 0 : [ c4/1 ]*3\nend\n").size(),
              size_t(3 * kVXSoundRate / 2));
    // A rest is silence; a held note at 50 % stays below half of full scale.
    const std::vector<int16_t> s = Play("sound 1 60\n voice triangle 50 0 : r/1 a4/1\nend\n");
    ASSERT_EQ(s.size(), size_t(2 * kVXSoundRate));
    int quiet = 0, loud = 0;
    for (size_t i = 0; i < s.size(); ++i)
        (i < kVXSoundRate ? quiet : loud) = std::max(i < kVXSoundRate ? quiet : loud, std::abs(int(s[i])));
    EXPECT_EQ(quiet, 0);
    EXPECT_GT(loud, 15000);
    EXPECT_LE(loud, 16384);
}

TEST(SampleSoundNotes, FaultsAreReportedWithTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sound 1 60\n voice sine 50 0 : h4/1\nend\n", "line 2: not a pitch: h4"},
        {"sound 1 60\n voice sine 50 0 : a9/1\nend\n", "line 2: not a pitch: a9"},
        {"sound 1 60\n voice sine 50 0 : a4\nend\n", "line 2: expected <pitch>/<beats>: a4"},
        {"sound 1 60\n voice sine 50 0 : a4/0\nend\n", "line 2: not a number"},
        {"sound 1 60\n voice organ 50 0 : a4/1\nend\n", "line 2: unknown wave: organ"},
        {"sound 1 60\n voice sine 150 0 : a4/1\nend\n", "line 2: not a number"},
        {"sound 1 60\n voice sine 50 0 a4/1\nend\n", "line 2: expected: voice"},
        {"sound 1 60\n voice sine 50 0 : [ a4/1\nend\n", "line 2: a group without its end"},
        {"sound 1 60\n voice sine 50 0 : [ [ a4/1 ]*2\nend\n", "line 2: a group inside a group"},
        {"sound 1 60\n voice sine 50 0 : a4/1 ]*2\nend\n", "line 2: a group's end without its start"},
        {"sound 1 60\n voice sine 50 0 : [ a4/1 ]*0\nend\n", "line 2: not a number"},
        {"sound 1 60\nend\n", "line 2: a sound without voices"},
        {"sound 1 60\n voice sine 50 0 : a4/1\n", "line 2: missing end"},
        {"sound 1 60\n voice sine 50 0 : a4/1\nend\nsound 1 60\n", "line 4: sound 1 twice"},
        {"voice sine 50 0 : a4/1\n", "line 1: unexpected: voice"},
        {"sound 0 60\n", "line 1: not a number"},
    };
    for (const auto& c : cases) {
        std::vector<VXSampleSoundPiece> pieces;
        std::string error;
        EXPECT_FALSE(VXSynthesizeSounds(c.text, &pieces, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave: " << error;
    }
}

// Encoding again gives the bytes built into the sample builder, and the client's reader decodes
// each file into what the note lists played.
TEST(SampleSoundFiles, EncodeToTheSameBytesAndDecodeToWhatWasPlayed) {
    if (VXSampleSoundFiles().empty())
        GTEST_SKIP() << "the sample builder was built without oggenc";
    const std::string folder = std::string(VX_BINARY_DIR) + "/tests/client/SampleSoundFiles";
    std::string error;
    ASSERT_TRUE(VXEncodeSampleSounds("oggenc", folder, &error)) << error;
    std::vector<VXSampleSoundPiece> pieces;
    ASSERT_TRUE(VXSynthesizeSounds(VXSampleSoundText(), &pieces, &error)) << error;
    ASSERT_EQ(pieces.size(), VXSampleSoundFiles().size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        const VXSampleSoundFile& file = VXSampleSoundFiles()[k];
        ASSERT_EQ(file.id, pieces[k].id);
        char name[16];
        std::snprintf(name, sizeof name, "/%05u.s03", file.id);
        std::ifstream in(folder + name, std::ios::binary);
        const std::vector<uint8_t> again{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(again, std::vector<uint8_t>(file.data, file.data + file.size)) << name;

        // Same length to the sample, and the same wave (lossy, so compared by correlation).
        const std::vector<int16_t> decoded = Decode(folder + name);
        const std::vector<int16_t>& played = pieces[k].samples;
        ASSERT_EQ(decoded.size(), played.size()) << name;
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < played.size(); ++i) {
            dot += double(decoded[i]) * played[i];
            a += double(decoded[i]) * decoded[i];
            b += double(played[i]) * played[i];
        }
        EXPECT_GT(dot / std::sqrt(a * b), 0.9) << name;
    }
}

TEST(SampleSoundClient, PagesPlayTheirMusicAndAPressedButtonItsClick) {
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    if (VXSampleSoundFiles().empty())
        GTEST_SKIP() << "the sample builder was built without oggenc";
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    VXSoundDevice* device = c.GetSoundDevice();
    ASSERT_NE(device, nullptr);

    // The logon page's theme plays at once, looping, as music.
    EXPECT_EQ(c.GetMusicId(), kVXSampleLogonMusic);
    const uint32_t logonMusic = c.GetMusicHandle();
    EXPECT_TRUE(EndsWith(FileName(device, logonMusic), "resource\\sound\\00001.s03")) << FileName(device, logonMusic);
    ASSERT_NE(device->FindSource(logonMusic), nullptr);
    EXPECT_EQ(device->FindSource(logonMusic)->music, 1u);
    EXPECT_EQ(device->FindSource(logonMusic)->GetLoop(), 1u);
    EXPECT_EQ(device->FindSource(logonMusic)->baseVolume, kVXSampleMusicVolume);
    // And is heard: the driver takes what was mixed, and the next frames mix more of it.
    h.sink->ClearBuffers();
    h.sink->Play(6);
    h.Frames(3);
    int loudest = 0;
    for (int16_t v : h.sink->Samples())
        loudest = std::max(loudest, std::abs(int(v)));
    EXPECT_GT(loudest, 2000);

    // The game page stops it and starts its own.
    ASSERT_EQ(h.UI().LoadPage(kVXSampleGamePage), VX_OK);
    h.Frame();
    EXPECT_EQ(device->FindSource(logonMusic), nullptr);
    EXPECT_EQ(c.GetMusicId(), kVXSampleWorldMusic);
    EXPECT_TRUE(EndsWith(FileName(device, c.GetMusicHandle()), "resource\\sound\\00002.s03"))
        << FileName(device, c.GetMusicHandle());

    // A press on the Map button plays the click of its pressed picture.
    auto* button = dynamic_cast<VXAniButtonControl*>(h.UI().FindControl(kVXSampleMapButton));
    ASSERT_NE(button, nullptr);
    VXUIRect r{};
    button->GetScreenRect(&r);
    const uint32_t before = device->GetSourceCount();
    h.system.PushPointer(platform::EventKind::PointerMove, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    h.system.PushPointer(platform::EventKind::PointerDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                         platform::mk::kLeftButton);
    // A person's press lasts a few frames, in which the button shows its pressed picture.
    h.Frames(3);
    h.system.PushPointer(platform::EventKind::PointerUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    h.Frames(2);
    ASSERT_NE(button->pressedPlayer, nullptr);
    const uint32_t click = button->pressedPlayer->soundHandle;
    EXPECT_TRUE(EndsWith(FileName(device, click), "resource\\sound\\00101.s03")) << FileName(device, click);
    EXPECT_EQ(device->GetSourceCount(), before + 1);
    ASSERT_NE(device->FindSource(click), nullptr);
    EXPECT_EQ(device->FindSource(click)->baseVolume, 4096) << "a control's sound plays at a quarter of unity";
    EXPECT_EQ(device->FindSource(click)->music, 0u);
    EXPECT_TRUE(h.UI().FindControl(kVXSampleZoneMap)->flags & VX_UI_VISIBLE) << "the click did its work too";

    // The player's figure steps twice in each walk and run cycle, and only then.
    VXSimulationAnimationResourceManager animations;
    ASSERT_EQ(animations.Init(), VX_OK);
    animations.SetBasePath(platform::FromUtf8(h.folder).c_str());
    for (int32_t action = 0; action < 16; ++action) {
        std::shared_ptr<VXLoadedAnimation> loaded;
        ASSERT_EQ(animations.GetAnimation(kVXSamplePlayerFigure, action, 3, 0, &loaded), VX_OK) << action;
        std::vector<std::pair<uint32_t, uint32_t>> events;
        for (const VXLoadedAnimation::Event& e : loaded->GetEvents())
            events.push_back({e.time, e.soundId});
        using Steps = std::vector<std::pair<uint32_t, uint32_t>>;
        const bool walks = action == 2 || action == 15;
        const Steps steps = walks ? Steps{{0, kVXSampleStepSound}, {200, kVXSampleStepSound}} : Steps{};
        EXPECT_EQ(events, steps)
            << "action " << action;
    }

    // The effects the quick bar's skills name exist, with their sounds; the missile in every
    // direction, silent.
    VXEffectResourceManager effects;
    ASSERT_EQ(effects.Init(), VX_OK);
    effects.SetBasePath(platform::FromUtf8(h.folder).c_str());
    const struct {
        uint32_t id;
        int32_t variant;
        uint32_t sound;
    } expected[] = {
        {1101, -1, kVXSampleHealSound}, {1201, -1, kVXSampleFireSound}, {1301, -1, kVXSampleHealSound},
        {1401, -1, kVXSampleQuakeSound}, {1701, -1, kVXSampleFireSound}, {1202, 0, 0}, {1202, 7, 0},
    };
    for (const auto& e : expected) {
        VXResourceAnimation* animation = nullptr;
        ASSERT_EQ(effects.GetAnimation(e.id, &animation, e.variant), VX_OK) << e.id << " " << e.variant;
        ASSERT_NE(animation, nullptr);
        uint32_t sound = 0, delay = 0;
        if (e.sound) {
            ASSERT_EQ(animation->GetSoundUnitCount(0), 1u) << e.id;
            ASSERT_EQ(animation->GetSoundUnit(0, &sound, &delay, 0), VX_OK);
        } else {
            EXPECT_EQ(animation->GetSoundUnitCount(0), 0u) << e.id;
        }
        EXPECT_EQ(sound, e.sound) << e.id;
        EXPECT_TRUE(fs::exists(h.folder + "resource/sound/" + (sound ? "00" + std::to_string(sound) + ".s03" : "")))
            << e.id;
    }
}

TEST(SampleSoundClient, WithoutASoundOutputNoSoundIsKept) {
    // A machine without a sound device: the client runs silent, and the sounds it would start
    // (each holding its file and decoder until mixed to its end) are not started at all.
    ClientHarness h(Empty());
    ASSERT_TRUE(BuildSample(h.folder));
    if (VXSampleSoundFiles().empty())
        GTEST_SKIP() << "the sample builder was built without oggenc";
    h.failSoundOpen = true;
    h.Create();
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    ASSERT_FALSE(c.GetSoundDevice()->IsOpen());
    EXPECT_EQ(c.GetMusicHandle(), 0u);
    uint32_t handle = 7;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(c.PlaySoundFile(kVXSampleStepSound, 0, &handle, 0, 4096, 0), VX_E_SOUND_NOT_OPEN);
    ASSERT_EQ(h.UI().LoadPage(kVXSampleGamePage), VX_OK);
    h.Frames(2);
    EXPECT_EQ(c.GetMusicHandle(), 0u);
    EXPECT_EQ(c.GetSoundDevice()->GetSourceCount(), 0u);
    // A missing file is still told apart.
    EXPECT_EQ(c.PlaySoundFile(9, 0, &handle, 0, 4096, 0), VX_E_SOUND_FILE_MISSING);
}

TEST(SampleSoundFiles, ARelativeFolderIsBuiltWithItsSounds) {
    // The tests run in the build tree; a folder named relative to it.
    const fs::path folder = fs::path("SampleSoundRelative");
    std::error_code ec;
    fs::remove_all(folder, ec);
    ASSERT_TRUE(BuildSample(folder.string()));
    EXPECT_TRUE(fs::exists(folder / "resource" / "ui" / "00010.s02"));
    EXPECT_EQ(fs::exists(folder / "resource" / "sound" / "00002.s03"), !VXSampleSoundFiles().empty());
    fs::remove_all(folder, ec);
}

} // namespace
