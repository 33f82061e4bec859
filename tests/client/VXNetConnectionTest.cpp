// The connection against the fake game server on loopback, on the fake clock: every time-out
// is stepped by the test; only bytes in flight are waited for in real time.
#include "GameServer.h"

#include "client/net/VXNetConnection.h"
#include "core/VXByteReader.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using vxtest::GameServer;
using vxtest::ServerEvent;
using vxtest::WaitUntil;

// Written as 30583 in the server's script, where numbers are decimal. It marks the end of a
// stream, so a test knows when to stop reading.
constexpr uint32_t kSentinel = 0x7777;

VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

// Leaves the checksums unset, unlike a sealed frame: these frames go through Send, and the server
// then finds their sums good. The extra bytes are zero and allow lengths that are not a multiple
// of four.
std::vector<uint8_t> Frame(uint32_t id, uint32_t channel, std::vector<uint32_t> body, uint32_t extraBytes = 0) {
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + 4 * body.size() + extraBytes);
    VXNetWriteHeader(f.data(), uint32_t(f.size()), channel, id);
    for (size_t i = 0; i < body.size(); ++i)
        VXStoreLE32(f.data() + VX_NET_HEADER_SIZE + 4 * i, body[i]);
    return f;
}

// Writes no terminating zero, so the target must be zeroed beforehand, as the buffers from Frame
// are.
void PutWide(uint8_t* at, const char16_t* text) {
    for (int i = 0; text[i]; ++i)
        VXStoreLE16(at + 2 * i, uint16_t(text[i]));
}

// Stops at the first zero or after `chars` characters, so a slot filled to its last character is
// read correctly too.
std::u16string GetWide(const uint8_t* at, size_t chars) {
    std::u16string s;
    for (size_t i = 0; i < chars && VXLoadLE16(at + 2 * i); ++i)
        s += char16_t(VXLoadLE16(at + 2 * i));
    return s;
}

// Polls and cuts (going on after a dropped frame, as the frame update does) until a frame with
// message id `until` arrives; the ids of every frame cut, in order.
std::vector<uint32_t> ReceiveUntil(VXNetConnection& c, uint32_t until, std::vector<uint8_t>* last = nullptr) {
    std::vector<uint32_t> ids;
    std::vector<uint8_t> out(VX_NET_MAX_FRAME);
    WaitUntil([&] {
        c.Poll();
        for (;;) {
            if (c.ReceiveFrame(out.data(), out.size()) == VX_OK) {
                // The id is at byte 12 of the header and the total length at byte 4. The buffer is
                // as large as the largest frame, so that length stays inside it.
                ids.push_back(VXLoadLE32(out.data() + 12));
                if (last)
                    last->assign(out.begin(), out.begin() + VXLoadLE32(out.data() + 4));
                // Returns at once, leaving whatever follows in the receive buffer for the next
                // call.
                if (ids.back() == until)
                    return true;
            } else if (!c.DroppedOnLastReceive()) {
                // No frame and no drop means that more bytes are needed, so control goes back to
                // WaitUntil for another poll. After a drop the loop goes on cutting, since a good
                // frame may already lie behind the bad one.
                return false;
            }
        }
    });
    // If the wait runs out, the ids seen so far are returned, and the caller's comparison shows
    // what was missing.
    return ids;
}

class NetConnection : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the connection goes first and the fake clock
    // last. Closing the connection uses the clock for its pause, so keep the clock at the top.
    platform::FakeClock clock{1000};
    platform::ScopedClock scoped{clock};
    GameServer server;
    VXNetConnection net;

    // The running test's name serves as the name of the server run, which keeps the runs apart.
    void Serve(const std::string& script) {
        ASSERT_TRUE(server.Start(::testing::UnitTest::GetInstance()->current_test_info()->name(), script));
        net.Start();
    }
    void Connect(uint32_t timeout = VX_NET_TIMEOUT_DOOR) {
        net.SetTimeout(timeout);
        ASSERT_EQ(net.Connect(Loopback(server.Port())), VX_OK);
    }
    bool ServerSaw(const std::function<bool(const ServerEvent&)>& pred) { return server.WaitFor(pred); }
};

