// Test helper: the fake door/world server of tests/servers/game_server.py run as a child process
// on 127.0.0.1, with a JSON script of what to answer and a log of every frame it received.
#pragma once

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxtest {

// A scratch folder under the build tree, unique to this process and name, emptied first.
std::string ScratchFolder(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// One logged event of the server: the raw JSON line and a few fields picked out of it.
struct ServerEvent {
    std::string json;
    std::string event; // "accepted", "frame", "garbage", "bad_header", "expect", "closed", ...
    int conn = -1;
    int64_t id = -1;
    int64_t length = -1;
    int64_t channel = -1;
    int64_t bodySum = -1;
    bool ok = false;    // a frame with both sums good
    bool match = false; // an "expect" that got its message id
    std::string body;   // hex
};

class GameServer {
public:
    GameServer() = default;
    ~GameServer() { Stop(); }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Starts the server with a script ({"connections": [[steps...], ...]}); false when it did
    // not come up within a generous real-time limit.
    bool Start(const std::string& name, const std::string& scriptJson);
    void Stop();
    uint16_t Port() const { return port_; }
    std::vector<ServerEvent> Events() const;
    // Waits (real time, bounded) until the log holds an event that pred accepts.
    bool WaitFor(const std::function<bool(const ServerEvent&)>& pred, int limitMs = 10000) const;

private:
    std::string folder_;
    ChildProcess server_;
    uint16_t port_ = 0;
};

// Repeats step until it returns true or a real-time limit passes; for I/O that arrives on its own.
bool WaitUntil(const std::function<bool()>& step, int limitMs = 10000);

} // namespace vxtest
