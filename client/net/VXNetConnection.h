// The client's one TCP connection to the door or world server: connect, send frames with their
// checksums, poll the socket into the receive buffer, cut and check whole frames, tell whether
// the link is alive, and close with a farewell frame. Every failure is reported as 6.
#pragma once

#include "client/net/VXBuffer.h"
#include "client/net/VXNetFrame.h"
#include "core/VXResult.h"
#include "core/VXTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class VXClientSocket;

// Where to connect: a wide address (dotted IPv4 or host name, terminated) and a port.
struct VXNetEndpoint {
    static constexpr size_t kAddressSize = 256;
    VXChar address[kAddressSize] = {};
    uint16_t port = 0;
};

// Reply time-outs of the two servers and of play inside a zone.
inline constexpr uint32_t VX_NET_TIMEOUT_INITIAL = 100000;
inline constexpr uint32_t VX_NET_TIMEOUT_DOOR = 5000;
inline constexpr uint32_t VX_NET_TIMEOUT_WORLD = 10000;
inline constexpr uint32_t VX_NET_TIMEOUT_IN_ZONE = 60000;
inline constexpr uint32_t VX_NET_SEND_TIMEOUT = 1000;
// The pause after the farewell frame, so the server reads it before the socket goes.
inline constexpr uint32_t VX_NET_FAREWELL_PAUSE = 200;

// Cuts one checked frame from the front of a receive buffer into out (room for size bytes, at
// least 16384): resynchronises on the magic, drops a bad header's 24 bytes or a frame whose body
// sum differs, keeps a frame that is still arriving. 0 or 6; *dropped tells whether bytes went.
VXResult VXNetCutFrame(VXBuffer& buffer, uint8_t* out, size_t size, bool* dropped);

class VXNetConnection {
public:
    VXNetConnection();
    ~VXNetConnection();
    VXNetConnection(const VXNetConnection&) = delete;
    VXNetConnection& operator=(const VXNetConnection&) = delete;

    VXResult Start();
    // Replaces any socket and connects, waiting no longer than the reply time-out. On failure
    // the connection is left closed. A new connection starts with an empty receive buffer.
    VXResult Connect(const VXNetEndpoint& endpoint);
    VXResult SetTimeout(uint32_t ms) {
        timeoutMs_ = ms;
        return VX_OK;
    }
    uint32_t GetTimeout() const { return timeoutMs_; }
    // Fills both checksums of the frame in place and sends its `length` bytes. `size` is the
    // room of the frame buffer; the length must lie within 28..16384 and within size. A send that
    // fails or is cut short by its time-out returns 6 and marks the link lost, since half a frame
    // spoils the stream.
    VXResult Send(uint8_t* frame, size_t size, uint32_t timeoutMs);
    // Moves what the socket holds into the receive buffer. A peer that closed is a lost link.
    VXResult Poll();
    // Takes one checked frame into out (room for size bytes, at least 16384); 0 or 6.
    VXResult ReceiveFrame(uint8_t* out, size_t size);
    // True when the last ReceiveFrame failed after dropping bytes (garbage, a bad header or a
    // bad body), so another call may yet find a frame in what is held.
    bool DroppedOnLastReceive() const { return dropped_; }
    uint32_t IsAlive() const;
    VXResult Close(bool silent);
    VXResult Shutdown();

    bool IsOpen() const { return socket_ != nullptr; }
    uint32_t GetOpenCount() const { return openCount_; }
    // Counts the links made: a frame meant for one link never goes out on the next.
    uint32_t GetLinkSerial() const { return linkSerial_; }
    VXBuffer& GetReceiveBuffer() { return receive_; }
    uint32_t GetLastSendTick() const { return lastSendTick_; }
    uint32_t GetLastReceiveTick() const { return lastReceiveTick_; }

private:
    void DropSocket();
    void MarkLost() { lost_ = true; }

    std::unique_ptr<VXClientSocket> socket_;
    uint32_t openCount_ = 0;
    uint32_t linkSerial_ = 0;
    VXBuffer receive_;
    uint32_t lastSendTick_ = 0;
    uint32_t lastReceiveTick_ = 0;
    // Tick 0 is a real tick on a fresh clock, so "sent" and "received" are kept apart from it.
    bool sentSinceConnect_ = false;
    bool receivedSinceConnect_ = false;
    bool lost_ = false;
    bool dropped_ = false;
    uint32_t timeoutMs_ = VX_NET_TIMEOUT_INITIAL;
};