TEST_F(NetConnection, RefusedConnectLeavesItClosed) {
    // A port that was just free: nothing listens there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    // The port is left at 0, so the system picks a free one, and getsockname reads it back before
    // the socket is closed.
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);

    net.Start();
    EXPECT_EQ(net.Connect(Loopback(ntohs(sa.sin_port))), VX_E_NETWORK);
    EXPECT_FALSE(net.IsOpen());
    EXPECT_EQ(net.IsAlive(), 1u); // closed, not a dead link kept alive
    auto f = Frame(0x41012, 2, {0});
    EXPECT_EQ(net.Send(f.data(), f.size(), 1000), VX_E_NETWORK);
    const uint32_t before = clock.TickCount();
    EXPECT_EQ(net.Close(false), VX_OK); // no socket: no farewell and no pause
    EXPECT_EQ(clock.TickCount(), before);
}

TEST_F(NetConnection, FarewellOnCloseAndNothingOnSilentClose) {
    Serve(R"({"connections": [[], []]})");
    Connect();
    const uint32_t before = clock.TickCount();
    EXPECT_EQ(net.Close(false), VX_OK);
    // The pause after the farewell runs on the fake clock, so it can be measured exactly and costs
    // no real time.
    EXPECT_EQ(clock.TickCount() - before, VX_NET_FAREWELL_PAUSE);
    EXPECT_FALSE(net.IsOpen());
    EXPECT_EQ(net.GetOpenCount(), 0u);

    Connect();
    EXPECT_EQ(net.GetOpenCount(), 1u);
    EXPECT_EQ(net.Close(true), VX_OK);
    // Waits for the second connection's end, so that the log is complete before its frames are
    // counted.
    ASSERT_TRUE(ServerSaw([](const ServerEvent& e) { return e.conn == 1 && e.event == "closed"; }));

    std::vector<ServerEvent> frames;
    // Leaves out only the two connection events. Stray bytes, logged under another name, would be
    // counted and fail the test.
    for (const ServerEvent& e : server.Events())
        if (e.event != "accepted" && e.event != "closed")
            frames.push_back(e);
    ASSERT_EQ(frames.size(), 1u) << "only the first close sends a frame";
    EXPECT_EQ(frames[0].conn, 0);
    EXPECT_TRUE(frames[0].ok);
    EXPECT_EQ(frames[0].id, VX_NET_MSG_FAREWELL);
    EXPECT_EQ(frames[0].channel, 0);
    EXPECT_EQ(frames[0].length, 28);
    // With no body there is nothing to add up, and the sum field holds all ones.
    EXPECT_EQ(frames[0].bodySum, 0xFFFFFFFFll);
}

TEST_F(NetConnection, UnansweredRequestTimesOutAfterTheReplyTimeOut) {
    Serve(R"({"connections": [[{"expect": 266258}]]})");
    Connect(VX_NET_TIMEOUT_DOOR);
    EXPECT_EQ(net.IsAlive(), 1u);
    clock.Advance(100000); // nothing sent yet: no time-out runs
    EXPECT_EQ(net.IsAlive(), 1u);
    auto f = Frame(0x41012, 2, {0});
    ASSERT_EQ(net.Send(f.data(), f.size(), VX_NET_SEND_TIMEOUT), VX_OK);
    // 4999 ms after the send the link is still good, and 2 ms later, at 5001, it is lost: the
    // limit is 5000.
    clock.Advance(4999);
    EXPECT_EQ(net.IsAlive(), 1u);
    clock.Advance(2);
    EXPECT_EQ(net.IsAlive(), 0u);
    // Shows that the request did arrive, so the loss came from the missing answer and not from a
    // failed send.
    ASSERT_TRUE(ServerSaw([](const ServerEvent& e) { return e.event == "expect" && e.match; }));
}

