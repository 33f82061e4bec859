/*
 * Owns one client socket and the bytes received from it. Poll moves what the socket has waiting
 * into the buffer, and ReceiveFrame cuts at most one whole frame per call from there, so a caller
 * polls and then cuts repeatedly. Send seals a complete frame and pushes it out. A closed link or
 * an incomplete send sets a lost mark that IsAlive reports, and DropSocket clears it along with
 * the timing state; Connect starts a new link with an empty buffer.
 */
#include "client/net/VXNetConnection.h"

#include "core/VXByteReader.h"
#include "core/VXClientSocket.h"
#include "platform/Clock.h"

#include <cstring>
#include <new>


VXNetConnection::VXNetConnection() = default;
VXNetConnection::~VXNetConnection() { DropSocket(); }

VXResult VXNetConnection::Start() {
    openCount_ = 0;
    VXClientSocket::Startup();
    return VX_OK;
}

void VXNetConnection::DropSocket() {
    if (socket_) {
        socket_->Close();
        socket_.reset();
        if (openCount_)
            --openCount_;
    }
    lastSendTick_ = lastReceiveTick_ = 0;
    sentSinceConnect_ = receivedSinceConnect_ = false;
    lost_ = false;
}

VXResult VXNetConnection::Connect(const VXNetEndpoint& endpoint) {
    DropSocket();
    receive_.Clear();
    std::unique_ptr<VXClientSocket> socket(new (std::nothrow) VXClientSocket());
    if (!socket)
        return VX_E_NETWORK;
    // The address field may arrive without its terminator; never read past it.
    VXChar address[VXNetEndpoint::kAddressSize];
    std::memcpy(address, endpoint.address, sizeof address);
    address[VXNetEndpoint::kAddressSize - 1] = 0;
    if (socket->Connect(address, endpoint.port, timeoutMs_) != 0)
        return VX_E_NETWORK;
    // Polling must never block the frame; sends wait through the clock instead.
    if (socket->SetBlocking(0) != 0)
        return VX_E_NETWORK;
    // Stored only once every step has passed: on failure the local socket is destroyed and the
    // connection has none, the previous one having been dropped at the start.
    socket_ = std::move(socket);
    ++openCount_;
    ++linkSerial_;
    return VX_OK;
}

