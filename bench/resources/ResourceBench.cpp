// Loading a 100-frame animation while 30000 other objects are registered, against reading the
// same bytes.
#include "bench/common/BenchRatio.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceObjectManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Both benchmarks share one prepared world: a registry crowded with 30000 unrelated headers, and
// the saved bytes of a 100-frame animation. The load benchmark opens those bytes as a file in
// memory and builds an animation from them on each pass, while the read benchmark opens the same
// bytes and only copies them out. Their ratio shows what building the objects costs beyond
// reading.
struct World {
    VXResourceObjectManager registry;
    // Members are destroyed in reverse order: the 30000 others go first, then the scope, and the
    // registry last.
    std::unique_ptr<VXResourceRegistryScope> scope;
    VXLocalResourceObjectManager others;
    std::vector<uint8_t> file;

    World() {
        registry.Init();
        registry.SeedIds(7);
        scope = std::make_unique<VXResourceRegistryScope>(&registry);
        // 30000 objects spread over two files, as a busy client holds.
        uint32_t fileIds[2] = {registry.NewFileId(), registry.NewFileId()};
        for (int i = 0; i < 30000; ++i)
            others.NewRecord<VXScaHeader>(fileIds[i % 2]);

        // Local to the constructor, so once it returns only the saved bytes in file remain of this
        // animation.
        VXResourceAnimation animation;
        animation.CreateNew();
        VXScaHeader* header = animation.GetHeader(0);
        std::vector<uint8_t> picture(2048);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint8_t(i * 31);
        for (int f = 0; f < 100; ++f) {
            VXScaFrame* frame = animation.NewRecord<VXScaFrame>(animation.GetFileId());
            frame->SetImage(picture.data(), uint32_t(picture.size()));
            frame->SetDuration(40);
            header->AddChild(frame);
        }
        header->SetFrameCount(100);
        VXBufferFile out;
        VXFindResource<VXResourceObject>(animation.GetRootId())->SaveSubtree(&out, animation.GetRootId());
        file = out.Data();
    }
};

// Built on the first call; both benchmarks call this before their timed loop, so building the
// world is not measured.
World& TheWorld() {
    static World world;
    return world;
}

void BM_AnimLoad(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        VXFile file;
        file.OpenMemory(world.file.data(), uint32_t(world.file.size()), 0);
        VXResourceAnimation animation;
        animation.Load(&file);
        if (animation.GetChannelFrameCount(0) != 100 || !animation.GetFrame(99, 0))
            state.SkipWithError("animation did not load");
        benchmark::DoNotOptimize(animation.GetFrame(99, 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world.file.size()));
}

void BM_ReadBytes(benchmark::State& state) {
    World& world = TheWorld();
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        VXFile file;
        file.OpenMemory(world.file.data(), uint32_t(world.file.size()), 0);
        // The vector keeps its capacity between passes, so later ones allocate nothing here but
        // still zero the bytes before Read fills them.
        copy.assign(world.file.size(), 0);
        file.Read(copy.data(), uint32_t(copy.size()));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(world.file.size()));
}

} // namespace

BENCHMARK(BM_AnimLoad);
BENCHMARK(BM_ReadBytes);
VX_BENCH_RATIO("resources.anim_load.vs_read", "BM_AnimLoad", "BM_ReadBytes");