TEST_F(NetConnection, GoodFrameEndsTheTimeOut) {
    Serve(R"({"connections": [[{"expect": 266258}, {"send": {"id": 266247, "body": "01000000"}}]]})");
    Connect(VX_NET_TIMEOUT_DOOR);
    auto f = Frame(0x41012, 2, {0});
    ASSERT_EQ(net.Send(f.data(), f.size(), VX_NET_SEND_TIMEOUT), VX_OK);
    EXPECT_EQ(ReceiveUntil(net, 0x41007), std::vector<uint32_t>{0x41007});
    EXPECT_EQ(net.GetLastReceiveTick(), clock.TickCount());
    // Once the answer is in, no request is open, so even ten silent minutes do not count as a lost
    // link.
    clock.Advance(600000);
    EXPECT_EQ(net.IsAlive(), 1u);
}

TEST_F(NetConnection, ServerThatClosesIsALostLink) {
    Serve(R"({"connections": [[{"close": true}]]})");
    Connect();
    // The client learns of the server's close only by reading from the socket, so each try polls
    // before it asks.
    EXPECT_TRUE(WaitUntil([&] {
        net.Poll();
        return net.IsAlive() == 0;
    }));
    const uint32_t before = clock.TickCount();
    net.Close(false); // the link is known dead: no farewell into it
    EXPECT_EQ(clock.TickCount(), before);
    // The dead mark belongs to the connection that was closed; afterwards the state is simply
    // closed, which counts as alive.
    EXPECT_EQ(net.IsAlive(), 1u);
}

TEST_F(NetConnection, CutsWhatThePythonCodecSends) {
    // Each case is one script step; the sentinel frame ends the stream.
    const std::string steps = R"(
        {"garbage": "0102030405"},
        {"send": {"id": 266247, "body": "07000000"}},
        {"send": {"id": 266249, "body": "02000000", "split": [1, 5, 20, 3], "gap_ms": 2}},
        {"send": {"id": 266253, "bad_header_sum": true}},
        {"send": {"id": 266253, "body": "0102030405060708", "bad_body_sum": true}},
        {"send": {"id": 266253, "length": 20}},
        {"send": {"id": 278529, "body": ")" + std::string(2 * (VX_NET_MAX_FRAME - 28), 'a') + R"("}},
        {"send": {"id": 278529, "body": ")" + std::string(2 * (VX_NET_MAX_FRAME - 27), '0') + R"("}},
        {"send": {"id": 3}},
        {"send": {"id": 30583}})";
    Serve(R"({"connections": [[)" + steps + "]]}");
    Connect();
    // The stray bytes are skipped and the frame sent in pieces is put together. Both frames with
    // bad sums, the one with length 20 (below the 28-byte header) and the one a byte over the
    // maximum are dropped. The frame of exactly the maximum size passes, so 0x44001 appears once
    // and 0x4100d not at all.
    std::vector<uint32_t> want = {0x41007, 0x41009, 0x44001, 3, kSentinel};
    EXPECT_EQ(ReceiveUntil(net, kSentinel), want);
    // Nothing is left over, so the damaged frames were removed completely and not just stepped
    // past.
    EXPECT_EQ(net.GetReceiveBuffer().Size(), 0u);
}

