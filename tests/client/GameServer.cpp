/*
 * Runs the Python game server as a child process and reads back what it logged. The two sides meet
 * only through files in a scratch folder: the script goes in before the launch, the server writes
 * its port when it is up, and its log grows one JSON line per event. Start must succeed before
 * Port is of use, and waiting is done by polling those files against a real-time limit.
 */
#include "GameServer.h"

#include "platform/Files.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace vxtest {

// The process id keeps test programs running side by side apart. The result ends in a slash, so
// callers can append a file name directly.
std::string ScratchFolder(const std::string& name) {
    std::string folder = std::string(VX_BINARY_DIR) + "/test-scratch/client/" + name + "-" + std::to_string(::getpid()) + "/";
    std::string cmd = "rm -rf '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
    platform::MakeDirectories(folder);
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that does not exist reads as an empty string, which Start relies on while the port file
// is still to come.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The step runs at least once, even with a limit of 0, and the time is checked only after it
// fails.
bool WaitUntil(const std::function<bool()>& step, int limitMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!step()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool GameServer::Start(const std::string& name, const std::string& scriptJson) {
    // The old server goes first, then its folder is emptied, so a port file from an earlier run
    // cannot be mistaken for the new one.
    Stop();
    folder_ = ScratchFolder(name);
    WriteFile(folder_ + "script.json", scriptJson);
    std::string portFile = folder_ + "port";
    if (!server_.Start("/usr/bin/env", {"python3", std::string(VX_SOURCE_DIR) + "/tests/servers/game_server.py",
                                        "--port-file", portFile, "--script", folder_ + "script.json", "--log",
                                        folder_ + "log"}))
        return false;
    // A minute, as every harness waits: on a loaded machine Python alone may take tens of
    // seconds to start.
    bool up = WaitUntil([&] { return !ReadFile(portFile).empty(); }, 60000);
    if (up)
        port_ = static_cast<uint16_t>(std::atoi(ReadFile(portFile).c_str()));
    return up && port_ > 0;
}

void GameServer::Stop() { server_.Stop(); }

namespace {
// The value of "key": in one flat JSON line (numbers, booleans and plain strings only).
std::string Field(const std::string& json, const std::string& key) {
    // The match needs the space after the colon: in {"id": 7, "ok": true} the key id gives 7, and
    // a key that is absent gives an empty string.
    std::string tag = "\"" + key + "\": ";
    size_t at = json.find(tag);
    if (at == std::string::npos)
        return {};
    at += tag.size();
    if (json[at] == '"') {
        size_t end = json.find('"', at + 1);
        return json.substr(at + 1, end - at - 1);
    }
    size_t end = json.find_first_of(",}", at);
    return json.substr(at, end - at);
}

int64_t Number(const std::string& json, const std::string& key) {
    std::string v = Field(json, key);
    // A missing or null value becomes -1, the same as the defaults in ServerEvent.
    return v.empty() || v == "null" ? -1 : std::strtoll(v.c_str(), nullptr, 10);
}
} // namespace

std::vector<ServerEvent> GameServer::Events() const {
    std::vector<ServerEvent> events;
    std::istringstream in(ReadFile(folder_ + "log"));
    for (std::string line; std::getline(in, line);) {
        ServerEvent e;
        e.json = line;
        e.event = Field(line, "event");
        e.conn = static_cast<int>(Number(line, "conn"));
        e.id = Number(line, "id");
        e.length = Number(line, "length");
        e.channel = Number(line, "channel");
        e.bodySum = Number(line, "body_sum");
        e.ok = Field(line, "ok") == "true";
        e.match = Field(line, "match") == "true";
        e.body = Field(line, "body");
        events.push_back(e);
    }
    return events;
}

// Each try reads the whole log again, so an event logged before the call also counts.
bool GameServer::WaitFor(const std::function<bool(const ServerEvent&)>& pred, int limitMs) const {
    return WaitUntil(
        [&] {
            for (const ServerEvent& e : Events())
                if (pred(e))
                    return true;
            return false;
        },
        limitMs);
}

} // namespace vxtest
