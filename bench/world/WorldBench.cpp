// World data paths against what they stand on: property reads and writes through
// GetFieldOffset against the same words by index, and received records found in the object
// manager and parsed against copying each body into one buffer.
#include "bench/common/BenchRatio.h"
#include "client/net/VXGameRecords.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "world/VXRecordPerformer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kActors = 200;
constexpr uint32_t kAccesses = 4096;
constexpr uint32_t kRecords = 10000;

// One access in both forms: `property` for the lookup by identifier and `word` for the same place
// as an index into `Words()`.
struct Access {
    uint32_t actor;
    uint32_t property;
    uint32_t word;
};

// Draws from 1000 to 17040 and keeps only the properties that a probe actor accepts, until there
// are 4096. The seed is fixed, so both property benchmarks get the same list although each makes
// its own.
std::vector<Access> Accesses() {
    VXActor probe;
    std::mt19937 random(7);
    std::vector<Access> out;
    while (out.size() < kAccesses) {
        uint32_t property = 1000 + random() % 16041;
        uint32_t* at = nullptr;
        if (probe.GetFieldOffset(property, &at, nullptr) != VX_OK)
            continue;
        // The distance from the probe's first word is its index, and it holds for the other actors
        // because they are of the same class.
        out.push_back({uint32_t(random() % kActors), property, uint32_t(at - probe.Words())});
    }
    return out;
}

void BM_PropertyById(benchmark::State& state) {
    std::vector<VXActor> actors(kActors);
    auto accesses = Accesses();
    for (auto _ : state) {
        for (const Access& a : accesses) {
            uint32_t* at = nullptr;
            // The result needs no check here: `Accesses` kept only properties that a VXActor has.
            actors[a.actor].GetFieldOffset(a.property, &at, nullptr);
            *at += 1;
        }
        benchmark::ClobberMemory();
    }
}

void BM_PropertyByIndex(benchmark::State& state) {
    std::vector<VXActor> actors(kActors);
    auto accesses = Accesses();
    for (auto _ : state) {
        for (const Access& a : accesses)
            actors[a.actor].Words()[a.word] += 1;
        benchmark::ClobberMemory();
    }
}

// Fills a manager with 200 performers and prepares 10,000 frames addressed to them. `frames` and
// `targets` grow together, so the same index in each gives a record and the performer it is for.
struct RecordFixture {
    VXSimulationObjectManager objects;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint32_t> targets;

    RecordFixture() {
        objects.Init();
        for (uint32_t id = 1; id <= kActors; ++id) {
            // Every fourth identifier is a VXNPC, 50 of the 200. The choice of `column` below
            // repeats this test and must change with it, or a record would be built for the wrong
            // kind of object.
            VXRecordPerformer* p = id % 4 ? static_cast<VXRecordPerformer*>(new VXActor) : new VXNPC;
            p->SetId(id);
            objects.Add(p);
        }
        size_t count = 0;
        const VXGameRecordRow* rows = VXGameRecordRows(&count);
        std::mt19937 random(11);
        while (frames.size() < kRecords) {
            const VXGameRecordRow& row = rows[random() % count];
            uint32_t id = 1 + random() % kActors;
            int column = id % 4 ? VX_REC_PLAYER : VX_REC_NPC;
            // No body words in this column means there is no such record for this kind of
            // performer, so another pair is drawn.
            if (!row.bodyWords[column])
                continue;
            std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + 4 * row.bodyWords[column]);
            VXNetWriteHeader(frame.data(), uint32_t(frame.size()), VX_NET_CHANNEL_GAME, row.id);
            // The body is filled with random bytes first and the words that must make sense are
            // written over them, so this order matters. The identifier is the first word, typed
            // records carry the column in the second, and full and head records repeat the
            // identifier in the third.
            for (size_t i = VX_NET_HEADER_SIZE; i < frame.size(); ++i)
                frame[i] = uint8_t(random());
            uint8_t* body = frame.data() + VX_NET_HEADER_SIZE;
            VXStoreLE32(body, id);
            if (row.typed)
                VXStoreLE32(body + 4, uint32_t(column));
            if (row.id == VX_REC_FULL || row.id == VX_REC_HEAD)
                VXStoreLE32(body + 8, id);
            frames.push_back(std::move(frame));
            targets.push_back(id);
        }
    }
};

// Each record is looked up by its target and then parsed, both inside the timing. The fixture is
// local, so every call of this function starts with fresh performers and the same frames.
void BM_RecordsParsed(benchmark::State& state) {
    RecordFixture f;
    for (auto _ : state) {
        for (size_t i = 0; i < f.frames.size(); ++i) {
            VXSimulationObject* object = nullptr;
            f.objects.Find(f.targets[i], &object);
            benchmark::DoNotOptimize(VXParseObjectRecord(object, f.frames[i].data(), f.frames[i].size(), 0));
        }
    }
}

void BM_RecordsMemcpy(benchmark::State& state) {
    RecordFixture f;
    // Must hold the longest body: 8192 bytes are room for 2048 words.
    std::vector<uint8_t> into(8192);
    for (auto _ : state) {
        for (const auto& frame : f.frames)
            std::memcpy(into.data(), frame.data() + VX_NET_HEADER_SIZE, frame.size() - VX_NET_HEADER_SIZE);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_PropertyById);
BENCHMARK(BM_PropertyByIndex);
BENCHMARK(BM_RecordsParsed);
BENCHMARK(BM_RecordsMemcpy);
VX_BENCH_RATIO("world.property.vs_array", "BM_PropertyById", "BM_PropertyByIndex");
VX_BENCH_RATIO("world.records.vs_memcpy", "BM_RecordsParsed", "BM_RecordsMemcpy");
