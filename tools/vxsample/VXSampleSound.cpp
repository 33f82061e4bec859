/*
 * Turns text note lists into 16-bit samples and runs an external encoder on each result. Parse
 * reads the description line by line into sounds, voices and notes; Render converts beats to
 * sample positions and lets one Player per voice add its notes into a shared mix of doubles,
 * clamped only at the end. VXEncodeSampleSounds drives the whole run: it synthesizes first, then
 * empties the folder, encodes the pieces in parallel threads and writes the files once the threads
 * are joined. Parsing errors travel as Failure exceptions until VXSynthesizeSounds turns them into
 * a false return with a message.
 */
#include "tools/vxsample/VXSampleSound.h"

#include "tools/vxsample/VXSampleBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Thrown by the parsing helpers with only the local complaint; Parse puts the line number in
// front.
struct Failure {
    std::string message;
};

constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Triangle, Square, Noise };

struct Note {
    std::vector<double> frequencies; // none: a rest
    double beats = 0;
};

struct Voice {
    Wave wave = Wave::Sine;
    double volume = 0;  // of full scale
    double decayMs = 0; // 0: held
    // Played back to back; repeated groups are already written out in full here.
    std::vector<Note> notes;
};

struct Sound {
    uint32_t id = 0;
    double bpm = 0;
    std::vector<Voice> voices;
};

std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Accepts a token only if strtod consumes all of it and the value lies within low and high, both
// included. The range test is a negated "inside", so NaN, which fails both comparisons, is refused
// too.
double Number(const std::string& token, double low, double high) {
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old value would refuse
    // a good number.
    errno = 0;
    const double value = std::strtod(token.c_str(), &end);
    if (token.empty() || *end || errno || !(value >= low && value <= high))
        throw Failure{"not a number from " + std::to_string(int64_t(low)) + " to " + std::to_string(int64_t(high)) +
                      ": " + token};
    return value;
}

