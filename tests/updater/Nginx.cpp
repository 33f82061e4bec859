/*
 * Runs a private nginx as a child process for tests. Start writes a configuration into the
 * object's temporary folder, launches nginx on a free loopback port and returns once a connection
 * is accepted; Url then builds addresses for that port. AccessLines reads the log back, and is
 * complete only after Stop.
 */
#include "Nginx.h"

#include "platform/Socket.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vxtest {
namespace {

// Binding to port 0 lets the system choose. The port is free again on return, so another process
// may take it before nginx does, which is why Start tries more than once. Returns 0 on failure.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
}

// Returns a string literal, so the pointer stays valid, or null if none of the places has an
// executable nginx.
const char* NginxProgram() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(p, X_OK) == 0)
            return p;
    return nullptr;
}

} // namespace

bool Nginx::Start(const std::string& root, const std::string& rateLimit) {
    Stop();
    const char* program = NginxProgram();
    if (!program) {
        error_ = "nginx is not installed (scripts/setup-deps installs it)";
        return false;
    }
    const std::string w = work_.Path();
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        std::string conf;
        // nginx stays in the foreground as one process, so the child held in server_ is the one
        // that serves and receives the signal from Stop.
        conf += "worker_processes 1;\ndaemon off;\nmaster_process off;\n";
        conf += "pid " + w + "nginx.pid;\nerror_log " + w + "error.log;\n";
        if (::getuid() == 0)
            conf += "user root;\n";
        conf += "events { worker_connections 256; }\n";
        conf += "http {\n  default_type application/octet-stream;\n";
        conf += "  log_format ranges '$uri $http_range $status $body_bytes_sent';\n";
        conf += "  access_log " + w + "access.log ranges;\n";
        // The built-in locations for these folders may not be writable for the test's user.
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("  ") + t + "_temp_path " + w + t + ";\n";
        conf += "  sendfile on;\n  keepalive_timeout 30;\n";
        conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n";
        conf += "    root " + root + ";\n    location / {";
        if (!rateLimit.empty())
            conf += " limit_rate " + rateLimit + "; limit_rate_after 0;";
        conf += " }\n  }\n}\n";
        WriteFile(w + "nginx.conf", conf);
        // Starts the log empty, so lines of an earlier run of this object are not counted.
        WriteFile(w + "access.log", "");
        // The -e option covers messages written before the configuration is read.
        if (!server_.Start(program, {"-e", w + "error.log", "-p", w, "-c", w + "nginx.conf"})) {
            error_ = "nginx could not be started";
            return false;
        }
        // Up when a connection is accepted; gone when the process ended (port taken meanwhile).
        for (int i = 0; i < 1000; ++i) {
            platform::TcpSocket probe;
            if (probe.Connect("127.0.0.1", uint16_t(port_), 1000) == platform::kSocketOk)
                return true;
            // An early exit most likely means a taken port: go on to the next attempt with a new
            // one.
            if (!server_.Running())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
    }
    error_ = "nginx did not come up: " + ReadFile(w + "error.log");
    return false;
}

// SIGQUIT lets nginx finish open requests and log them before it exits.
void Nginx::Stop() { server_.Stop(SIGQUIT); }

std::string Nginx::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> Nginx::AccessLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(work_.Path() + "access.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace vxtest
