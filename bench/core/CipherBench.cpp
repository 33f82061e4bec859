// Block cipher speed against OpenSSL's Blowfish: bulk enciphering and the key schedule, which
// the container runs for its lines.
#include "bench/common/BenchRatio.h"
#include "core/VXBlockCipher.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <vector>

namespace {

// Runs VXBlockCipher and OpenSSL's Blowfish with the same 16-byte key over equal buffers. One pair
// of benchmarks sets the key once and times enciphering, the other times setting the key again and
// again. The ratios at the end divide the OpenSSL time by ours.
const uint8_t kKey[16] = {'w', 'm', 'h', 'g', 'g', 'r', 'y', 'y', 'j', 't', 'i', 'l', 'f', 's', 'x', 'z'};

void BM_CipherEncrypt(benchmark::State& state) {
    VXBlockCipher cipher(VXBlockCipher::ByteOrder::kStandard);
    // Init comes before SetKey, and both stay outside the loop so that only enciphering is timed.
    cipher.Init();
    cipher.SetKey(sizeof kKey, kKey);
    std::vector<uint8_t> data(state.range(0), 0x5A);
    for (auto _ : state) {
        // Works in place, so each pass enciphers the output of the one before; the contents change
        // but the amount of work does not.
        cipher.EncryptBuffer(uint32_t(data.size()), data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSslEncrypt(benchmark::State& state) {
    BF_KEY key;
    BF_set_key(&key, sizeof kKey, kKey);
    std::vector<uint8_t> data(state.range(0), 0x5A);
    for (auto _ : state) {
        // OpenSSL's call handles one block of 8 bytes, so 4096 bytes take 512 calls. The bound
        // would leave a shorter tail untouched.
        for (size_t at = 0; at + 8 <= data.size(); at += 8)
            BF_ecb_encrypt(data.data() + at, data.data() + at, &key, BF_ENCRYPT);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CipherSetKey(benchmark::State& state) {
    VXBlockCipher cipher(VXBlockCipher::ByteOrder::kStandard);
    cipher.Init();
    // Init is not repeated: each pass replaces the key of a cipher that is already set up.
    for (auto _ : state) {
        cipher.SetKey(sizeof kKey, kKey);
        benchmark::ClobberMemory();
    }
}

void BM_OpenSslSetKey(benchmark::State& state) {
    BF_KEY key;
    for (auto _ : state) {
        BF_set_key(&key, sizeof kKey, kKey);
        benchmark::DoNotOptimize(&key);
        benchmark::ClobberMemory();
    }
}

} // namespace

// The argument becomes part of the reported name, so the ratio below must say "/4096"; change both
// together.
BENCHMARK(BM_CipherEncrypt)->Arg(4096);
BENCHMARK(BM_OpenSslEncrypt)->Arg(4096);
BENCHMARK(BM_CipherSetKey);
BENCHMARK(BM_OpenSslSetKey);

VX_BENCH_RATIO("core.cipher.encrypt.vs_openssl", "BM_CipherEncrypt/4096", "BM_OpenSslEncrypt/4096");
VX_BENCH_RATIO("core.cipher.setkey.vs_openssl", "BM_CipherSetKey", "BM_OpenSslSetKey");
