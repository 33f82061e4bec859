// TCP client sockets over POSIX: name resolution, connect with a time-out, send without
// SIGPIPE, receive (optionally peeking), bytes waiting, non-blocking mode and polling.
// Failures are return values; nothing throws and nothing raises a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Wait without limit.
inline constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;

// Socket results below zero.
enum SocketStatus : int {
    kSocketOk = 0,
    kSocketError = -1,       // the system call failed (errno tells which)
    kSocketResolve = -2,     // the host name could not be resolved
    kSocketTimeout = -3,     // the wait ended without the event
    kSocketWouldBlock = -4,  // non-blocking receive or send with nothing to move
    kSocketNotOpen = -5,     // no socket handle
    kSocketBadArgument = -6, // null buffer, zero count, empty host
};

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001).
// Dotted text is taken as it is; anything else is looked up as a host name. The host text must
// not hold a NUL. Returns kSocketOk or kSocketResolve.
int ResolveIPv4(std::string_view host, uint32_t* address);

// One TCP connection; closes its handle when destroyed. Movable, not copyable.
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Takes ownership of an open descriptor (a listener's accepted connection in tests).
    static TcpSocket Adopt(int fd);

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // Closes any previous handle, then resolves host and connects. The socket is left in
    // blocking mode. Returns kSocketOk, kSocketResolve, kSocketTimeout or kSocketError.
    int Connect(std::string_view host, uint16_t port, uint32_t timeoutMs = kNoTimeout);
    int ConnectIPv4(uint32_t address, uint16_t port, uint32_t timeoutMs = kNoTimeout);

    // Bytes sent (possibly fewer than n), or a status below zero.
    long Send(const void* data, size_t n);
    // Sends all n bytes, waiting for room as needed; kSocketOk or a status below zero.
    int SendAll(const void* data, size_t n, uint32_t timeoutMs = kNoTimeout);
    // Bytes received, 0 when the peer closed, or a status below zero. With peek the bytes stay
    // queued. In non-blocking mode (or with dontWait) an empty queue gives kSocketWouldBlock.
    long Receive(void* buffer, size_t n, bool peek = false, bool dontWait = false);
    // Bytes waiting to be read (FIONREAD); a status below zero on failure.
    long Available() const;

    bool SetNonBlocking(bool on);
    // 1 when ready, 0 on time-out (kSocketTimeout is not used here), or a status below zero.
    // A hang-up or error on the socket counts as readable, so the next receive reports it.
    int PollReadable(uint32_t timeoutMs) const;
    int PollWritable(uint32_t timeoutMs) const;

    // Closes the handle unless it is already closed.
    void Close();

    // errno of the last failed call on this object, 0 when none.
    int LastError() const { return lastError_; }

private:
    int Poll(short events, uint32_t timeoutMs) const;

    int fd_ = -1;
    mutable int lastError_ = 0;
};

} // namespace platform
