// nginx on 127.0.0.1 for end-to-end tests: a configuration of its own in a temporary folder,
// serving a folder, with an access log of "<uri> <range> <status> <bytes>" lines.
#pragma once

#include "PatchServer.h"

#include <string>
#include <vector>

namespace vxtest {

class Nginx {
public:
    Nginx() = default;
    ~Nginx() { Stop(); }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // False (with the reason in Error()) when nginx is missing or did not come up. A rate such as
    // "256k" sends every reply at most that many bytes a second (a slow patch server).
    bool Start(const std::string& root, const std::string& rateLimit = "");
    void Stop();
    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> AccessLines() const;
    const std::string& Error() const { return error_; }

private:
    TempFolder work_;
    ChildProcess server_;
    int port_ = 0;
    std::string error_;
};

} // namespace vxtest
