#include "resources/VXSoundSource.h"

#include <tremor/ivorbiscodec.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Ogg streams at other rates are resampled; outside this range they are refused.
constexpr long kMinOggRate = 1000;
constexpr long kMaxOggRate = 192000;
// Holes in a damaged stream are skipped, but not without end.
constexpr int kMaxHoles = 64;

bool PlayableInfo(const vorbis_info* info) {
    return info && (info->channels == 1 || info->channels == 2) && info->rate >= kMinOggRate &&
           info->rate <= kMaxOggRate;
}

} // namespace

VXSoundSource::VXSoundSource() : decoder_(std::make_unique<OggVorbis_File>()) {
    std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));
}

VXSoundSource::~VXSoundSource() {
    if (decoderOpen_)
        ov_clear(decoder_.get());
    file_.Close();
}

VXResult VXSoundSource::Open(uint32_t loop, uint32_t outputRate) {
    loop_ = loop;
    if (!file_.Open(fileName.GetBuffer(), VXFILE_BINARY))
        return VX_E_FILE;
    memorySize_ = 0;
    return OpenFile(loop, outputRate);
}

VXResult VXSoundSource::OpenMemory(const void* data, uint32_t size, uint32_t loop, uint32_t outputRate) {
    loop_ = loop;
    if (!data)
        return VX_E_FILE;
    file_.OpenMemory(data, size, 0);
    memorySize_ = size;
    return OpenFile(loop, outputRate);
}

VXResult VXSoundSource::OpenFile(uint32_t loop, uint32_t outputRate) {
    outputRate_ = outputRate ? outputRate : 44100;
    problem_.clear();
    if (OpenDecoder(true))
        return CheckPlayable();
    // A stream whose end cannot be found (a file cut short) is still decoded from its start;
    // it must not be taken for raw samples and played as noise.
    char magic[4] = {};
    file_.SeekToBegin();
    if (ReadFile(magic, 4) == 4 && std::memcmp(magic, "OggS", 4) == 0) {
        if (!OpenDecoder(false)) {
            problem_ = "an Ogg stream whose Vorbis headers do not decode (cut short or spoilt)";
            return VX_E_DATA;
        }
        return CheckPlayable();
    }
    // Not Ogg Vorbis: raw PCM from the start of the file.
    kind_ = VXSOUND_KIND_RAW;
    file_.SeekToBegin();
    return VX_OK;
}

VXResult VXSoundSource::CheckPlayable() {
    const vorbis_info* info = ov_info(decoder_.get(), -1);
    if (PlayableInfo(info))
        return VX_OK;
    problem_ = info ? "an Ogg Vorbis stream of " + std::to_string(info->channels) + " channels at " +
                          std::to_string(info->rate) + " Hz (one or two channels at 1000 to 192000 Hz play)"
                    : "an Ogg Vorbis stream without its headers";
    return VX_E_DATA;
}

bool VXSoundSource::OpenDecoder(bool seekable) {
    if (decoderOpen_) {
        ov_clear(decoder_.get());
        decoderOpen_ = false;
    }
    file_.SeekToBegin();
    ov_callbacks callbacks{&VXSoundSource::OggRead, seekable ? &VXSoundSource::OggSeek : nullptr,
                           &VXSoundSource::OggClose, &VXSoundSource::OggTell};
    if (ov_open_callbacks(this, decoder_.get(), nullptr, 0, callbacks) != 0)
        return false;
    decoderOpen_ = true;
    seekable_ = seekable;
    kind_ = VXSOUND_KIND_OGG;
    pcm_.clear();
    phase_ = 0;
    oggEnded_ = false;
    if (const vorbis_info* info = ov_info(decoder_.get(), -1); PlayableInfo(info))
        step_ = (uint64_t(info->rate) << 32) / outputRate_;
    return true;
}

void VXSoundSource::SetPan(int32_t dx, int32_t dy) {
    int64_t ax = dx < 0 ? -int64_t(dx) : int64_t(dx);
    int64_t ay = dy < 0 ? -int64_t(dy) : int64_t(dy);
    int64_t d = ax + ay;
    if (d > 100) {
        leftVolume = rightVolume = 0;
    } else if (d <= 5) {
        leftVolume = rightVolume = baseVolume;
    } else {
        uint16_t v = static_cast<uint16_t>(baseVolume >> (d >> 4));
        uint16_t w = static_cast<uint16_t>(int64_t(v) * ay / d);
        if (dx > 0) {
            rightVolume = v;
            leftVolume = w;
        } else {
            leftVolume = v;
            rightVolume = w;
        }
    }
}