// a4 = 440 Hz, equal temperament.
double Pitch(const std::string& text) {
    // Semitones above c; octave numbers change at c, so a and b are the highest of their octave.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (text.size() < 2)
        throw Failure{"not a pitch: " + text};
    // Setting this bit folds A-G onto a-g, so both cases are accepted.
    const char letter = char(text[0] | 0x20);
    if (letter < 'a' || letter > 'g')
        throw Failure{"not a pitch: " + text};
    int semitone = kSemitone[letter - 'a'];
    size_t at = 1;
    // Only the second character can be an accidental: bb3 is b flat, b3 is plain b.
    if (text[at] == '#' || text[at] == 'b') {
        semitone += text[at] == '#' ? 1 : -1;
        ++at;
    }
    // Exactly one octave digit must remain. The length is tested first, so "a#" is refused for its
    // missing digit.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8')
        throw Failure{"not a pitch: " + text};
    // a4 gives 12 * (4 + 1) + 9 = 69, hence 440 Hz; c5 gives 72, three semitones up, about 523.25
    // Hz.
    const int midi = 12 * (text[at] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Note ParseNote(const std::string& token) {
    const size_t slash = token.find('/');
    if (slash == std::string::npos)
        throw Failure{"expected <pitch>/<beats>: " + token};
    Note note;
    note.beats = Number(token.substr(slash + 1), 1.0 / 64, 64);
    const std::string pitches = token.substr(0, slash);
    // A rest keeps its beats but has no frequencies: Play adds nothing, while Render still moves
    // the beat on.
    if (pitches == "r")
        return note;
    // The bound includes size() so that an empty piece, as in "c4+/1" or "/1", reaches Pitch and
    // is refused instead of being dropped.
    for (size_t at = 0; at <= pitches.size();) {
        const size_t plus = pitches.find('+', at);
        note.frequencies.push_back(Pitch(pitches.substr(at, plus == std::string::npos ? std::string::npos : plus - at)));
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    return note;
}

Voice ParseVoice(const std::vector<std::string>& w) {
    // Six words guarantee that w[1] to w[4] exist and that something follows the colon, which must
    // stand alone because Split cuts only at white space.
    if (w.size() < 6 || w[4] != ":")
        throw Failure{"expected: voice <wave> <volume> <decay-ms> : <notes>"};
    Voice voice;
    if (w[1] == "sine")
        voice.wave = Wave::Sine;
    else if (w[1] == "triangle")
        voice.wave = Wave::Triangle;
    else if (w[1] == "square")
        voice.wave = Wave::Square;
    else if (w[1] == "noise")
        voice.wave = Wave::Noise;
    else
        throw Failure{"unknown wave: " + w[1]};
    voice.volume = Number(w[2], 0, 100) / 100;
    voice.decayMs = Number(w[3], 0, 60000);
    // Notes inside brackets gather here and are copied out when the group closes: "[ d3/1 a2/1
    // ]*2" puts d3 a2 d3 a2 into the voice.
    std::vector<Note> group;
    bool inGroup = false;
    for (size_t i = 5; i < w.size(); ++i) {
        const std::string& t = w[i];
        if (t == "[") {
            if (inGroup)
                throw Failure{"a group inside a group"};
            inGroup = true;
            group.clear();
        } else if (t.starts_with("]*")) {
            if (!inGroup)
                throw Failure{"a group's end without its start"};
            const int times = int(Number(t.substr(2), 1, 256));
            for (int k = 0; k < times; ++k)
                voice.notes.insert(voice.notes.end(), group.begin(), group.end());
            inGroup = false;
        } else {
            (inGroup ? group : voice.notes).push_back(ParseNote(t));
        }
    }
    // Notes of an unclosed group are still in group, not in the voice, and would be lost silently.
    if (inGroup)
        throw Failure{"a group without its end"};
    return voice;
}

std::vector<Sound> Parse(const std::string& description) {
    std::vector<Sound> sounds;
    std::istringstream in(description);
    // True between a "sound" line and its "end". It decides which keywords are accepted, so a
    // voice outside a sound, or a sound inside another, ends up as "unexpected".
    bool open = false;
    int number = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            ++number;
            const std::vector<std::string> w = Split(line);
            if (w.empty() || w[0].starts_with('#'))
                continue;
            if (w[0] == "sound" && !open) {
                if (w.size() != 3)
                    throw Failure{"expected: sound <id> <beats per minute>"};
                Sound sound;
                sound.id = uint32_t(Number(w[1], 1, 99999));
                sound.bpm = Number(w[2], 10, 6000);
                // Ids must be unique: file names and stream serials are derived from them.
                for (const Sound& s : sounds)
                    if (s.id == sound.id)
                        throw Failure{"sound " + w[1] + " twice"};
                // Stored before its voices are read; the lines that follow reach it as
                // sounds.back().
                sounds.push_back(sound);
                open = true;
            } else if (w[0] == "voice" && open) {
                sounds.back().voices.push_back(ParseVoice(w));
            } else if (w[0] == "end" && open && w.size() == 1) {
                if (sounds.back().voices.empty())
                    throw Failure{"a sound without voices"};
                open = false;
            } else {
                throw Failure{"unexpected: " + w[0]};
            }
        }
        if (open)
            throw Failure{"missing end"};
    } catch (Failure& failure) {
        // Changed in place through the reference, so the bare throw passes on the same object with
        // the line number added.
        failure.message = "line " + std::to_string(number) + ": " + failure.message;
        throw;
    }
    return sounds;
}

// One note's worth of a voice, added into mix from start; noise keeps its state across notes.
struct Player {
    // Must not be zero, or the generator would give zero forever. The fixed seed makes the noise
    // the same in every run.
    uint32_t noise = 0x9E3779B9u;
    // The noise filter's last output; the next note continues from it.
    double lowPass = 0;

    // A 32-bit xorshift step; a nonzero state never becomes zero. The division maps 1 to 2^32 - 1
    // into the range between -1 and 1.
    double Noise() {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return double(noise) / 2147483648.0 - 1.0;
    }

    // Adds to mix instead of overwriting it, so voices and chord tones pile up. The caller must
    // keep start + length within mix. Each tone of a chord gets the voice's full volume: three
    // tones at 7 percent can reach 21.
    void Play(const Voice& voice, const Note& note, size_t start, size_t length, std::vector<double>* mix) {
        if (note.frequencies.empty() || length == 0)
            return;
        const double rate = kVXSoundRate;
        // Short ramps at both ends keep a note from clicking.
        const double attack = std::min(0.004 * rate, length / 4.0);
        // The caps of a quarter and a third of the note keep the two ramps from overlapping.
        // Uncapped they take 176.4 and 529.2 samples; a note of 120 samples gets 30 and 40.
        const double release = std::min(0.012 * rate, length / 3.0);
        // Samples until the note has fallen to 1/e, about 37 percent: 900 ms is 39690. Zero skips
        // the fade below and with it a division by zero.
        const double decay = voice.decayMs * rate / 1000;
        for (double frequency : note.frequencies) {
            const double step = 2 * kPi * frequency / rate;
            // The low-pass of the noise, and the gain that keeps its level near that of a tone.
            const double a = 1 - std::exp(-2 * kPi * frequency / rate);
            // Uniform noise has variance 1/3 and this filter scales it by a / (2 - a), so dividing
            // by the root settles at an RMS of 0.3 for any pitch. At c2 (65.4 Hz) a is about
            // 0.0093 and the gain about 7.6; at c6 the gain is about 1.9.
            const double noiseGain = 0.3 / std::sqrt(a / (3 * (2 - a)));
            for (size_t i = 0; i < length; ++i) {
                // Computed from i instead of summed, so rounding errors do not build up. Every
                // tone starts at phase 0, where its value is zero.
                const double phase = step * double(i);
                double value = 0;
                switch (voice.wave) {
                case Wave::Sine: value = std::sin(phase); break;
                // asin straightens the sine into lines between -pi/2 and pi/2; the factor brings
                // them to -1 and 1.
                case Wave::Triangle: value = 2 / kPi * std::asin(std::sin(phase)); break;
                case Wave::Square:
                    value = 0.8 * (std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
                    break;
                case Wave::Noise:
                    lowPass += a * (Noise() - lowPass);
                    value = lowPass * noiseGain;
                    break;
                }
                double envelope = 1;
                if (double(i) < attack)
                    envelope = double(i) / attack;
                if (double(length - i) < release)
                    envelope = std::min(envelope, double(length - i) / release);
                if (decay > 0)
                    envelope *= std::exp(-double(i) / decay);
                (*mix)[start + i] += value * envelope * voice.volume;
            }
        }
    }
};

// Goes over the notes twice: first to find the longest voice, which sets the length, then to play
// them. A shorter voice leaves silence at its end.
std::vector<int16_t> Render(const Sound& sound) {
    // 84 beats a minute give 31500 samples a beat, so 32 beats take 1008000 samples, about 22.9
    // seconds.
    const double samplesPerBeat = 60.0 / sound.bpm * kVXSoundRate;
    size_t length = 0;
    for (const Voice& voice : sound.voices) {
        double beats = 0;
        for (const Note& note : voice.notes)
            beats += note.beats;
        length = std::max(length, size_t(std::llround(beats * samplesPerBeat)));
    }
    std::vector<double> mix(length, 0.0);
    for (const Voice& voice : sound.voices) {
        // One player for the whole voice, so its noise runs on from note to note.
        Player player;
        double beat = 0;
        for (const Note& note : voice.notes) {
            // Places come from the beat count, so rounding never drifts along a long voice.
            const size_t start = size_t(std::llround(beat * samplesPerBeat));
            beat += note.beats;
            // The beats are added in the same order as in the length pass, so the voice's last end
            // equals the length found there and stays within mix. This end is also the next note's
            // start, leaving no gap.
            const size_t end = size_t(std::llround(beat * samplesPerBeat));
            player.Play(voice, note, start, end - start, &mix);
        }
    }
    std::vector<int16_t> samples(length);
    // Voices may sum beyond full scale. Clamping before the cast flattens such peaks instead of
    // letting them wrap to the opposite sign: 1.2 gives 39320 and is stored as 32767.
    for (size_t i = 0; i < length; ++i)
        samples[i] = int16_t(std::clamp<long long>(std::llround(mix[i] * 32767), -32768, 32767));
    return samples;
}

// A failed open also gives false, since writing to such a stream leaves it failed.
bool WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

} // namespace

// In the looping pieces each voice adds up to 32 beats; a shorter one would fall silent before the
// loop restarts. A voice is one line for Parse however many literals it spans, so a newline
// belongs only after its last note.
std::string VXSampleSoundText() {
    return "# The logon page's theme: slow, in A minor, eight bars that loop.\n"
           "sound " + std::to_string(kVXSampleLogonMusic) + " 84\n"
           "  voice triangle 26 900 : a4/1 c5/1 e5/2 d5/1 c5/1 b4/2 a4/1 b4/1 c5/1 e5/1 d5/3 r/1"
           " f5/1 e5/1 d5/1 c5/1 b4/1 c5/1 d5/2 c5/1 b4/1 a4/1 g#4/1 a4/3 r/1\n"
           "  voice sine 30 1600 : a2/4 f2/4 a2/4 g2/4 d2/4 g2/4 e2/4 a2/4\n"
           "  voice sine 7 0 : a3+c4+e4/4 f3+a3+c4/4 a3+c4+e4/4 g3+b3+d4/4 d3+f3+a3/4 g3+b3+d4/4"
           " e3+g#3+b3/4 a3+c4+e4/4\n"
           "end\n"
           "# The world's theme: a walking tune in D with a flat seventh, eight bars that loop.\n"
           "sound " + std::to_string(kVXSampleWorldMusic) + " 112\n"
           "  voice square 15 450 : d5/0.5 f#5/0.5 a5/1 f#5/0.5 e5/0.5 d5/1 e5/0.5 f#5/0.5 g5/1 f#5/1 e5/1"
           " d5/0.5 f#5/0.5 a5/1 b5/0.5 a5/0.5 f#5/1 e5/2 r/2"
           " g5/0.5 f#5/0.5 e5/1 c5/1 e5/1 d5/0.5 e5/0.5 f#5/1 a5/2 g5/1 f#5/0.5 e5/0.5 d5/1 e5/1 d5/3 r/1\n"
           "  voice triangle 28 350 : [ d3/1 a2/1 ]*2 [ c3/1 g2/1 ]*2 [ d3/1 a2/1 ]*2 [ a2/1 e2/1 ]*2"
           " [ c3/1 g2/1 ]*2 [ d3/1 a2/1 ]*2 g2/1 d3/1 a2/1 e2/1 d3/1 a2/1 d2/2\n"
           "  voice noise 10 40 : [ c2/1 c6/0.5 c6/0.5 ]*16\n"
           "end\n"
           "# A button pressed: a short tick.\n"
           "sound " + std::to_string(kVXSampleClickSound) + " 600\n"
           "  voice square 75 12 : e6/0.4\n"
           "  voice noise 25 6 : c7/0.2\n"
           "end\n"
           "# A footstep: a soft low thud.\n"
           "sound " + std::to_string(kVXSampleStepSound) + " 600\n"
           "  voice sine 70 30 : g1/0.7\n"
           "  voice noise 45 20 : c4/0.5\n"
           "end\n"
           "# Fire leaving the hand: a rising rush over a falling tone.\n"
           "sound " + std::to_string(kVXSampleFireSound) + " 480\n"
           "  voice noise 55 250 : c4/0.5 g4/0.5 c5/1 g5/1\n"
           "  voice sine 25 300 : c5/0.5 g4/0.5 c4/1 g3/1\n"
           "end\n"
           "# Healing: a rising chime.\n"
           "sound " + std::to_string(kVXSampleHealSound) + " 480\n"
           "  voice sine 35 450 : c6/1 e6/1 g6/1 c7/3\n"
           "  voice triangle 12 600 : c5+g5/6\n"
           "end\n"
           "# The ground shakes: a long low rumble.\n"
           "sound " + std::to_string(kVXSampleQuakeSound) + " 240\n"
           "  voice noise 65 700 : c2/4\n"
           "  voice sine 45 600 : a1/1 g1/1 f1/2\n"
           "end\n";
}

// Parse finishes before the first piece is rendered, so a bad description adds nothing to pieces.
// Results are appended to what the caller already has there.
bool VXSynthesizeSounds(const std::string& description, std::vector<VXSampleSoundPiece>* pieces, std::string* error) {
    try {
        for (const Sound& sound : Parse(description))
            pieces->push_back({sound.id, Render(sound)});
    } catch (const Failure& failure) {
        if (error)
            *error = failure.message;
        return false;
    }
    return true;
}

// Neither ogg nor error may be null. The scratch names come from serial, so calls running at once
// in one folder need different serials.
VXOggResult VXEncodeOgg(const std::string& oggenc, const std::vector<int16_t>& samples, uint32_t serial,
                        const std::string& scratchFolder, std::vector<uint8_t>* ogg, std::string* error) {
    const fs::path raw = fs::path(scratchFolder) / ("sound-" + std::to_string(serial) + ".raw");
    const fs::path out = fs::path(scratchFolder) / ("sound-" + std::to_string(serial) + ".ogg");
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first whatever the host's order: -2 is 0xFFFE and becomes FE FF.
        bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    if (!WriteFile(raw, bytes.data(), bytes.size())) {
        *error = "cannot write " + raw.string();
        return VXOggResult::Failed;
    }
    // Raw little-endian 16-bit mono at the output rate; the serial fixes the one value oggenc
    // would otherwise draw at random.
    std::vector<std::string> args = {oggenc, "-Q", "-r", "-B", "16", "-C", "1", "-R", std::to_string(kVXSoundRate),
                                     "--raw-endianness", "0", "-q", "1", "-s", std::to_string(serial), "-o",
                                     out.string(), raw.string()};
    // These pointers lead into the strings of args, which must stay unchanged until the process is
    // started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = oggenc.find('/') == std::string::npos
                            ? posix_spawnp(&pid, oggenc.c_str(), nullptr, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, oggenc.c_str(), nullptr, nullptr, argv.data(), environ);
    std::error_code ec;
    if (spawned != 0) {
        fs::remove(raw, ec);
        *error = oggenc + " cannot be started";
        return spawned == ENOENT || spawned == EACCES ? VXOggResult::NoEncoder : VXOggResult::Failed;
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the output could be read while the
    // encoder is still writing it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    fs::remove(raw, ec);
    std::ifstream in(out, std::ios::binary);
    // Read before the status is judged, so the file can be removed on success and failure alike.
    // If there is no file, ogg is left empty and the size test refuses it.
    ogg->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(out, ec);
    // The size test has to come before begin() + 4, which needs four bytes to exist.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ogg->size() < 4 || std::string(ogg->begin(), ogg->begin() + 4) != "OggS") {
        // A shell's "command not found" (127) is a missing encoder too.
        const bool missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        *error = oggenc + " failed to encode a sound";
        ogg->clear();
        return missing ? VXOggResult::NoEncoder : VXOggResult::Failed;
    }
    return VXOggResult::Ok;
}

bool VXEncodeSampleSounds(const std::string& oggenc, const std::string& folder, std::string* error) {
    // Stands in for a null error, because the calls below write through the pointer unchecked.
    std::string scratchError;
    if (!error)
        error = &scratchError;
    std::vector<VXSampleSoundPiece> pieces;
    // Done before the folder is touched, so an error in the note lists leaves the earlier files in
    // place.
    if (!VXSynthesizeSounds(VXSampleSoundText(), &pieces, error))
        return false;
    // Only this run's files: a sound taken out of the lists leaves nothing behind.
    std::error_code ec;
    // Deletes the folder with everything in it. Errors are not checked here: if the scratch folder
    // cannot be made, VXEncodeOgg fails to write its raw file and reports that.
    fs::remove_all(folder, ec);
    const fs::path scratch = fs::path(folder) / ".raw";
    fs::create_directories(scratch, ec);
    // One encoder a piece, all at once: the pieces are independent and the music is most of
    // the time.
    std::vector<VXOggResult> results(pieces.size(), VXOggResult::Failed);
    // Sized before the threads start: each one writes only to the slots of its own index, so they
    // need no lock.
    std::vector<std::vector<uint8_t>> oggs(pieces.size());
    std::vector<std::string> errors(pieces.size());
    {
        // The threads hold references to the locals here, so all are joined before the results are
        // read. Only i is copied, as it changes while they run.
        std::vector<std::thread> encoders;
        for (size_t i = 0; i < pieces.size(); ++i)
            encoders.emplace_back([&, i] {
                results[i] = VXEncodeOgg(oggenc, pieces[i].samples, kVXSampleSoundSerial + pieces[i].id,
                                         scratch.string(), &oggs[i], &errors[i]);
            });
        for (std::thread& t : encoders)
            t.join();
    }
    fs::remove_all(scratch, ec);
    // Goes in list order, so of several failures the first piece's message is returned.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (results[i] != VXOggResult::Ok) {
            *error = errors[i];
            return false;
        }
        char name[16];
        // Parse limits ids to 99999, so the name is five digits plus the extension: 7 becomes
        // 00007.s03.
        std::snprintf(name, sizeof name, "%05u.s03", pieces[i].id);
        if (!WriteFile(fs::path(folder) / name, oggs[i].data(), oggs[i].size())) {
            *error = "cannot write " + (fs::path(folder) / name).string();
            return false;
        }
    }
    return true;
}
