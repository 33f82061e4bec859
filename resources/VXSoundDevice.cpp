#include "resources/VXSoundDevice.h"

#include "core/VXRandom.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A Q14 product of two volumes, kept within 16 bits rather than wrapped.
inline uint16_t Gain(uint32_t volume, uint32_t master) {
    return static_cast<uint16_t>(std::min<uint64_t>((uint64_t(volume) * master) >> 14, 0xFFFF));
}

} // namespace

VXSoundDevice::VXSoundDevice(uint32_t sampleRate, uint32_t bytesPerBuffer, uint32_t bufferCount)
    : bytesPerBuffer_(bytesPerBuffer), bufferCount_(bufferCount), sampleRate_(sampleRate) {}

VXSoundDevice::~VXSoundDevice() { Close(); }

void VXSoundDevice::SetSink(std::unique_ptr<platform::AudioSink> sink) {
    if (!opened_)
        sink_ = std::move(sink);
}

VXResult VXSoundDevice::Open() {
    if (opened_)
        return VX_OK;
    if (bytesPerBuffer_ == 0 || bytesPerBuffer_ % 4 != 0 || bufferCount_ == 0 || sampleRate_ == 0)
        return VX_E_BAD_ARG;
    try {
        sources_.reserve(16);
        scratch_.assign(bytesPerBuffer_ / 2, 0);
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    if (!mix_.Reset(bytesPerBuffer_ / 2))
        return VX_E_OUT_OF_MEMORY;
    {
        std::lock_guard<std::mutex> guard(lock_);
        freeCount_ = bufferCount_;
    }
    nextIndex_ = 0;
    if (!sink_)
        sink_ = platform::CreateSdlAudioSink();
    platform::AudioFormat format{sampleRate_, bytesPerBuffer_, bufferCount_};
    if (!sink_->Open(format, [this] { BufferDone(); }))
        return VX_E_SOUND_NOT_OPEN;
    opened_ = 1;
    return VX_OK;
}

void VXSoundDevice::Close() {
    if (sink_)
        sink_->Close(); // no done call comes after this returns
    sources_.clear();
    if (!opened_)
        return;
    opened_ = 0;
    mix_ = VXMixBuffer();
    scratch_ = {};
}

void VXSoundDevice::Cleanup() { std::vector<Entry>().swap(sources_); }

VXResult VXSoundDevice::SetEffectVolume(uint32_t q14) {
    effectVolume_ = q14;
    return VX_OK;
}

void VXSoundDevice::SetMusicVolume(uint32_t q14) { musicVolume_ = q14; }

size_t VXSoundDevice::IndexOf(uint32_t handle) const {
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i].handle == handle)
            return i;
    return sources_.size();
}

VXSoundSource* VXSoundDevice::FindSource(uint32_t handle) const {
    size_t i = IndexOf(handle);
    return i < sources_.size() ? sources_[i].source.get() : nullptr;
}

VXResult VXSoundDevice::Play(uint32_t* handle, const VXChar* path, uint32_t music, uint32_t delayMs,
                             uint16_t volume, uint32_t loop) {
    playProblem_.clear();
    if (!handle)
        return VX_E_BAD_ARG;
    VXRandom random; // seeded from the tick count
    std::unique_ptr<VXSoundSource> source(new (std::nothrow) VXSoundSource);
    if (!source)
        return VX_E_OUT_OF_MEMORY;
    uint32_t id;
    do {
        id = random.Next();
    } while (IndexOf(id) < sources_.size());

    source->fileName = path;
    // A delay beyond the range of the frame count waits as long as it can.
    int64_t frames = int64_t(sampleRate_ / 1000) * delayMs;
    source->startDelay = static_cast<int32_t>(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max()));
    source->baseVolume = source->leftVolume = source->rightVolume = volume;
    source->music = music;
    VXResult result = source->Open(loop, sampleRate_);
    playProblem_ = source->OpenProblem();
    if (result != VX_OK)
        return result; // the source is destroyed here
    try {
        sources_.push_back({id, std::move(source)});
    } catch (const std::bad_alloc&) {
        return VX_E_OUT_OF_MEMORY;
    }
    *handle = id;
    return VX_OK;
}

void VXSoundDevice::Stop(uint32_t handle) {
    size_t i = IndexOf(handle);
    if (i < sources_.size())
        sources_.erase(sources_.begin() + static_cast<ptrdiff_t>(i));
}

void VXSoundDevice::SetSourcePosition(uint32_t handle, int32_t dx, int32_t dy) {
    if (VXSoundSource* source = FindSource(handle))
        source->SetPan(dx, dy);
}

uint32_t VXSoundDevice::GetFreeCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return freeCount_;
}

void VXSoundDevice::BufferDone() {
    std::lock_guard<std::mutex> guard(lock_);
    if (freeCount_ < bufferCount_)
        ++freeCount_;
}

VXResult VXSoundDevice::MixNext() {
    if (!opened_)
        return VX_E_SOUND_NOT_OPEN;
    {
        // The buffer is taken before it is queued, so a sink that gives it back at once
        // cannot have its return swallowed by a count that is still full.
        std::lock_guard<std::mutex> guard(lock_);
        if (freeCount_ == 0)
            return VX_E_NO_SOUND_BUFFER;
        --freeCount_;
    }

    const uint32_t n = bytesPerBuffer_ / 2;
    int16_t* scratch = scratch_.data();
    mix_.Reset(n); // the same size as at Open: nothing is allocated
    for (size_t i = 0; i < sources_.size();) {
        VXSoundSource& source = *sources_[i].source;
        // Only the samples read are mixed, so the scratch needs no clearing first; a raw
        // file's samples are mixed straight from its read-ahead.
        const int16_t* samples = scratch;
        int32_t got = source.ReadBuffer(scratch, n, &samples);
        if (got == VXSoundSource::kWaiting) {
            ++i;
            continue;
        }
        if (got <= 0) {
            // Ended: the entry after it moves into its place.
            sources_.erase(sources_.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        const uint32_t master = source.music ? musicVolume_ : effectVolume_;
        const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(got), n) & ~1u; // whole frames
        mix_.Add(samples, count, Gain(source.leftVolume, master), Gain(source.rightVolume, master));
        ++i;
    }
    mix_.Out(scratch);
    if (!sink_->Queue(scratch)) {
        std::lock_guard<std::mutex> guard(lock_);
        if (freeCount_ < bufferCount_)
            ++freeCount_;
        return VX_E_SOUND_NOT_OPEN;
    }
    nextIndex_ = (nextIndex_ + 1) % bufferCount_;
    return VX_OK;
}