VXResult VXNetConnection::Send(uint8_t* frame, size_t size, uint32_t timeoutMs) {
    const uint32_t start = platform::TickCount();
    if (!socket_ || !frame || size < VX_NET_HEADER_SIZE)
        return VX_E_NETWORK;
    const uint32_t length = VXLoadLE32(frame + 4);
    if (length < VX_NET_HEADER_SIZE || length > VX_NET_MAX_FRAME || length > size)
        return VX_E_NETWORK;
    VXNetSealFrame(frame, length);
    uint32_t sent = 0;
    while (sent < length) {
        int n = socket_->Send(frame + sent, length - sent);
        if (n > 0) {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        // start is taken once, so the timeout bounds the whole frame, not each wait.
        if (!socket_->IsConnected() || platform::TickCount() - start > timeoutMs)
            break;
        // No room yet: the wait goes through the clock so a fake clock bounds it too.
        platform::Sleep(1);
    }
    // A frame sent after a partial one would be taken as the rest of it, so the link is given up.
    if (sent < length) {
        MarkLost();
        return VX_E_NETWORK;
    }
    lastSendTick_ = platform::TickCount();
    sentSinceConnect_ = true;
    return VX_OK;
}

VXResult VXNetConnection::Poll() {
    if (!socket_)
        return VX_OK;
    uint32_t waiting = socket_->Available();
    if (waiting == 0) {
        // Readable with nothing to read means the server closed the link.
        uint8_t probe;
        int r = socket_->Receive(&probe, 1, 1);
        if (r == 0)
            MarkLost();
        else if (r > 0)
            waiting = 1;
        if (waiting == 0)
            return VX_OK;
    }
    while (waiting > 0) {
        uint8_t* tail = receive_.Tail(waiting);
        if (!tail)
            return VX_OK; // no room: the bytes stay in the socket for a later poll
        int got = socket_->Receive(tail, waiting, 0);
        if (got <= 0) {
            if (got == 0)
                MarkLost();
            break;
        }
        // Count only what arrived: with 100 waiting and 60 read, 40 remain and the next Tail call
        // asks for 40.
        receive_.Commit(static_cast<size_t>(got));
        waiting -= static_cast<uint32_t>(got);
    }
    return VX_OK;
}

VXResult VXNetCutFrame(VXBuffer& buffer, uint8_t* out, size_t size, bool* dropped) {
    *dropped = false;
    // Requiring room for the largest frame lets the copy below go without its own bound on out.
    if (!out || size < VX_NET_MAX_FRAME || buffer.Size() < VX_NET_CHECKED_HEADER)
        return VX_E_NETWORK;

    // Resynchronise on the next magic in one scan; a tail that may start one stays.
    size_t skip = VXNetFindMagic(buffer.Data(), buffer.Size());
    if (skip) {
        buffer.Drop(skip);
        *dropped = true;
    }
    if (buffer.Size() < VX_NET_CHECKED_HEADER)
        return VX_E_NETWORK;

    // Taken after the resynchronising drop, so it points at the new front.
    const uint8_t* data = buffer.Data();
    const uint32_t length = VXLoadLE32(data + 4);
    if (!VXNetHeaderSumGood(data) || length > VX_NET_MAX_FRAME || length < VX_NET_HEADER_SIZE) {
        // A corrupt header costs its 24 bytes; the next call finds the following magic.
        buffer.Drop(VX_NET_CHECKED_HEADER);
        *dropped = true;
        return VX_E_NETWORK;
    }
    // Nothing more is removed, so a later call sees the same header again. The result is the same
    // as for a bad frame; dropped tells whether this call discarded bytes.
    if (buffer.Size() < length)
        return VX_E_NETWORK; // still arriving

    std::memcpy(out, data, length);
    buffer.Drop(length);
    const uint32_t bodySum = VXLoadLE32(out + 24);
    // The whole frame has already left the buffer, so a bad body costs just that frame and the
    // next call starts behind it.
    if (bodySum != VXNetChecksum(out + VX_NET_HEADER_SIZE, (length - VX_NET_HEADER_SIZE) / 4)) {
        *dropped = true;
        return VX_E_NETWORK;
    }
    return VX_OK;
}

VXResult VXNetConnection::ReceiveFrame(uint8_t* out, size_t size) {
    dropped_ = false;
    if (!socket_)
        return VX_E_NETWORK;
    if (VXNetCutFrame(receive_, out, size, &dropped_) != VX_OK)
        return VX_E_NETWORK;
    lastReceiveTick_ = platform::TickCount();
    receivedSinceConnect_ = true;
    return VX_OK;
}

uint32_t VXNetConnection::IsAlive() const {
    // Having no socket counts as alive, so this returns 1 before the first Connect and after
    // DropSocket.
    if (!socket_)
        return 1;
    if (lost_)
        return 0;
    uint32_t flag = socket_->IsConnected() ? 1 : 0;
    if (!sentSinceConnect_)
        return flag;
    // Applies only until the first good frame arrives after connecting, and each successful send
    // restarts the wait.
    if (!receivedSinceConnect_ && platform::TickCount() - lastSendTick_ > timeoutMs_)
        return 0;
    return flag;
}

VXResult VXNetConnection::Close(bool silent) {
    if (!socket_)
        return VX_OK;
    if (!silent && !lost_) {
        uint8_t farewell[VX_NET_HEADER_SIZE];
        VXNetWriteHeader(farewell, VX_NET_HEADER_SIZE, VX_NET_CHANNEL_FAREWELL, VX_NET_MSG_FAREWELL);
        Send(farewell, sizeof farewell, VX_NET_SEND_TIMEOUT);
        platform::Sleep(VX_NET_FAREWELL_PAUSE);
    }
    DropSocket();
    return VX_OK;
}

VXResult VXNetConnection::Shutdown() {
    // The farewell still needs the socket library, so Cleanup must come after.
    Close(false);
    VXClientSocket::Cleanup();
    return VX_OK;
}