TEST_F(NetConnection, SendChecksLengthsAndTheServerSeesGoodSums) {
    Serve(R"({"connections": [[]]})");
    Connect();
    // Header and body together are exactly the maximum, the largest frame Send accepts. The next
    // one is a byte longer and is refused.
    std::vector<uint8_t> big = Frame(0x44000, 2, {}, VX_NET_MAX_FRAME - 28);
    ASSERT_EQ(net.Send(big.data(), big.size(), VX_NET_SEND_TIMEOUT), VX_OK);
    std::vector<uint8_t> tooBig = Frame(0x44000, 2, {}, VX_NET_MAX_FRAME - 27);
    EXPECT_EQ(net.Send(tooBig.data(), tooBig.size(), VX_NET_SEND_TIMEOUT), VX_E_NETWORK);
    std::vector<uint8_t> shortLength = Frame(0x44000, 2, {});
    VXStoreLE32(shortLength.data() + 4, 20);
    EXPECT_EQ(net.Send(shortLength.data(), shortLength.size(), VX_NET_SEND_TIMEOUT), VX_E_NETWORK);
    std::vector<uint8_t> pastBuffer = Frame(0x44000, 2, {1});
    // The header says 32 bytes but only 31 are offered. Sending by the header alone would read
    // past the caller's buffer.
    EXPECT_EQ(net.Send(pastBuffer.data(), pastBuffer.size() - 1, VX_NET_SEND_TIMEOUT), VX_E_NETWORK);
    EXPECT_EQ(net.IsAlive(), 1u) << "a refused frame sends nothing and spoils nothing";
    std::vector<uint8_t> odd = Frame(0x20000, 3, {5}, 2); // a part word is outside the body sum
    ASSERT_EQ(net.Send(odd.data(), odd.size(), VX_NET_SEND_TIMEOUT), VX_OK);
    // A silent close, so no farewell is added to the two frames the server should see.
    net.Close(true);
    ASSERT_TRUE(ServerSaw([](const ServerEvent& e) { return e.event == "closed"; }));
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame" || e.event == "garbage" || e.event == "bad_header")
            frames.push_back(e);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].ok);
    EXPECT_EQ(frames[0].length, VX_NET_MAX_FRAME);
    EXPECT_TRUE(frames[1].ok);
    // 28 bytes of header, one word and the two odd bytes: these are sent although the body sum
    // leaves them out.
    EXPECT_EQ(frames[1].length, 34);
    EXPECT_EQ(frames[1].channel, 3);
}

TEST_F(NetConnection, SendCutShortByItsTimeOutMarksTheLinkLost) {
    // A server that accepts and never reads: the socket's queues fill up.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    net.Start();
    // The system completes the connection from the listen queue before accept is called, which
    // lets one thread play both sides.
    ASSERT_EQ(net.Connect(Loopback(ntohs(sa.sin_port))), VX_OK);
    int peer = ::accept(fd, nullptr, nullptr);
    // A small receive buffer makes the queues fill after fewer frames.
    int small = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    std::vector<uint8_t> f = Frame(0x44000, 2, {}, VX_NET_MAX_FRAME - 28);
    VXResult r = VX_OK;
    int sent = 0;
    // The bound keeps the test from running for ever should a send not fail; the result is checked
    // below.
    for (; sent < 10000 && r == VX_OK; ++sent)
        r = net.Send(f.data(), f.size(), VX_NET_SEND_TIMEOUT);
    EXPECT_EQ(r, VX_E_NETWORK);
    EXPECT_EQ(net.IsAlive(), 0u);
    const uint32_t before = clock.TickCount();
    net.Close(false); // half a frame is in the stream: no farewell after it
    EXPECT_EQ(clock.TickCount(), before);
    ::close(peer);
    ::close(fd);
}

TEST_F(NetConnection, NewConnectionStartsWithAnEmptyReceiveBuffer) {
    Serve(R"({"connections": [[{"garbage": "0102030405060708"}], []]})");
    Connect();
    ASSERT_TRUE(WaitUntil([&] {
        net.Poll();
        // Waits for all eight bytes, so that the later checks start from a known amount.
        return net.GetReceiveBuffer().Size() == 8;
    }));
    net.Close(true);
    EXPECT_EQ(net.GetReceiveBuffer().Size(), 8u); // closing keeps the bytes
    Connect();
    EXPECT_EQ(net.GetReceiveBuffer().Size(), 0u);
}

