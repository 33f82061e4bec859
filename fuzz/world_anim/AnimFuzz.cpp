// Performer animation files from untrusted bytes: the first byte picks the kind and the block
// (high bit: an ".s16" block 0-127; else an ".s15" direction 0-7), the rest is the file. What
// loads is played on a channel for a few steps and its composite parts are read.
#include "core/VXFile.h"
#include "resources/VXResourceObjectManager.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationAnimationResourceManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24))
        return 0;
    uint8_t selector = data[0];
    // A registry an input: every load draws file identifiers, which a long run would use up.
    VXResourceObjectManager registry;
    registry.Init();
    VXResourceRegistryScope scope(&registry);
    VXFile file;
    file.OpenMemory(data + 1, uint32_t(size - 1), 0);
    if (selector & 0x80) {
        std::shared_ptr<const VXSimulationComposite> record;
        if (VXSimulationAnimationResourceManager::LoadCompositeBlock(&file, selector & 0x7F, &record) == VX_OK) {
            volatile uint32_t sink = record->frameChannel;
            for (const VXCompositePart& part : record->parts)
                sink = sink + part.slot + part.base;
            (void)sink;
        }
        return 0;
    }
    std::shared_ptr<VXLoadedAnimation> animation;
    if (VXSimulationAnimationResourceManager::LoadAnimationBlock(&file, selector & 7, &animation) != VX_OK)
        return 0;
    VXSimulationAnimation channel;
    channel.Init();
    channel.Bind(1, animation);
    int32_t x = 0, y = 0;
    channel.GetExtent(&x, &y);
    const uint32_t steps[] = {0, 1, 17, 250, 0xFFFFFFFFu, 3};
    for (uint32_t elapsed : steps) {
        const uint32_t* events = nullptr;
        uint32_t count = 0, index = 0;
        channel.Advance(elapsed, nullptr, nullptr, &x, &y, &events, &count, &index);
        for (uint32_t i = 0; i < count; ++i) {
            volatile uint32_t sink = events[i];
            (void)sink;
        }
        int32_t w = 0, h = 0;
        channel.PeekFrame(elapsed / 2, &index, &w, &h, &x, &y);
    }
    return 0;
}
