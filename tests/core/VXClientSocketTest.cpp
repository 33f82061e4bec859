#include "core/VXClientSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system; the test plays the server.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, 4) != 0)
            ADD_FAILURE() << "listener";
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    uint16_t Port() const { return port_; }
    int Accept() { return ::accept(fd_, nullptr, nullptr); }
    void Stop() {
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Closes the peer with a reset instead of an orderly close.
void Reset(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

} // namespace

TEST(VXClientSocket, ConnectSendPeekReceive) {
    EXPECT_EQ(VXClientSocket::Startup(), 1);
    Listener listener;
    VXClientSocket socket;
    ASSERT_EQ(socket.Connect(u"127.0.0.1", listener.Port()), 0);
    EXPECT_EQ(socket.IsConnected(), 1u);
    EXPECT_STREQ(socket.GetHost(), "127.0.0.1");
    int server = listener.Accept();
    ASSERT_GE(server, 0);

    EXPECT_EQ(socket.Available(), 0u);
    EXPECT_EQ(socket.Send("hello", 5), 5);
    char got[16] = {};
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(::recv(server, got, sizeof got, 0), 5);
    EXPECT_EQ(std::string(got, 5), "hello");

    ASSERT_EQ(::send(server, "world!", 6, 0), 6);
    char buffer[16] = {};
    EXPECT_EQ(socket.Receive(buffer, 3, 1), 3); // peek waits for the data and leaves it queued
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(socket.Available(), 6u);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "world!");
    EXPECT_EQ(socket.Available(), 0u);

    // Bad arguments are refused without touching the flag.
    EXPECT_EQ(socket.Send(nullptr, 4), -1);
    EXPECT_EQ(socket.Send("x", 0), -1);
    EXPECT_EQ(socket.Receive(buffer, 0, 0), -1);
    EXPECT_EQ(socket.Receive(nullptr, 4, 0), -1);
    EXPECT_EQ(socket.IsConnected(), 1u);

    // An orderly close by the peer reads as 0 and leaves the flag.
    ::close(server);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(socket.IsConnected(), 1u);
    EXPECT_EQ(socket.Close(), 0);
    EXPECT_EQ(socket.Close(), -1);
    EXPECT_EQ(VXClientSocket::Cleanup(), 1);
}

TEST(VXClientSocket, NamesResolveAndEachConnectMakesANewSocket) {
    Listener listener;
    VXClientSocket socket;
    ASSERT_EQ(socket.Connect(u"localhost", listener.Port()), 0);
    int first = listener.Accept();
    ASSERT_GE(first, 0);
    ASSERT_EQ(socket.Connect(u"127.0.0.1", listener.Port()), 0);
    int second = listener.Accept();
    ASSERT_GE(second, 0);
    // The first connection was closed by the second Connect.
    char c;
    EXPECT_EQ(::recv(first, &c, 1, 0), 0);
    EXPECT_EQ(socket.Send("k", 1), 1);
    EXPECT_EQ(::recv(second, &c, 1, 0), 1);
    ::close(first);
    ::close(second);
}

TEST(VXClientSocket, ResetPeerClearsTheFlag) {
    Listener listener;
    VXClientSocket socket;
    ASSERT_EQ(socket.Connect(u"127.0.0.1", listener.Port()), 0);
    int server = listener.Accept();
    ASSERT_GE(server, 0);
    Reset(server);
    // The reset arrives on loopback at once; the send that meets it fails and never raises
    // SIGPIPE. A later send fails as well.
    int result = 0;
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = socket.Send("data", 4);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(socket.IsConnected(), 0u);
}

TEST(VXClientSocket, ReceiveOnAResetConnectionClearsTheFlag) {
    Listener listener;
    VXClientSocket socket;
    ASSERT_EQ(socket.Connect(u"127.0.0.1", listener.Port()), 0);
    int server = listener.Accept();
    ::send(server, "x", 1, 0);
    Reset(server); // unread data on the peer's side is dropped with a reset
    char buffer[8];
    int r = socket.Receive(buffer, sizeof buffer, 0);
    if (r == 1) // the byte may still be delivered before the reset is seen
        r = socket.Receive(buffer, sizeof buffer, 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(socket.IsConnected(), 0u);
}

TEST(VXClientSocket, NonBlockingReceiveWithNothingQueuedStaysConnected) {
    Listener listener;
    VXClientSocket socket;
    ASSERT_EQ(socket.Connect(u"127.0.0.1", listener.Port()), 0);
    int server = listener.Accept();
    EXPECT_EQ(socket.SetBlocking(0), 0);
    char buffer[8];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(socket.IsConnected(), 1u);
    EXPECT_EQ(socket.SetBlocking(1), 0);
    ::close(server);
}

TEST(VXClientSocket, RefusedConnectionsAndHosts) {
    uint16_t port;
    {
        Listener gone;
        port = gone.Port();
    } // nothing listens there any more
    std::u16string tooLong = Wide(std::string(128, 'a'));
    struct Case {
        const char* what;
        std::u16string host;
    } cases[] = {
        {"nobody listening", u"127.0.0.1"},
        {"empty", u""},
        {"longer than the field", tooLong},
        // A wide character whose low byte is "1" must not become the address 127.0.0.1.
        {"not ASCII", u"127.0.0.\u0131"},
        {"not ASCII, low byte 0", u"127.0.0.1\u0100evil"},
    };
    for (const auto& c : cases) {
        VXClientSocket socket;
        EXPECT_EQ(socket.Connect(c.host.c_str(), port), -1) << c.what;
        EXPECT_EQ(socket.IsConnected(), 1u) << c.what; // a failed Connect leaves the flag set
        EXPECT_EQ(socket.Available(), 0u) << c.what;
        char b[4];
        EXPECT_EQ(socket.Send("x", 1), -1) << c.what;
        EXPECT_EQ(socket.IsConnected(), 0u) << c.what;
        EXPECT_EQ(socket.Receive(b, 4, 0), -1) << c.what;
        EXPECT_EQ(socket.SetBlocking(1), -1) << c.what;
    }
    VXClientSocket socket;
    EXPECT_EQ(socket.Connect(nullptr, port), -1);
    EXPECT_EQ(socket.Close(), -1);
}
