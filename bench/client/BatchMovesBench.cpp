// The dispatcher's compressed batch in game: OnMessage of one batch of 100 position records
// (0x40013), one for each of 100 performers in a zone, against zlib's uncompress of the
// same data alone.
#include "bench/common/BenchRatio.h"
#include "client/VXSimulationClientManager.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "platform/Clock.h"
#include "resources/VXResourceObjectManager.h"
#include "tools/vxmap/VXMapBuilder.h"
#include "world/VXRecordPerformer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures what the client adds to plain inflation when a batch moves performers that are really
// there. InGame does the set-up in its constructor: it builds a map, enters the zone, makes the
// performers appear, packs one record for each and delivers the batch once to prove that it moves
// them. TheGame keeps that one object for both benchmarks. The records hold absolute places, so
// each timed pass sets the performers to where the first delivery already put them.
constexpr uint32_t kActorId = 0x1000, kFirstPerformer = 0x2000, kPerformers = 100;
constexpr uint32_t kBatchId = 5;     // a compressed batch of inner messages
constexpr uint32_t kPositionId = 0x40013;

// abort runs no destructors, so a failed set-up leaves its scratch folder behind; the next run
// clears it before use.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "batch moves bench: %s\n", what);
    std::abort();
}

// The buffer has room for the largest body and stays that long; the length in the header tells
// where the message ends. A body over VX_NET_MAX_FRAME bytes would be copied past the buffer. The
// seal goes on last, once header and body are in place.
std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + VX_NET_MAX_FRAME);
    const uint32_t length = uint32_t(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(frame.data(), length, 2, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(frame.data(), length);
    return frame;
}

struct InGame {
    std::string folder;
    // Members are built in this order and destroyed in reverse: the clock and the registry are in
    // force before the constructor body makes the client, and they outlast it.
    platform::FakeClock clock{100000};
    platform::ScopedClock useClock{clock};
    VXResourceObjectManager registry;
    VXResourceRegistryScope useRegistry{&registry};
    std::unique_ptr<VXSimulationClientManager> client;
    std::vector<uint8_t> batch;          // the whole frame
    std::vector<uint8_t> inflated;       // what it inflates to

    InGame() {
        folder = (std::filesystem::temp_directory_path() / "vx_bench_batch_moves").string() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        client = std::make_unique<VXSimulationClientManager>();
        client->GetConfig().SetBasePath(std::u16string(folder.begin(), folder.end()));
        // A zone whose map does not open is not entered: the default map, read into a registry
        // of the bench's own (the client is not started).
        std::string error;
        VXMapDescription map;
        // If Init fails, the || stops before the parser can write to error, which is then empty
        // and gives "no registry".
        if (registry.Init() != VX_OK || !VXParseMapDescription(VXDefaultMapDescription(), &map, &error) ||
            !VXBuildMap(map, folder, &error))
            Fail(error.empty() ? "no registry" : error.c_str());
        Deliver(0x4100c, EnterBody());
        if (!client->IsInGame()) Fail("not in game");
        std::mt19937 random(30);
        for (uint32_t i = 0; i < kPerformers; ++i)
            Deliver(0x40000, AppearBody(kFirstPerformer + i, 64 + int32_t(random() % 896), 96 + int32_t(random() % 640)));
        for (uint32_t i = 0; i < kPerformers; ++i) {
            VXSimulationObject* object = nullptr;
            if (client->GetObjectManager().Find(kFirstPerformer + i, &object) != VX_OK) Fail("a performer is missing");
        }

        // Each performer a step on from where it stands, as a server's move batch says.
        VXByteWriter inner;
        // Each record takes 8 + 16 = 24 bytes, so 100 of them inflate to 2400. The targets are new
        // draws from the range of the first places, x 64 to 959 and y 96 to 735.
        for (uint32_t i = 0; i < kPerformers; ++i) {
            inner.U32(16);
            inner.U32(kPositionId);
            inner.U32(kFirstPerformer + i);
            inner.U32(64 + uint32_t(random() % 896));
            inner.U32(96 + uint32_t(random() % 640));
            inner.U32(uint32_t(random() % 8));
        }
        inflated = inner.Bytes();
        uLongf size = compressBound(uLong(inflated.size()));
        std::vector<uint8_t> packed(size);
        if (compress2(packed.data(), &size, inflated.data(), uLong(inflated.size()), 6) != Z_OK) Fail("compress");
        packed.resize(size);
        batch.assign(VX_NET_HEADER_SIZE, 0);
        batch.insert(batch.end(), packed.begin(), packed.end());
        // Written after the packed bytes are in, because the length in the header counts them too.
        VXNetWriteHeader(batch.data(), uint32_t(batch.size()), 2, kBatchId);

        // The batch must move them: every performer ends where its record says.
        const uint32_t before = client->GetCounters().messages;
        client->OnMessage(batch.data(), batch.size());
        if (client->GetCounters().messages < before + kPerformers) Fail("the batch was not walked");
        VXByteReader r(inflated.data(), inflated.size());
        for (uint32_t i = 0; i < kPerformers; ++i) {
            // Past the inner length and id. Each performer has just one record, so that record
            // alone decides where it must stand.
            r.Skip(8);
            const uint32_t id = r.U32();
            const int32_t x = int32_t(r.U32()), y = int32_t(r.U32());
            r.Skip(4);
            VXSimulationObject* object = nullptr;
            int32_t px = 0, py = 0;
            if (client->GetObjectManager().Find(id, &object) != VX_OK) Fail("a performer is missing");
            object->GetMapPosition(&px, &py);
            if (px != x || py != y) Fail("a performer did not move");
        }
    }
    ~InGame() {
        // The client goes before its folder is removed; left to the member destructors, it would
        // go after.
        client.reset();
        std::filesystem::remove_all(folder);
    }

    void Deliver(uint32_t id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> frame = Frame(id, body);
        client->OnMessage(frame.data(), frame.size());
    }
    static std::vector<uint8_t> EnterBody() {
        VXByteWriter w;
        w.U32(0);
        w.U32(900);
        w.U32(1);
        for (uint32_t i = 0; i < VXActor::kRecordWords; ++i)
            w.U32(i == 0 ? kActorId : i == 56 || i == 57 ? 1 : i == 64 ? 512 : i == 65 ? 384 : 0);
        return w.Bytes();
    }
    // The body is 104 words, 416 bytes: the id, a 1 and a record of 102 words, in which word 0
    // repeats the id and words 64 and 65 are x and y.
    static std::vector<uint8_t> AppearBody(uint32_t id, int32_t x, int32_t y) {
        VXByteWriter w;
        w.U32(id);
        w.U32(1);
        for (uint32_t i = 0; i < 102; ++i)
            w.U32(i == 0 ? id : i == 56 || i == 57 ? 1 : i == 64 ? uint32_t(x) : i == 65 ? uint32_t(y) : 0);
        return w.Bytes();
    }
};

// Built by whichever benchmark asks first; both ask before their timed loops.
InGame& TheGame() {
    static InGame game;
    return game;
}

void BM_OnMessageBatchMoves(benchmark::State& state) {
    InGame& g = TheGame();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.client->OnMessage(g.batch.data(), g.batch.size()));
}

void BM_ZlibUncompressMoves(benchmark::State& state) {
    InGame& g = TheGame();
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, g.batch.data() + VX_NET_HEADER_SIZE,
                                            uLong(g.batch.size() - VX_NET_HEADER_SIZE)));
    }
}

} // namespace

BENCHMARK(BM_OnMessageBatchMoves);
BENCHMARK(BM_ZlibUncompressMoves);

VX_BENCH_RATIO("net.batch_moves.vs_zlib", "BM_OnMessageBatchMoves", "BM_ZlibUncompressMoves");
