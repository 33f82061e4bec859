// Damaged Ogg Vorbis and raw sound files through a sound source. The first byte chooses the
// loop flag and the output rate (so the resampler is driven too); the rest is the file.
#include "resources/VXSoundSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    static const uint32_t kRates[4] = {44100, 22050, 48000, 8000};
    const uint32_t loop = data[0] & 1;
    const uint32_t rate = kRates[(data[0] >> 1) & 3];
    VXSoundSource source;
    source.startDelay = (data[0] & 0x08) ? -700 : 0; // a skip at the first read
    if (source.OpenMemory(data + 1, static_cast<uint32_t>(size - 1), loop, rate) != VX_OK)
        return 0;
    source.SetPan(static_cast<int8_t>(data[0]), 7);
    std::vector<int16_t> buffer(2048);
    for (int i = 0; i < 48; ++i) {
        if (source.ReadBuffer(buffer.data(), static_cast<uint32_t>(buffer.size())) <= 0)
            break;
    }
    return 0;
}
