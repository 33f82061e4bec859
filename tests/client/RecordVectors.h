// Game records as the fake world server codes them (tests/servers/game_records.py, written from
// the wire table): for every record and both columns, the frame and the info words it carries.
#pragma once

#include "tests/client/GameServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vxtest {

struct RecordVector {
    uint32_t id = 0;
    int column = 0;
    uint32_t object = 0;
    bool sent = false;
    std::vector<uint8_t> frame;
    std::vector<std::pair<uint32_t, uint32_t>> info;
};

inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Read once a process from game_server.py --record-vectors; every frame names object 0x1234567.
inline const std::vector<RecordVector>& PythonRecordVectors() {
    static const std::vector<RecordVector> vectors = [] {
        std::string folder = ScratchFolder("game_record_vectors");
        std::string path = folder + "/vectors.txt";
        std::string command =
            std::string("python3 ") + VX_SOURCE_DIR + "/tests/servers/game_server.py --record-vectors " + path;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::vector<RecordVector> out;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            RecordVector v;
            int sent = 0;
            std::string hex, pair;
            fields >> v.id >> v.column >> v.object >> sent >> hex;
            v.sent = sent != 0;
            v.frame = FromHex(hex);
            while (fields >> pair) {
                size_t colon = pair.find(':');
                v.info.emplace_back(uint32_t(std::stoul(pair.substr(0, colon))),
                                    uint32_t(std::stoul(pair.substr(colon + 1))));
            }
            out.push_back(std::move(v));
        }
        return out;
    }();
    return vectors;
}

} // namespace vxtest
