// Feeds arbitrary bytes as a patch server's reply to the updater's HTTP client: one loopback
// listener serves each input whole and closes. The first byte picks the request.
#include "updater/VXHttpDownloader.h"

#include "platform/Socket.h"
#include "platform/Utf.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// The listening socket and its port are made on the first call and kept for the life of the
// process. Each input starts a thread that answers one connection while the calling thread runs a
// single client request against it, and that thread is joined before the next input can use the
// listener. The client's results are not compared with anything.
int g_listener = -1;
uint16_t g_port = 0;

void Listen() {
    g_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(g_listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(g_listener, 4);
    ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&sa), &len);
    // The port was left 0, so bind took a free one and getsockname read back which.
    g_port = ntohs(sa.sin_port);
}

// Reads the request head, sends the reply and closes.
void Serve(const uint8_t* data, size_t size) {
    int fd = ::accept(g_listener, nullptr, nullptr);
    if (fd < 0)
        return;
    platform::TcpSocket s = platform::TcpSocket::Adopt(fd);
    std::string head;
    char c;
    // The request is read to its blank line before the reply, because closing a socket with unread
    // bytes can reset the connection and lose what was sent. A failed read or 4096 bytes also ends
    // the wait.
    while (head.size() < 4096 && head.find("\r\n\r\n") == std::string::npos && s.Receive(&c, 1) == 1)
        head.push_back(c);
    if (size)
        s.SendAll(data, size, 2000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_listener < 0)
        Listen();
    if (size == 0)
        return 0;
    // A first byte of 7 gives 1, the size query.
    const uint8_t mode = data[0] % 3;
    std::thread server(Serve, data + 1, size - 1);
    VXHttpDownloader d;
    std::u16string url = platform::FromUtf8("http://127.0.0.1:" + std::to_string(g_port) + "/p.vxp.txt");
    static std::vector<uint8_t> buffer(VXHttpDownloader::kRangeBufferSize);
    int32_t n = 0;
    if (mode == 0) {
        d.DownloadRange(url.c_str(), buffer.data(), uint32_t(buffer.size()), &n, 1048576, 5000000);
    } else if (mode == 1) {
        d.QueryRemoteSize(url.c_str(), &n);
    } else {
        char path[] = "/tmp/vxfuzz-http-XXXXXX";
        int fd = ::mkstemp(path);
        if (fd >= 0) {
            ::close(fd);
            std::u16string local = platform::FromUtf8(path);
            d.DownloadFile(url.c_str(), local.c_str());
            ::unlink(path);
        }
    }
    // Closed before the join, so a server thread still sending or receiving sees its peer go.
    d.Close();
    server.join();
    return 0;
}
