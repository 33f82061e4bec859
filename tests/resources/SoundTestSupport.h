// Shared helpers of the sound tests: a scratch folder, raw PCM files, and the command-line
// tools (sox, oggenc, oggdec) that make fixtures and decode them independently.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace soundtest {

inline std::string MakeTempFolder() {
    std::string pattern = testing::TempDir() + "vxsoundXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

inline void RemoveFolder(const std::string& folder) {
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

inline std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

inline void WriteRaw(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    for (int16_t s : samples) {
        char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((uint16_t(s) >> 8) & 0xFF)};
        out.write(bytes, 2);
    }
}

inline std::vector<int16_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    char bytes[2];
    while (in.read(bytes, 2))
        samples.push_back(static_cast<int16_t>(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8)));
    return samples;
}

inline bool HaveTool(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Interleaved stereo: a sine of `hz` on the left and of `hz` * 1.5 on the right.
inline std::vector<int16_t> StereoTone(uint32_t frames, double hz, double amplitude, uint32_t rate = 44100) {
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        samples[i * 2] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * t)));
        samples[i * 2 + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * 1.5 * t)));
    }
    return samples;
}

// Signal-to-noise ratio in dB of `got` against `reference` over their common length.
inline double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& got) {
    size_t n = std::min(reference.size(), got.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(reference[i]) - double(got[i]);
        signal += double(reference[i]) * reference[i];
        noise += d * d;
    }
    if (noise == 0)
        return 200;
    return 10 * std::log10(signal / noise);
}

} // namespace soundtest
