#include "core/VXClientSocket.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {
// Results are ints, so one call moves at most INT32_MAX bytes.
uint32_t Capped(uint32_t length) { return std::min<uint32_t>(length, INT32_MAX); }
} // namespace

int VXClientSocket::Connect(const VXChar* host, uint16_t port, uint32_t timeoutMs) {
    connected_ = 1;
    socket_.Close();
    nonBlocking_ = false;
    host_[0] = 0;
    if (!host)
        return -1;
    // Narrowing keeps the low byte of each character; that is only the same host for ASCII.
    uint32_t n = 0;
    for (; host[n]; ++n) {
        if (n + 1 >= kHostSize || host[n] > 0x7F) {
            host_[0] = 0;
            return -1;
        }
        host_[n] = static_cast<char>(host[n]);
    }
    host_[n] = 0;
    return socket_.Connect(std::string_view(host_, n), port, timeoutMs) == platform::kSocketOk ? 0 : -1;
}

int VXClientSocket::Send(const void* buffer, uint32_t length) {
    if (!buffer || length == 0)
        return -1;
    long sent = socket_.Send(buffer, Capped(length));
    if (sent < 0) {
        // A non-blocking socket whose send queue is full is still connected.
        if (!(sent == platform::kSocketWouldBlock && nonBlocking_))
            connected_ = 0;
        return -1;
    }
    return static_cast<int>(sent);
}

int VXClientSocket::Receive(void* buffer, uint32_t length, int peek) {
    if (!buffer || length == 0)
        return -1;
    long got = socket_.Receive(buffer, Capped(length), peek != 0);
    if (got < 0) {
        // A non-blocking socket with nothing queued is still connected.
        if (!(got == platform::kSocketWouldBlock && nonBlocking_))
            connected_ = 0;
        return -1;
    }
    return static_cast<int>(got);
}

uint32_t VXClientSocket::Available() const {
    long n = socket_.Available();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int VXClientSocket::SetBlocking(int blocking) {
    if (!socket_.SetNonBlocking(blocking == 0))
        return -1;
    nonBlocking_ = blocking == 0;
    return 0;
}

int VXClientSocket::Close() {
    if (!socket_.IsOpen())
        return -1;
    socket_.Close();
    return 0;
}
