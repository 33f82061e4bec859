/*
 * Opens, uses and closes IPv4 TCP connections through POSIX calls. Connect resolves the host and
 * hands the address to ConnectIPv4, which makes the socket non-blocking just long enough to bound
 * the wait. Send and Receive each make one transfer, while SendAll repeats Send and waits in
 * PollWritable when the kernel has no room. Waits go through PollFd, which measures on the
 * monotonic clock. The object owns fd_, where -1 means not open, and lastError_ keeps an old errno
 * until another failure replaces it.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

// Real time, never a test's fake clock: these waits are the kernel's.
uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// poll() on one descriptor, restarted after signals with the time that is left.
int PollFd(int fd, short events, uint32_t timeoutMs, int* error) {
    const uint64_t start = MonotonicMs();
    for (;;) {
        int wait = -1;
        if (timeoutMs != kNoTimeout) {
            uint64_t spent = MonotonicMs() - start;
            // Spent time is taken off at each restart: with 500 ms asked and 180 gone before a
            // signal, the next wait is 320. At 0 left, poll still checks once without waiting.
            uint64_t left = spent >= timeoutMs ? 0 : timeoutMs - spent;
            // poll takes an int and reads a negative one as no limit, so large counts are capped
            // before the conversion.
            wait = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, wait);
        // revents is not examined, so a hang-up or error also answers 1 and the caller's next
        // socket call has to find out which.
        if (r > 0)
            return 1;
        if (r == 0)
            return 0;
        if (errno != EINTR) {
            *error = errno;
            return kSocketError;
        }
    }
}

} // namespace

int ResolveIPv4(std::string_view host, uint32_t* address) {
    // c_str() ends at the first NUL, so a host holding one would be looked up by its front part
    // only.
    if (host.empty() || host.find('\0') != std::string_view::npos || !address)
        return kSocketResolve;
    std::string text(host);
    in_addr dotted{};
    if (inet_pton(AF_INET, text.c_str(), &dotted) == 1) {
        *address = ntohl(dotted.s_addr);
        return kSocketOk;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0 || !list)
        return kSocketResolve;
    // Remains the answer when no entry is usable IPv4; *address then keeps its old value.
    int result = kSocketResolve;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            result = kSocketOk;
            // Leaves the loop rather than the function, because the list must still be freed.
            break;
        }
    }
    freeaddrinfo(list);
    return result;
}

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_), lastError_(other.lastError_) {
    // Only one object may own the descriptor, or the second destructor would close it again.
    other.fd_ = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    // Moving an object onto itself would otherwise close the very handle it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        lastError_ = other.lastError_;
        other.fd_ = -1;
    }
    return *this;
}

TcpSocket TcpSocket::Adopt(int fd) {
    TcpSocket s;
    // The descriptor is taken as it is, its blocking mode included.
    s.fd_ = fd;
    return s;
}

int TcpSocket::Connect(std::string_view host, uint16_t port, uint32_t timeoutMs) {
    Close();
    uint32_t address = 0;
    // timeoutMs is not applied to the lookup, only to the connection that follows. A failed lookup
    // leaves lastError_ unchanged.
    if (ResolveIPv4(host, &address) != kSocketOk)
        return kSocketResolve;
    return ConnectIPv4(address, port, timeoutMs);
}

int TcpSocket::ConnectIPv4(uint32_t address, uint16_t port, uint32_t timeoutMs) {
    Close();
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started through exec.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        lastError_ = errno;
        return kSocketError;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);

    // Connect without blocking so the wait can be bounded, then return to blocking mode.
    if (!SetNonBlocking(true)) {
        Close();
        return kSocketError;
    }
    int r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno != EINPROGRESS) {
        // Saved before Close, since close() may change errno.
        lastError_ = errno;
        Close();
        return kSocketError;
    }
    if (r != 0) {
        // A non-blocking connect reports its end, good or bad, by making the socket writable.
        int ready = PollFd(fd_, POLLOUT, timeoutMs, &lastError_);
        if (ready == 0) {
            lastError_ = ETIMEDOUT;
            Close();
            return kSocketTimeout;
        }
        // Being writable does not prove success: a refused connection wakes the poll too, and
        // SO_ERROR then holds ECONNREFUSED.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (ready < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            // When poll itself failed, soError is still 0 and the errno PollFd stored must stay.
            if (soError)
                lastError_ = soError;
            Close();
            return kSocketError;
        }
    }
    if (!SetNonBlocking(false)) {
        Close();
        return kSocketError;
    }
    // Small writes go out at once instead of being held back to be merged. The result is ignored
    // because the connection works without the option.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return kSocketOk;
}

long TcpSocket::Send(const void* data, size_t n) {
    if (fd_ < 0)
        return kSocketNotOpen;
    if (!data || n == 0)
        return kSocketBadArgument;
    for (;;) {
        ssize_t r = ::send(fd_, data, n, MSG_NOSIGNAL);
        if (r >= 0)
            return static_cast<long>(r);
        if (errno == EINTR)
            continue;
        lastError_ = errno;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kSocketWouldBlock : kSocketError;
    }
}

int TcpSocket::SendAll(const void* data, size_t n, uint32_t timeoutMs) {
    if (fd_ < 0)
        return kSocketNotOpen;
    if (!data || n == 0)
        return kSocketBadArgument;
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        long r = Send(p, n);
        if (r == kSocketWouldBlock) {
            // The time-out starts afresh at each wait, so it limits one stall, not the whole
            // transfer. On failure the caller is not told how many bytes had already gone.
            int ready = PollWritable(timeoutMs);
            if (ready == 0)
                return kSocketTimeout;
            if (ready < 0)
                return ready;
            continue;
        }
        // A count of 0 becomes an error, as going round again without progress could loop forever.
        if (r <= 0)
            return r < 0 ? static_cast<int>(r) : kSocketError;
        // A partial send moves on by what was taken: 600 of 1000 bytes leaves 400 to send from
        // offset 600.
        p += r;
        n -= static_cast<size_t>(r);
    }
    return kSocketOk;
}

long TcpSocket::Receive(void* buffer, size_t n, bool peek, bool dontWait) {
    if (fd_ < 0)
        return kSocketNotOpen;
    // Refusing a zero count keeps a result of 0 unambiguous: it means the peer closed.
    if (!buffer || n == 0)
        return kSocketBadArgument;
    int flags = (peek ? MSG_PEEK : 0) | (dontWait ? MSG_DONTWAIT : 0);
    for (;;) {
        ssize_t r = ::recv(fd_, buffer, n, flags);
        if (r >= 0)
            return static_cast<long>(r);
        if (errno == EINTR)
            continue;
        lastError_ = errno;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kSocketWouldBlock : kSocketError;
    }
}

long TcpSocket::Available() const {
    if (fd_ < 0)
        return kSocketNotOpen;
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) {
        lastError_ = errno;
        return kSocketError;
    }
    return count;
}

bool TcpSocket::SetNonBlocking(bool on) {
    if (fd_ < 0)
        return false;
    int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0) {
        lastError_ = errno;
        return false;
    }
    // Only O_NONBLOCK changes; the other status flags are carried over.
    int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd_, F_SETFL, wanted) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

int TcpSocket::Poll(short events, uint32_t timeoutMs) const {
    if (fd_ < 0)
        return kSocketNotOpen;
    return PollFd(fd_, events, timeoutMs, &lastError_);
}

int TcpSocket::PollReadable(uint32_t timeoutMs) const { return Poll(POLLIN, timeoutMs); }

int TcpSocket::PollWritable(uint32_t timeoutMs) const { return Poll(POLLOUT, timeoutMs); }

void TcpSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a repeated Close do nothing; the old number may by then belong to another open
        // descriptor.
        fd_ = -1;
    }
}

} // namespace platform
