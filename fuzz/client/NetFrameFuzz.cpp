// Frame cutting over any byte stream, arriving in pieces whose sizes the input chooses: every
// frame handed out is whole and checked, the buffer never holds more than was fed, and each
// failed call either drops bytes or leaves the cutter waiting for more.
#include "client/net/VXBuffer.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void CutAll(VXBuffer& buffer, std::vector<uint8_t>& out) {
    for (;;) {
        const size_t before = buffer.Size();
        bool dropped = false;
        VXResult r = VXNetCutFrame(buffer, out.data(), out.size(), &dropped);
        if (r == VX_OK) {
            const uint32_t length = VXLoadLE32(out.data() + 4);
            Check(VXLoadLE32(out.data()) == VX_NET_MAGIC);
            Check(length >= VX_NET_HEADER_SIZE && length <= VX_NET_MAX_FRAME);
            Check(VXNetHeaderSumGood(out.data()));
            Check(VXLoadLE32(out.data() + 24) ==
                  VXNetChecksum(out.data() + VX_NET_HEADER_SIZE, (length - VX_NET_HEADER_SIZE) / 4));
            Check(buffer.Size() <= before - length);
            continue;
        }
        Check(r == VX_E_NETWORK);
        if (!dropped) {
            Check(buffer.Size() == before); // waiting for more: nothing consumed
            return;
        }
        Check(buffer.Size() < before);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte sets the piece size (1 to 256 bytes a poll).
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    VXBuffer buffer;
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    size_t fed = 0;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        uint8_t* tail = buffer.Tail(n);
        Check(tail != nullptr);
        std::memcpy(tail, data + at, n);
        buffer.Commit(n);
        fed += n;
        Check(buffer.Size() <= fed);
        CutAll(buffer, out);
    }
    return 0;
}