TEST_F(NetConnection, LogonRoadThroughDoorAndWorldServers) {
    Serve(R"({"connections": [
        [{"expect": 196608},
         {"send": {"server_list": {"servers": [{"id": 7, "name": "North", "address": "127.0.0.1"}]}}}],
        [{"expect": 266250},
         {"send": {"param_table": {"table": 1, "word2": 2, "rows": [{"a": 11, "text": "Hero"}]}}}]]})");
    Connect(VX_NET_TIMEOUT_DOOR);
    // The body is 132 bytes: the name at 0, the password at 64 and a word at 128. Frame zeroes
    // them, which ends both texts.
    std::vector<uint8_t> logon = Frame(0x30000, VX_NET_CHANNEL_LOGON, {}, 132);
    PutWide(logon.data() + 28, u"player");
    PutWide(logon.data() + 28 + 64, u"secret");
    VXStoreLE32(logon.data() + 28 + 128, 0x20000);
    ASSERT_EQ(net.Send(logon.data(), logon.size(), VX_NET_SEND_TIMEOUT), VX_OK);

    std::vector<uint8_t> reply;
    ASSERT_EQ(ReceiveUntil(net, 0x30001, &reply), std::vector<uint32_t>{0x30001});
    VXByteReader r(reply.data() + 28, reply.size() - 28);
    r.U32(); // the logon result word: the client hands it on unread
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 7u);
    ASSERT_TRUE(r.Skip(20));
    // Two slots of 64 bytes must remain, name and then address. They are read through the raw
    // pointer, so the length is checked first.
    ASSERT_GE(r.Left(), 128u);
    EXPECT_EQ(GetWide(r.Current(), 32), u"North");
    VXNetEndpoint world;
    std::u16string address = GetWide(r.Current() + 64, 32);
    std::copy(address.begin(), address.end(), world.address);
    // The same fake server plays the world server: its second scripted connection answers there.
    world.port = server.Port();

    net.Close(false);
    net.SetTimeout(VX_NET_TIMEOUT_WORLD);
    ASSERT_EQ(net.Connect(world), VX_OK);
    // 7 is the server id from the door's list, which the world expects ahead of the argument.
    std::vector<uint8_t> ask = Frame(0x4100a, 2, {7, 1});
    ASSERT_EQ(net.Send(ask.data(), ask.size(), VX_NET_SEND_TIMEOUT), VX_OK);
    ASSERT_EQ(ReceiveUntil(net, 0x4100b, &reply), std::vector<uint32_t>{0x4100b});
    EXPECT_EQ(VXLoadLE32(reply.data() + 28 + 4), 1u);
    // The rows begin at byte 1040 of the body. A row's text follows its seven words, hence the
    // further 28 bytes below.
    EXPECT_EQ(VXLoadLE32(reply.data() + 28 + 1040), 11u);
    EXPECT_EQ(GetWide(reply.data() + 28 + 1040 + 28, 32), u"Hero");

    net.Shutdown();
    ASSERT_TRUE(ServerSaw([](const ServerEvent& e) { return e.conn == 1 && e.event == "closed"; }));
    int matched = 0, farewells = 0;
    for (const ServerEvent& e : server.Events()) {
        // Each condition adds 1 or 0. Two expected requests must have matched, one on each
        // connection.
        matched += e.event == "expect" && e.match;
        farewells += e.event == "frame" && e.id == VX_NET_MSG_FAREWELL && e.ok;
        EXPECT_NE(e.event, "garbage") << e.json;
        EXPECT_NE(e.event, "bad_header") << e.json;
    }
    EXPECT_EQ(matched, 2);
    // One farewell from Close at the door and one from Shutdown at the world: both ways of leaving
    // say goodbye.
    EXPECT_EQ(farewells, 2);
}

} // namespace
