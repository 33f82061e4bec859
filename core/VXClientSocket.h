// Thin TCP client of the network connection and the updater: resolves a host given as wide
// text, connects, sends, receives (optionally peeking), tells how many bytes wait, and keeps a
// connected flag that a failed send or receive clears. Results follow the socket convention:
// -1 for a failure.
#pragma once

#include "core/VXTypes.h"
#include "platform/Socket.h"

#include <cstdint>

class VXClientSocket {
public:
    // The host text holds at most this many characters (a terminator follows).
    static constexpr uint32_t kHostSize = 128;
    static constexpr uint16_t kHttpPort = 80;

    // The socket library needs no start or stop here; both report success (1).
    static int Startup() { return 1; }
    static int Cleanup() { return 1; }

    // Sets the connected flag, makes a new socket, takes the host as a dotted IPv4 address or
    // resolves it as a name, and connects (blocking). 0 when connected, -1 on failure (the flag
    // stays set; the result is the failure). A host longer than 127 characters, or one with a
    // character outside ASCII, is refused rather than cut or narrowed into another name.
    // timeoutMs bounds the wait for the connection (none by default).
    int Connect(const VXChar* host, uint16_t port, uint32_t timeoutMs = platform::kNoTimeout);
    // The updater's form: always port 80.
    int Connect(const VXChar* host) { return Connect(host, kHttpPort); }

    // One send; the bytes handed to the system, or -1 (which clears the connected flag unless
    // the socket is non-blocking and simply has no room yet). -1 without touching the flag for a
    // null buffer or a length of 0.
    int Send(const void* buffer, uint32_t length);
    // One receive (peek leaves the bytes queued); the bytes read, 0 when the peer closed (the
    // flag stays), or -1, which clears the flag unless the socket is non-blocking and simply has
    // nothing yet. -1 without touching the flag for a null buffer or a length of 0.
    int Receive(void* buffer, uint32_t length, int peek);
    // Bytes waiting to be read, 0 when the query fails.
    uint32_t Available() const;
    // Non-blocking mode is the inverse of the flag; 0 on success, -1 on failure.
    int SetBlocking(int blocking);
    // Closes the socket; 0, or -1 when there was none.
    int Close();
    uint32_t IsConnected() const { return connected_; }

    const char* GetHost() const { return host_; }

private:
    platform::TcpSocket socket_;
    uint32_t connected_ = 0;
    bool nonBlocking_ = false;
    char host_[kHostSize] = {};
};
