/*
 * Drives TcpSocket and ResolveIPv4 over real loopback connections within one process. Listener
 * opens a port, and Pair connects a client to it and adopts the accepted end as the server, so one
 * thread can play both sides. This works because the kernel finishes the handshake from the listen
 * backlog before accept is called, and the few bytes sent fit in the socket buffers.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

using platform::TcpSocket;

namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, 4) != 0)
            ADD_FAILURE() << "listener: " << strerror(errno);
        // The address was bound with port 0, so the real port is known only once getsockname has
        // filled it in.
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        // Forgetting the number lets the destructor run after an explicit Close without closing a
        // descriptor that has since been reused.
        fd_ = -1;
    }
    uint16_t Port() const { return port_; }
    // Blocks until a connection is queued, so connect the client first.
    TcpSocket Accept() { return TcpSocket::Adopt(::accept(fd_, nullptr, nullptr)); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The listener is declared first so that its port exists when the constructor body connects.
struct Pair {
    Listener listener;
    TcpSocket client, server;
    Pair() {
        EXPECT_EQ(client.Connect("127.0.0.1", listener.Port(), 2000), platform::kSocketOk);
        server = listener.Accept();
        EXPECT_TRUE(server.IsOpen());
    }
};

} // namespace

TEST(Socket, ResolvesDottedAndNamedHostsAndRejectsBadText) {
    uint32_t a = 0;
    EXPECT_EQ(platform::ResolveIPv4("127.0.0.1", &a), platform::kSocketOk);
    EXPECT_EQ(a, 0x7F000001u);
    EXPECT_EQ(platform::ResolveIPv4("10.1.2.3", &a), platform::kSocketOk);
    EXPECT_EQ(a, 0x0A010203u);
    a = 0;
    EXPECT_EQ(platform::ResolveIPv4("localhost", &a), platform::kSocketOk);
    // Only the top octet is checked, since localhost may map to another 127.x address.
    EXPECT_EQ(a >> 24, 127u);
    EXPECT_EQ(platform::ResolveIPv4("", &a), platform::kSocketResolve);
    // The explicit length of 11 keeps the NUL and the x in view; read as a C string, this would be
    // a valid address.
    EXPECT_EQ(platform::ResolveIPv4(std::string_view("127.0.0.1\0x", 11), &a), platform::kSocketResolve);
}

TEST(Socket, SendsReceivesPeeksAndCountsWaitingBytes) {
    Pair p;
    EXPECT_EQ(p.server.PollReadable(0), 0); // nothing sent yet
    ASSERT_EQ(p.client.SendAll("hello world", 11), platform::kSocketOk);
    ASSERT_EQ(p.server.PollReadable(2000), 1);

    char buf[32] = {};
    EXPECT_EQ(p.server.Receive(buf, 5, /*peek=*/true), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(p.server.Available(), 11); // peeking left the bytes queued
    EXPECT_EQ(p.server.Receive(buf, sizeof buf), 11);
    EXPECT_EQ(std::string(buf, 11), "hello world");
    EXPECT_EQ(p.server.Available(), 0);
    EXPECT_EQ(p.client.PollWritable(0), 1);
}

TEST(Socket, NonBlockingReceiveReportsWouldBlockThenPeerClose) {
    Pair p;
    char buf[8];
    ASSERT_TRUE(p.server.SetNonBlocking(true));
    EXPECT_EQ(p.server.Receive(buf, sizeof buf), platform::kSocketWouldBlock);
    ASSERT_TRUE(p.server.SetNonBlocking(false));
    // The socket is blocking again and nothing was sent, so without dontWait this call would hang.
    EXPECT_EQ(p.server.Receive(buf, sizeof buf, false, /*dontWait=*/true), platform::kSocketWouldBlock);

    p.client.Close();
    EXPECT_EQ(p.server.PollReadable(2000), 1); // a hang-up wakes the reader
    EXPECT_EQ(p.server.Receive(buf, sizeof buf), 0);
}

TEST(Socket, SendToAClosedPeerFailsWithoutASignal) {
    Pair p;
    p.server.Close();
    // The first send may still be accepted; a later one meets the reset. SIGPIPE would end the test.
    long r = 0;
    // Up to 50 sends, 1 ms apart, give the reset time to arrive.
    for (int i = 0; i < 50 && r >= 0; ++i) {
        r = p.client.Send("x", 1);
        if (r >= 0)
            usleep(1000);
    }
    EXPECT_EQ(r, platform::kSocketError);
    EXPECT_TRUE(p.client.LastError() == EPIPE || p.client.LastError() == ECONNRESET);
}

TEST(Socket, ConnectToAClosedPortFailsAndLeavesNoHandle) {
    uint16_t port;
    {
        // The inner scope closes the listener, leaving a port number that nobody listens on.
        Listener l;
        port = l.Port();
    }
    TcpSocket s;
    EXPECT_EQ(s.Connect("127.0.0.1", port, 2000), platform::kSocketError);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.LastError(), ECONNREFUSED);
}

TEST(Socket, ArgumentsAndClosedHandlesAreRejected) {
    TcpSocket s;
    char buf[4];
    EXPECT_EQ(s.Send("x", 1), platform::kSocketNotOpen);
    EXPECT_EQ(s.Receive(buf, 4), platform::kSocketNotOpen);
    EXPECT_EQ(s.Available(), platform::kSocketNotOpen);
    EXPECT_EQ(s.PollReadable(0), platform::kSocketNotOpen);
    EXPECT_EQ(s.Connect("", 80, 10), platform::kSocketResolve);

    Pair p;
    EXPECT_EQ(p.client.Send(nullptr, 1), platform::kSocketBadArgument);
    // A zero-length receive is an error, because a result of 0 already means that the peer closed.
    EXPECT_EQ(p.client.Receive(buf, 0), platform::kSocketBadArgument);
}

TEST(Socket, MovingHandsOverTheHandleAndCloseIsIdempotent) {
    Pair p;
    int fd = p.client.Handle();
    TcpSocket moved(std::move(p.client));
    EXPECT_FALSE(p.client.IsOpen());
    EXPECT_EQ(moved.Handle(), fd);
    moved.Close();
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    char buf[4];
    EXPECT_EQ(p.server.Receive(buf, 4), 0); // the moved handle was the one closed
}

TEST(Socket, ReconnectingClosesThePreviousHandle) {
    Listener l;
    TcpSocket s;
    ASSERT_EQ(s.Connect("127.0.0.1", l.Port(), 2000), platform::kSocketOk);
    TcpSocket first = l.Accept();
    ASSERT_EQ(s.Connect("localhost", l.Port(), 2000), platform::kSocketOk);
    char buf[4];
    // Had the old handle stayed open, this blocking receive would wait forever.
    EXPECT_EQ(first.Receive(buf, 4), 0); // the old connection was closed, not leaked
}
