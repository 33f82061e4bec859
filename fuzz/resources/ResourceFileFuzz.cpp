// Resource files from untrusted bytes: loaded as an animation, as a generic record file and
// as a packed map mass; the lookups and a save of what was loaded must stay within bounds.
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceMultiAnimation.h"
#include "resources/VXResourceObjectManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Feeds the same bytes to four loaders in turn, all sharing one registry that is built on first
// use and kept for the whole process. Each helper loads, queries and in some cases saves within
// its own scope, so its objects are destroyed before the next helper starts. The entry point then
// requires the registry to be empty, which is also what lets one input follow another without
// leftovers.
VXResourceObjectManager* Registry() {
    static VXResourceObjectManager* registry = [] {
        auto* r = new VXResourceObjectManager;
        r->Init();
        r->SeedIds(1);
        return r;
    }();
    return registry;
}

void Animation(const uint8_t* data, uint32_t size) {
    VXFile file;
    file.OpenMemory(data, size, 0);
    VXResourceAnimation animation;
    animation.Load(&file);
    // Runs one past the last channel on purpose, so the lookups also meet an index that is out of
    // range.
    for (uint32_t c = 0; c <= animation.GetChannelCount(); ++c) {
        uint32_t a = 0, b = 0;
        animation.GetChannelExtent(&a, &b, c);
        uint32_t frames = animation.GetChannelFrameCount(c);
        // The frame count comes from the file, so the cap of 64 bounds the time spent on one
        // channel.
        for (uint32_t f = 0; f < frames && f < 64; ++f) {
            if (VXScaFrame* frame = animation.GetFrame(f, c)) {
                // Reading the last byte makes a size larger than the real buffer show up; volatile
                // keeps the read from being optimised away.
                volatile uint8_t sink = frame->GetImageSize() ? frame->GetImageData()[frame->GetImageSize() - 1] : 0;
                (void)sink;
            }
            animation.FindFrame(f, c);
        }
        animation.CountChannelFrames(c);
    }
    for (uint32_t c = 0; c <= animation.GetSoundChannelCount(); ++c) {
        uint32_t units = animation.GetSoundUnitCount(c);
        for (uint32_t u = 0; u <= units && u < 64; ++u) {
            uint32_t id = 0, delay = 0;
            animation.GetSoundUnit(u, &id, &delay, c);
        }
    }
    animation.CountAniChannels();
    animation.CountSoundChannels();
    if (VXResourceObject* root = VXFindResource<VXResourceObject>(animation.GetRootId())) {
        VXBufferFile out;
        root->SaveSubtree(&out, root->GetId());
    }
}

void Records(const uint8_t* data, uint32_t size) {
    VXResourceMultiAnimation multi;
    VXFile file;
    file.OpenMemory(data, size, 0);
    multi.LoadFromFile(&file);
    for (uint32_t i = 0; i < 8; ++i)
        multi.GetFrameInfo(i);
    for (VXResourceObject* object : multi.Objects()) {
        uint32_t count = 0;
        object->CountChildren(&count);
        // The count itself is one past the last child, so this asks for a child that should not
        // exist.
        object->GetChildId(int32_t(count));
        VXBufferFile out;
        object->SaveToStream(&out);
    }
}

// The using declaration makes ReadAll callable from here.
struct RecordReader : VXLocalResourceObjectManager {
    using VXLocalResourceObjectManager::ReadAll;
};

// The same bytes as records in memory and through a stream: the two readers must agree.
void InMemory(const uint8_t* data, uint32_t size) {
    VXResourceObjectManager* registry = Registry();
    uint32_t memoryId = registry->NewFileId(), streamId = registry->NewFileId();
    uint32_t fromMemory = 0, fromStream = 0;
    VXResult memoryResult = VX_OK, streamResult = VX_OK;
    {
        // Both readers must be gone before their file ids are removed below, hence the inner
        // block; the counts and results are copied out first.
        RecordReader memory, stream;
        memoryResult = memory.ReadAll(data, size, memoryId);
        fromMemory = memory.GetIdCount();
        VXFile file;
        file.OpenMemory(data, size, 0);
        streamResult = stream.ReadAll(&file, streamId);
        fromStream = stream.GetIdCount();
    }
    registry->RemoveFileId(memoryId);
    registry->RemoveFileId(streamId);
    if (fromMemory != fromStream || memoryResult != streamResult)
        std::abort();
    if (memoryResult != VX_OK && fromMemory != 0)
        std::abort(); // a refused file keeps nothing
}

void PackedMass(const uint8_t* data, uint32_t size) {
    VXByteReader in(data, size);
    // The remainder keeps the claimed unpacked size below 1 MiB, at most 1048575 bytes.
    uint32_t unpacked = in.U32() % (1u << 20);
    // Inputs shorter than four bytes stop here, before size - 4 below could wrap around.
    if (in.Failed())
        return;
    VXResourceMapMass mass;
    // The packed data starts after the four size bytes.
    mass.LoadFromBuffer(data, size, 4, size - 4, unpacked);
    mass.GetCell(31, 31);
    for (uint32_t i = 0; i <= mass.GetCoveringCount() && i < 64; ++i) {
        uint32_t a, b, c;
        mass.GetCovering(i, &a, &b, &c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // Must be in place before the loaders run and last until the check at the end.
    VXResourceRegistryScope scope(Registry());
    uint32_t n = static_cast<uint32_t>(size);
    Animation(data, n);
    Records(data, n);
    InMemory(data, n);
    PackedMass(data, n);
    if (Registry()->GetObjectCount() != 0 || Registry()->GetFileIdCount() != 0)
        std::abort(); // something of a file outlived its manager
    return 0;
}