int32_t VXSoundSource::ReadBuffer(int16_t* out, uint32_t n) {
    const int16_t* samples = out;
    int32_t got = ReadBuffer(out, n, &samples);
    if (got > 0 && samples != out)
        std::memcpy(out, samples, size_t(got) * sizeof(int16_t));
    return got;
}

int32_t VXSoundSource::ReadBuffer(int16_t* out, uint32_t n, const int16_t** samples) {
    *samples = out;
    n &= ~1u; // whole stereo frames
    if (!out || n == 0)
        return 0;
    const uint32_t frames = n / 2;
    if (startDelay > 0) {
        startDelay = startDelay > int32_t(frames) ? startDelay - int32_t(frames) : 0;
        return kWaiting;
    }
    if (startDelay < 0) {
        uint64_t skip = uint64_t(-int64_t(startDelay));
        startDelay = 0;
        const int16_t* skipped;
        while (skip > 0) {
            uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(skip, frames));
            uint32_t got = ReadData(out, piece * 2, &skipped);
            if (got == 0)
                break;
            skip -= std::min<uint64_t>(skip, got / 2);
        }
    }
    const int16_t* from = out;
    uint32_t got = ReadData(out, n, &from);
    if (got < n && loop_) {
        // A looping sound wraps inside the buffer: the tail of the sound, then its start. The
        // tail leaves the read-ahead first, since reading from the start refills it.
        if (from != out)
            std::memcpy(out, from, size_t(got) * sizeof(int16_t));
        from = out;
        while (got < n) {
            if (!Rewind())
                break;
            uint32_t more = ReadData(out + got, n - got, nullptr);
            if (more == 0)
                break; // nothing to play even from the start
            got += more;
        }
    }
    *samples = from;
    return static_cast<int32_t>(got);
}

uint32_t VXSoundSource::ReadData(int16_t* out, uint32_t n, const int16_t** from) {
    if (from)
        *from = out;
    return kind_ == VXSOUND_KIND_OGG ? ReadOgg(out, n) : ReadRaw(out, n, from);
}

bool VXSoundSource::Rewind() {
    if (kind_ == VXSOUND_KIND_OGG) {
        if (!decoderOpen_)
            return false;
        if (!seekable_)
            return OpenDecoder(false); // from the start again
        if (ov_pcm_seek(decoder_.get(), 0) != 0)
            return false;
        pcm_.clear();
        phase_ = 0;
        oggEnded_ = false;
        return true;
    }
    aheadSize_ = aheadPos_ = 0;
    return file_.SeekToBegin() == 0; // a memory file answers with its new position, 0
}

uint32_t VXSoundSource::ReadFile(void* buffer, uint32_t n) {
    if (file_.GetMode() == VXFile::kMemory) {
        // A memory file reads all or nothing; the end of the sound comes in a shorter piece.
        uint32_t position = file_.Tell();
        uint32_t remaining = position < memorySize_ ? memorySize_ - position : 0;
        n = std::min(n, remaining);
    }
    return n ? file_.Read(buffer, n) : 0;
}

uint32_t VXSoundSource::ReadRaw(int16_t* out, uint32_t n, const int16_t** from) {
    const uint32_t want = n * 2;
    uint32_t bytes = 0;
    if (file_.GetMode() == VXFile::kMemory) {
        bytes = ReadFile(out, want);
    } else {
        // A disk file is read ahead in larger pieces: one system call serves several buffers.
        // What is left of a piece moves to the front before the next is read behind it, so a
        // buffer's samples lie in one run and can be mixed where they are.
        uint32_t left = aheadSize_ - aheadPos_;
        if (left < want) {
            if (want > aheadCapacity_) {
                const uint32_t capacity = std::max(kReadAhead, want);
                auto larger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
                if (left)
                    std::memcpy(larger.get(), ahead_.get() + aheadPos_, left);
                ahead_ = std::move(larger);
                aheadCapacity_ = capacity;
            } else if (left) {
                std::memmove(ahead_.get(), ahead_.get() + aheadPos_, left);
            }
            aheadPos_ = 0;
            aheadSize_ = left + ReadFile(ahead_.get() + left, aheadCapacity_ - left);
            left = aheadSize_;
        }
        bytes = std::min(want, left);
        const uint32_t at = aheadPos_;
        const uint8_t* data = ahead_.get() + at;
        aheadPos_ += bytes;
        // Borrowed samples must be aligned and in this machine's order; the rest are copied.
        if (from && std::endian::native == std::endian::little && at % alignof(int16_t) == 0) {
            *from = reinterpret_cast<const int16_t*>(data);
            return (bytes / 4) * 2;
        }
        std::memcpy(out, data, bytes);
    }
    uint32_t samples = (bytes / 4) * 2; // a stray half frame at the end is dropped
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(uint16_t(uint16_t(out[i]) << 8 | uint16_t(out[i]) >> 8));
    }
    return samples;
}

