// One playing sound: an Ogg Vorbis file decoded by Tremor, or raw 16-bit stereo PCM when the
// file is not Ogg Vorbis. Delivers 16-bit stereo at the device's rate, buffer by buffer.
#pragma once

#include "core/VXFile.h"
#include "core/VXResult.h"
#include "core/VXString.h"

#include <ogg/os_types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OggVorbis_File;

inline constexpr uint32_t VXSOUND_KIND_RAW = 1;
inline constexpr uint32_t VXSOUND_KIND_OGG = 2;

class VXSoundSource {
public:
    // ReadBuffer's answer while the start delay runs: the source adds nothing to this buffer.
    static constexpr int32_t kWaiting = -1;

    VXSoundSource();
    ~VXSoundSource();
    VXSoundSource(const VXSoundSource&) = delete;
    VXSoundSource& operator=(const VXSoundSource&) = delete;

    // Opens the file named by fileName for reading and decides its kind. 0x10005 when the file
    // cannot be opened; 0x10006 for an Ogg Vorbis stream this mixer cannot play (more than two
    // channels, a rate it will not convert, or headers too damaged to decode).
    VXResult Open(uint32_t loop, uint32_t outputRate = 44100);
    // The same over sound data held in memory (a resource's block, kept alive by the caller).
    VXResult OpenMemory(const void* data, uint32_t size, uint32_t loop, uint32_t outputRate = 44100);

    // Pans by the offset of the sound from the listener: quieter with distance, the far side
    // quieter still; silent beyond 100.
    void SetPan(int32_t dx, int32_t dy);

    // Reads the next buffer of n 16-bit samples (n / 2 stereo frames) into out. Returns kWaiting
    // while the start delay lasts, 0 when the sound has ended, else the samples read (fewer than
    // n only for the last piece of a sound that does not loop). Samples not read are left as
    // they were in out.
    int32_t ReadBuffer(int16_t* out, uint32_t n);
    // The same, but the samples may be left where the source already holds them (a raw disk
    // file's read-ahead) instead of being copied: *samples points at them, in out or in the
    // source, and stays valid until the source is next read, rewound or destroyed.
    int32_t ReadBuffer(int16_t* out, uint32_t n, const int16_t** samples);

    uint32_t GetKind() const { return kind_; }
    // Why Open refused the sound, in words for a person ("" after a good open).
    const std::string& OpenProblem() const { return problem_; }
    uint32_t GetLoop() const { return loop_; }

    VXString fileName;
    uint32_t music = 0;          // non-zero: mixed at the music volume, else the effect volume
    uint16_t baseVolume = 16384; // Q14
    uint16_t leftVolume = 16384;
    uint16_t rightVolume = 16384;
    int32_t startDelay = 0;      // stereo frames: > 0 silence still to wait, < 0 frames to skip

private:
    VXResult OpenFile(uint32_t loop, uint32_t outputRate);
    // VX_OK for a stream of one or two channels at a rate this mixer converts; else
    // VX_E_DATA with the reason kept.
    VXResult CheckPlayable();
    // Offers the file from its start to Tremor; without seeking, the stream is read straight
    // through (its length is not known beforehand).
    bool OpenDecoder(bool seekable);
    // Reads up to n samples of the sound's data from where it stands (no looping). With from,
    // the samples may be left in the read-ahead; *from says where they are.
    uint32_t ReadData(int16_t* out, uint32_t n, const int16_t** from);
    bool Rewind();
    uint32_t ReadRaw(int16_t* out, uint32_t n, const int16_t** from);
    uint32_t ReadOgg(int16_t* out, uint32_t n);
    // Decodes the next piece of the Ogg stream into pcm_; false at its end or on an error.
    bool DecodeMore();
    uint32_t ReadFile(void* buffer, uint32_t n);

    // Tremor's file callbacks, over the embedded VXFile.
    static size_t OggRead(void* ptr, size_t size, size_t count, void* source);
    static int OggSeek(void* source, ogg_int64_t offset, int whence);
    static int OggClose(void* source);
    static long OggTell(void* source);

    uint32_t loop_ = 0;
    VXFile file_;
    uint32_t memorySize_ = 0; // size of the block in memory mode
    // Raw samples read ahead from a disk file: capacity, bytes held, and how far they are used.
    static constexpr uint32_t kReadAhead = 32768;
    std::unique_ptr<uint8_t[]> ahead_;
    uint32_t aheadCapacity_ = 0;
    uint32_t aheadSize_ = 0;
    uint32_t aheadPos_ = 0;
    uint32_t kind_ = VXSOUND_KIND_RAW;
    std::string problem_;
    std::unique_ptr<OggVorbis_File> decoder_;
    bool decoderOpen_ = false;
    bool seekable_ = true;

    // Decoded Ogg frames (stereo) at the stream's own rate, and the resampler over them.
    std::vector<int16_t> pcm_;
    uint64_t phase_ = 0;     // 32.32 position in pcm_, in frames
    uint64_t step_ = 1ull << 32;
    uint32_t outputRate_ = 44100;
    bool oggEnded_ = false;
};
