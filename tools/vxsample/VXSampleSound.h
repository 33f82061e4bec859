// The sample installation's music and sounds: a tiny synthesizer plays note lists kept as text
// (VXSampleSoundText) into 16-bit mono PCM at 44100 Hz, and oggenc (vorbis-tools) encodes each
// piece as Ogg Vorbis with a fixed stream serial, so every run writes the same bytes. This runs
// at build time (vxsound); the sample builder carries the encoded files.
//
// The note lists:
//
//   sound <id> <beats per minute>          one sound file, "resource/sound/%05d.s03"
//     voice <wave> <volume> <decay-ms> : <notes ...>
//                                          voices start together and are summed; wave is
//                                          sine, triangle, square (three harmonics) or noise
//                                          (white noise under a low-pass at the note's pitch);
//                                          volume in percent of full scale; each note fades by
//                                          e^(-t / decay) (0: held)
//   end
//
// A note is <pitch>/<beats>: pitch a-g, then # or b, then the octave (a4 = 440 Hz); "r" rests;
// pitches joined by "+" sound together (c4+e4+g4/2). "[ ... ]*N" repeats the notes inside N
// times. A line starting with '#' is a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t kVXSoundRate = 44100;

struct VXSampleSoundPiece {
    uint32_t id = 0;
    std::vector<int16_t> samples; // mono, kVXSoundRate a second
};

// The note lists of the sample's sounds.
std::string VXSampleSoundText();

// Plays every sound of a description. False with a message (and the line) on error.
bool VXSynthesizeSounds(const std::string& description, std::vector<VXSampleSoundPiece>* pieces,
                        std::string* error);

enum class VXOggResult { Ok, NoEncoder, Failed };

// Encodes mono PCM with the program oggenc (a name searched in PATH, or a path) through a raw
// file in scratchFolder. The stream's serial number is fixed, so equal input gives equal bytes.
VXOggResult VXEncodeOgg(const std::string& oggenc, const std::vector<int16_t>& samples, uint32_t serial,
                        const std::string& scratchFolder, std::vector<uint8_t>* ogg, std::string* error);

// The stream serial of sound n is this plus n.
inline constexpr uint32_t kVXSampleSoundSerial = 0x56580000u;

// Plays VXSampleSoundText and writes "%05d.s03" for each sound into folder (emptied first).
// False with a message when the encoder is missing or fails or a file cannot be written.
bool VXEncodeSampleSounds(const std::string& oggenc, const std::string& folder, std::string* error);

// The sound files built into the sample builder at build time (tools/vxsample/CMakeLists.txt):
// none when oggenc was missing then.
struct VXSampleSoundFile {
    uint32_t id;
    const uint8_t* data;
    size_t size;
};
std::span<const VXSampleSoundFile> VXSampleSoundFiles();