uint32_t VXSoundSource::ReadOgg(int16_t* out, uint32_t n) {
    const uint32_t frames = n / 2;
    uint32_t written = 0;
    while (written < frames) {
        const uint64_t available = pcm_.size() / 2;
        const uint64_t index = phase_ >> 32;
        const uint32_t fraction = static_cast<uint32_t>(phase_ >> 16) & 0xFFFF;
        if (index + (fraction ? 2 : 1) > available) {
            if (oggEnded_ || !DecodeMore())
                break;
            continue;
        }
        const int16_t* a = pcm_.data() + index * 2;
        if (step_ == (1ull << 32) && fraction == 0) {
            // Same rate: whole frames as decoded.
            uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames - written, available - index));
            std::memcpy(out + written * 2, a, size_t(count) * 4);
            written += count;
            phase_ += uint64_t(count) << 32;
            continue;
        }
        int16_t* o = out + written * 2;
        if (fraction == 0) {
            o[0] = a[0];
            o[1] = a[1];
        } else {
            // Linear interpolation between neighbouring frames.
            o[0] = static_cast<int16_t>(a[0] + ((int64_t(a[2]) - a[0]) * fraction >> 16));
            o[1] = static_cast<int16_t>(a[1] + ((int64_t(a[3]) - a[1]) * fraction >> 16));
        }
        ++written;
        phase_ += step_;
    }
    return written * 2;
}

bool VXSoundSource::DecodeMore() {
    // Drop the frames already consumed.
    uint64_t consumed = std::min<uint64_t>(phase_ >> 32, pcm_.size() / 2);
    pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<ptrdiff_t>(consumed * 2));
    phase_ -= consumed << 32;

    char raw[4096];
    int holes = 0;
    while (decoderOpen_) {
        int link = 0;
        long got = ov_read(decoder_.get(), raw, sizeof raw, &link);
        if (got == OV_HOLE && ++holes <= kMaxHoles)
            continue;
        if (got <= 0)
            break;
        const vorbis_info* info = ov_info(decoder_.get(), -1);
        if (!PlayableInfo(info))
            break; // a chained stream whose next part this mixer cannot play
        step_ = (uint64_t(info->rate) << 32) / outputRate_;
        const size_t oldSize = pcm_.size();
        if (info->channels == 2) {
            size_t frames = size_t(got) / 4;
            pcm_.resize(oldSize + frames * 2);
            std::memcpy(pcm_.data() + oldSize, raw, frames * 4);
        } else {
            // Mono: the same sample on both sides.
            size_t frames = size_t(got) / 2;
            pcm_.resize(oldSize + frames * 2);
            for (size_t i = 0; i < frames; ++i) {
                int16_t s;
                std::memcpy(&s, raw + i * 2, 2);
                pcm_[oldSize + i * 2] = pcm_[oldSize + i * 2 + 1] = s;
            }
        }
        if (pcm_.size() > oldSize)
            return true;
    }
    oggEnded_ = true;
    return false;
}

size_t VXSoundSource::OggRead(void* ptr, size_t size, size_t count, void* source) {
    auto* self = static_cast<VXSoundSource*>(source);
    if (size == 0 || count == 0)
        return 0;
    size_t bytes = std::min<size_t>(size * std::min<size_t>(count, (1u << 30) / size), 1u << 30);
    return self->ReadFile(ptr, static_cast<uint32_t>(bytes)) / size;
}

int VXSoundSource::OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* self = static_cast<VXSoundSource*>(source);
    VXFile& file = self->file_;
    int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
    if (origin < 0)
        return -1;
    if (file.GetMode() == VXFile::kMemory) {
        int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(file.Tell()) : int64_t(self->memorySize_);
        if (offset < -base || offset > int64_t(self->memorySize_) - base)
            return -1;
        file.Seek(static_cast<int32_t>(base + offset), 0);
        return 0;
    }
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        return -1;
    return file.Seek(static_cast<int32_t>(offset), origin) == 0 ? 0 : -1;
}

int VXSoundSource::OggClose(void*) {
    // The file belongs to the source and is closed with it.
    return 0;
}

long VXSoundSource::OggTell(void* source) { return static_cast<long>(static_cast<VXSoundSource*>(source)->file_.Tell()); }
