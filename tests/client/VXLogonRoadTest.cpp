// The logon road: what the client sends (checked by the fake servers' own decoder), the script's
// requests, the dispatcher's rows that need no world, and the road itself from logon to the enter
// message against a fake door and world server.
#include "tests/client/ClientHarness.h"
#include "tests/client/GameServer.h"

#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

using vxtest::ClientHarness;
using vxtest::GameServer;
using vxtest::InstallationSpec;
using vxtest::ServerEvent;

namespace {

// The smallest installation the tests need. Page 3 exists so that a test can leave page 1 and then
// see the client come back to it.
InstallationSpec Spec(const std::string& script = "", const std::string& config = "") {
    InstallationSpec spec;
    spec.pages = {{1, vxtest::TinyLogonPage()}, {7, "Page:7;1024X768;\"Chars\"\n\tLabel:71;0,0,10,10;Attr:3;\n"},
                  {3, "Page:3;1024X768;\"Three\"\n\tLabel:31;0,0,10,10;Attr:3;\n"}};
    spec.script = script;
    spec.installConfig = config;
    spec.fonts = false;
    return spec;
}

// Wraps one script handler: the head starts with the event's kind and id, and the body runs when
// that event arrives, with $1 as its first parameter.
std::string Event(const std::string& head, const std::string& body) {
    return "[EVENT]\n" + head + "\n[START]\n" + body + "\n[END]\n";
}

// The fake servers' ports are known only once they have started, so a test must start them before
// it builds this text.
std::string Config(uint16_t doorPort, uint16_t worldPort) {
    return "[1]\nName = install\nDOORSERVERADDRESS = 127.0.0.1\nDOORSERVERPORT = " + std::to_string(doorPort) +
           "\nWORLDSERVERPORT = " + std::to_string(worldPort) + "\n[END]\n";
}

// Lower-case, two digits a byte, high half first (0x2a gives "2a"), because the result is compared
// as text with the bodies the fake server logs.
std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b)
        s += digits[c >> 4], s += digits[c & 15];
    return s;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    VXByteWriter w;
    for (uint32_t v : words)
        w.U32(v);
    return w.Bytes();
}

// A frame as the server sends it (checksums filled), for OnMessage.
std::vector<uint8_t> Frame(uint32_t id, const std::vector<uint8_t>& body) {
    // The order matters: the checksums can be filled only when both the header and the body are in
    // place, so sealing comes last.
    std::vector<uint8_t> f(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(f.data(), uint32_t(f.size()), 2, id);
    std::copy(body.begin(), body.end(), f.begin() + VX_NET_HEADER_SIZE);
    VXNetSealFrame(f.data(), uint32_t(f.size()));
    return f;
}

// A message inside a batch has a header of 8 bytes, the body's length and then the id, with no
// checksums of its own.
void Inner(VXByteWriter& w, uint32_t id, const std::vector<uint8_t>& body) {
    w.U32(uint32_t(body.size()));
    w.U32(id);
    for (uint8_t b : body)
        w.U8(b);
}

// Writes exactly the given number of 16-bit characters, zero-padded. A longer text is cut and then
// has no terminating zero; 32 characters take 64 bytes.
void WideSlot(VXByteWriter& w, const std::u16string& text, size_t chars) {
    for (size_t i = 0; i < chars; ++i)
        w.U16(i < text.size() ? text[i] : 0);
}

// A copy of a queued event's numbers, so that a test can compare them without holding on to the
// event.
struct Notice {
    uint32_t kind, id;
    std::vector<int32_t> ints;
};

// Peeks by index until null comes back, so the queue stays as it was. An event without a parameter
// list gives an empty `ints`.
std::vector<Notice> Queued(VXSimulationClientManager& c) {
    std::vector<Notice> out;
    for (size_t i = 0; const VXEvent* e = c.PeekEvent(i); ++i) {
        Notice n{e->Kind(), e->Id(), {}};
        VXMsgParamList* list = nullptr;
        e->GetParamList(&list);
        for (uint32_t k = 0; list && k < list->GetCount(); ++k)
            n.ints.push_back(list->At(k)->GetWordInt());
        out.push_back(n);
    }
    return out;
}

// The loop stops before the terminating zero, so the end of the text relies on the endpoint
// starting out zeroed.
VXNetEndpoint Loopback(uint16_t port) {
    VXNetEndpoint e;
    const char16_t* text = u"127.0.0.1";
    for (int i = 0; text[i]; ++i)
        e.address[i] = text[i];
    e.port = port;
    return e;
}

// The server's log also holds entries such as "expect" and "closed". Only decoded frames are kept,
// in order of arrival, so that indexes match the order of sending.
std::vector<ServerEvent> FramesSeen(const GameServer& server) {
    std::vector<ServerEvent> frames;
    for (const ServerEvent& e : server.Events())
        if (e.event == "frame")
            frames.push_back(e);
    return frames;
}

// Posts the logon event (3, 10) with the name "player" and the given password.
void PostLogon(VXSimulationClientManager& client, const VXChar* password) {
    // Nothing here frees the list or the event: the list goes to the event, and the event goes to
    // the client's queue.
    auto* list = new VXMsgParamList(2);
    list->At(0)->SetString(u"player");
    list->At(1)->SetString(password);
    auto* logon = new VXEvent(3, 10, nullptr);
    logon->SetParamList(list);
    client.PostEvent(logon);
}

// One expected frame. `length` counts the 28-byte header too, and `body` is in the hex form of the
// server's log.
struct Sent {
    uint32_t id, channel, length;
    std::string body;
};

} // namespace

// ---- outgoing ----

TEST(ClientSend, EverySenderMatchesTheServersDecoder) {
    // One connection with an empty script: the server accepts, answers nothing and logs what it
    // receives.
    GameServer server;
    ASSERT_TRUE(server.Start("client-senders", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    // Through the requests, so the client's own values are set as the road sets them.
    c.GetScriptGlobals()[10].SetString(u"");
    c.GetScriptGlobals()[11].SetString(u"a");
    c.GetScriptGlobals()[12].SetString(u"abc");
    c.GetScriptGlobals()[13].SetInteger(-2);

    std::vector<Sent> want;
    // Call this right after each successful send. It notes the frame to be found later and moves
    // the fake clock on, so that the next send is not taken for a repeat.
    auto expect = [&](uint32_t id, uint32_t channel, const std::vector<uint8_t>& body) {
        want.push_back({id, channel, uint32_t(28 + body.size()), Hex(body)});
        h.clock.Advance(600); // past the repeat window
    };
    const uint32_t sources[] = {10, 11, 12, 13}, dest[] = {1, 2, 3, 4};
    // The body's length depends on the id, not on the arguments: the three 9s are left out and a
    // single 0 goes out.
    EXPECT_EQ(c.SendLogonMessage(0x41005, 9, 9, 9), VX_OK);
    expect(0x41005, 2, Words({0}));
    EXPECT_EQ(c.SendLogonMessage(0x41006, 0, 0, 0), VX_OK);
    expect(0x41006, 2, Words({0x20000, 0}));
    // The first word comes from the client, not from the caller. The argument 1 lands in the
    // second word, behind a 0.
    EXPECT_EQ(c.SendLogonMessage(0x4100a, 1, 0, 0), VX_OK);
    expect(0x4100a, 2, Words({0, 1}));
    EXPECT_EQ(c.SendLogonMessage(0x41012, 7, 0, 0), VX_OK);
    expect(0x41012, 2, Words({7}));
    EXPECT_EQ(c.SendWorldMessage(0x42001, 5, 6, 0), VX_OK);
    expect(0x42001, 2, Words({5, 6}));
    // Here too the client puts a word of its own in front, so 30 and 40 become the second and
    // third words. 0x42001 above sends its two arguments as they are.
    EXPECT_EQ(c.SendWorldMessage(0x42004, 30, 40, 0), VX_OK);
    expect(0x42004, 2, Words({0, 30, 40}));
    // With a count of 0 the two arrays are not needed and may be null. The body is then the event
    // number and a zero count.
    EXPECT_EQ(c.SendScriptMessage(77, 0, nullptr, nullptr), VX_OK);
    expect(0x44000, 2, Words({77, 0}));
    // Each value goes out as type, destination, word count and payload, with type 2 for an integer
    // and 3 for a text. Global 12, "abc", becomes 3, 3, 2, 0x00620061, 0x63: two characters to a
    // word, the earlier one in the low half.
    EXPECT_EQ(c.SendScriptMessage2(78, 4, sources, dest), VX_OK);
    // Texts of 0, 1 and 3 characters take (2 x characters + 5) / 4 words: 1, 1 and 2.
    expect(0x44002, 2,
           Words({78, 4, 3, 1, 1, 0, 3, 2, 1, 0x61, 3, 3, 2, 0x00620061, 0x63, 2, 4, 1, uint32_t(-2)}));
    // Refused: no frame.
    EXPECT_EQ(c.SendLogonMessage(0x41004, 0, 0, 0), VX_E_BAD_ARG);
    EXPECT_EQ(c.SendWorldMessage(0x42005, 0, 0, 0), VX_E_BAD_ARG);

    // The condition counts the whole log again rather than looking at the event passed in, since
    // it is the number of frames that matters.
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server).size() >= want.size(); }));
    std::vector<ServerEvent> got = FramesSeen(server);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // `ok` is the server decoder's own verdict on the frame, so the client's header and
        // checksums are tested by separate code.
        EXPECT_TRUE(got[i].ok);
        EXPECT_EQ(got[i].id, int64_t(want[i].id));
        EXPECT_EQ(got[i].channel, int64_t(want[i].channel));
        EXPECT_EQ(got[i].length, int64_t(want[i].length));
        EXPECT_EQ(got[i].body, want[i].body);
    }
}

TEST(ClientSend, RepeatsWithin500msAreDropped) {
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    struct Step {
        uint32_t advance, id, suppressed;
    };
    // The window runs from the last message let through, not from the last attempt: drops at 200
    // and 499 ms do not extend it, and at exactly 500 ms the message passes. Only the latest id is
    // remembered: after 0x42008, 0x42004 passes although its own last pass was 200 ms before.
    const Step steps[] = {{0, 0x42004, 0},   {200, 0x42004, 1}, {299, 0x42004, 1}, {1, 0x42004, 0},
                          {100, 0x42008, 0}, {100, 0x42004, 0}, {499, 0x42004, 1}};
    for (const Step& s : steps) {
        h.clock.Advance(s.advance);
        // Starts at a value that is neither answer, so a call that failed to write its result
        // would show.
        uint32_t suppressed = 9;
        c.SuppressRepeat(s.id, &suppressed);
        EXPECT_EQ(suppressed, s.suppressed) << std::hex << s.id << " after " << std::dec << s.advance;
    }
}

// ---- requests ----

TEST(ClientRequests, LogonMessagesNeedOneToFourIntegers) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-request1", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    // Runs one frame to handle the posted request, then moves the clock past the repeat window so
    // that a missing frame cannot be blamed on it.
    auto post = [&](std::vector<int32_t> v) {
        c.PostEventWithParams(3, 1, uint32_t(v.size()), v.data());
        h.Frame();
        h.clock.Advance(600);
    };
    // No parameters and five parameters both lie outside the allowed one to four, so neither this
    // request nor the next produces a frame.
    post({});
    post({0x41012, 1, 2, 3, 4});
    // With the id alone, the missing arguments count as 0, which is why the body is one zero word.
    post({0x41012});
    // This id carries one word, so 5 is sent and the 6 and 7 are left out.
    post({0x41010, 5, 6, 7});
    // A text parameter is never sent as its address.
    VXEvent* textual = new VXEvent(3, 1, nullptr);
    auto* list = new VXMsgParamList(2);
    list->At(0)->SetInteger(0x41012);
    list->At(1)->SetString(u"7");
    textual->SetParamList(list);
    c.PostEvent(textual);
    h.Frame();
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server).size() >= 2; }));
    h.clock.Advance(600);
    // One connection keeps its order. Had the text request been sent, its frame would arrive
    // before this one and take index 2, so finding the marker there proves that nothing was sent.
    EXPECT_EQ(c.SendLogonMessage(0x41013, 0, 0, 0), VX_OK); // a marker after the text request
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server).size() >= 3; }));
    std::vector<ServerEvent> got = FramesSeen(server);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 0x41012);
    EXPECT_EQ(got[0].body, Hex(Words({0})));
    EXPECT_EQ(got[1].id, 0x41010);
    EXPECT_EQ(got[1].body, Hex(Words({5})));
    EXPECT_EQ(got[2].id, 0x41013);
}

TEST(ClientRequests, LogonWithoutAPasswordNeverConnects) {
    // Adding 10 tells a handler that ran with 0 (#20 is 10) from one that did not run at all (#20
    // stays 0).
    ClientHarness h(Spec(Event("3,12,ok", "#20 = $1 + 10")));
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    struct Case {
        std::vector<std::u16string> params;
    };
    // An empty password, a missing one, no parameters at all, and a password of 34 characters,
    // which is more than the 32 characters of its slot in the logon frame.
    const Case cases[] = {{{u"name", u""}}, {{u"name"}}, {{}}, {{u"name", u"0123456789012345678901234567890123"}}};
    for (const Case& k : cases) {
        // Reset for each case, or the 10 left by the case before would pass the check.
        c.GetScriptGlobals()[20].SetInteger(0);
        auto* list = new VXMsgParamList(uint32_t(k.params.size()));
        for (size_t i = 0; i < k.params.size(); ++i)
            list->At(uint32_t(i))->SetString(k.params[i].c_str());
        auto* e = new VXEvent(3, 10, nullptr);
        e->SetParamList(list);
        c.PostEvent(e);
        // Two frames, so that the request and the (3, 12) it raises both get their turn.
        h.Frames(2);
        EXPECT_EQ(h.Global(20), 10); // (3, 12) with 0 reached the script
        EXPECT_FALSE(c.GetConnection()->IsOpen());
    }
}

TEST(ClientRequests, ServerTableScriptMessageAndCharacterChoice) {
    GameServer server;
    ASSERT_TRUE(server.Start("client-request14", R"({"connections": [[]]})"));
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    VXByteWriter list;
    // The body is a result word, the record count and then the records. Each takes 152 bytes: the
    // id, 20 bytes this test leaves at zero, and two slots of 64 bytes for name and address.
    list.U32(1);
    list.U32(3);
    for (uint32_t i = 0; i < 3; ++i) {
        list.U32(100 + i);
        for (int k = 0; k < 20; ++k)
            list.U8(0);
        WideSlot(list, u"S" + std::u16string(1, char16_t(u'0' + i)), 32);
        WideSlot(list, u"127.0.0.1", 32);
    }
    auto reply = Frame(0x30001, list.Bytes());
    c.OnMessage(reply.data(), reply.size());
    ASSERT_EQ(c.GetServers().size(), 3u);
    const int32_t table = 6;
    // Parameter tables are numbered from 0 here, so 6 is valid and 16 is the first number past the
    // end.
    c.PostEventWithParams(3, 14, 1, &table);
    const int32_t badTable = 16;
    c.PostEventWithParams(3, 14, 1, &badTable); // ignored
    h.Frame();
    VXParamTable* t = c.GetParamTable(6);
    ASSERT_EQ(t->rows, 3u);
    ASSERT_EQ(t->columns, 5u);
    for (uint32_t r = 0; r < 3; ++r) {
        // The first column holds the row's index, not the server's id (100 to 102). It is this
        // index that a script passes back in request (3, 8) to choose a server.
        EXPECT_EQ(t->Cell(r, 0)->GetWordInt(), int32_t(r));
        EXPECT_EQ(std::u16string(t->Cell(r, 1)->GetText()), u"S" + std::u16string(1, char16_t(u'0' + r)));
    }

    ASSERT_EQ(c.GetConnection()->Connect(Loopback(server.Port())), VX_OK);
    const int32_t script[] = {55, 0};
    c.PostEventWithParams(3, 17, 2, script);
    // The second number announces two values, so 2 + 2 x 2 = 6 parameters are needed and only 3
    // are there. The request must not read past them.
    const int32_t shortOne[] = {55, 2, 1}; // needs 2 + 2n parameters
    c.PostEventWithParams(3, 17, 3, shortOne);
    const int32_t character = 5;
    c.PostEventWithParams(3, 20, 1, &character); // no character list yet: nothing
    h.Frame();
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return !FramesSeen(server).empty(); }));
    h.clock.Advance(600);
    // A marker: with exactly two frames seen and this one second, neither the short request nor
    // the character choice sent anything.
    c.SendLogonMessage(0x41013, 0, 0, 0);
    ASSERT_TRUE(server.WaitFor([&](const ServerEvent&) { return FramesSeen(server).size() >= 2; }));
    std::vector<ServerEvent> got = FramesSeen(server);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 0x44000);
    // The 28-byte header and two words, 55 and the count 0.
    EXPECT_EQ(got[0].length, 36);
    EXPECT_EQ(got[1].id, 0x41013);
}

// ---- incoming ----

TEST(ClientDispatch, RowsWithoutTheWorld) {
    // The handler counts its own runs in #30, so the test can tell a script message that was
    // carried out from one that was dropped.
    ClientHarness h(Spec(Event("1,500", "#30 = #30 + 1")));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    VXSimulationClientManager& c = h.Client();
    VXMsgParam* g = c.GetScriptGlobals();
    g[30].SetInteger(0);
    // Hands a sealed frame straight to the dispatcher, with no socket and no frame update, so
    // effects that need the event queue stay in it until the end.
    auto deliver = [&](uint32_t id, const std::vector<uint8_t>& body) {
        auto f = Frame(id, body);
        c.OnMessage(f.data(), f.size());
    };

    // 0x30001 with count 0 keeps the table; a count past the records is cut to them.
    VXByteWriter one;
    // The count claims 5 records but only one follows. The reader must stop at what the body
    // holds.
    one.U32(1), one.U32(5);
    one.U32(42);
    for (int k = 0; k < 20; ++k)
        one.U8(0);
    WideSlot(one, u"North", 32);
    WideSlot(one, u"10.0.0.1", 32);
    deliver(0x30001, one.Bytes());
    ASSERT_EQ(c.GetServers().size(), 1u);
    EXPECT_EQ(c.GetServers()[0].id, 42u);
    EXPECT_EQ(c.GetServers()[0].name, u"North");
    deliver(0x30001, Words({7, 0}));
    EXPECT_EQ(c.GetServers().size(), 1u);

    // Queued as event (3, 4). The queue check at the end finds it third, since the two server
    // lists came first.
    deliver(0x41007, Words({9}));
    deliver(0x41009, Words({1})); // ignored
    deliver(0x41009, Words({2}));
    deliver(0x41009, {});          // short: dropped

    // 0x4100b with t = 3: #72-#74, then #67 and (3, 19).
    VXByteWriter t3;
    // The header is the table number, the row count and two words. The title then fills the space
    // up to byte 1040, where the rows begin; a row is seven words and a 32-character text, 92
    // bytes in all.
    t3.U32(3), t3.U32(1), t3.U32(11), t3.U32(12);
    WideSlot(t3, u"title", (1040 - 16) / 2);
    for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u, 7u})
        t3.U32(v);
    WideSlot(t3, u"row", 32);
    deliver(0x4100b, t3.Bytes());
    EXPECT_EQ(g[72].GetWordInt(), 11);
    EXPECT_EQ(g[73].GetWordInt(), 12);
    EXPECT_EQ(std::u16string(g[74].GetText()), u"title");
    EXPECT_EQ(g[67].GetWordInt(), 11);
    // This message numbers tables from 1, so its table 3 is the client's table 2.
    VXParamTable* t = c.GetParamTable(2);
    ASSERT_EQ(t->rows, 1u);
    // The columns do not follow the order on the wire: the text goes to column 2, and the fourth
    // and fifth words change places, so 4 lands in column 5 and 5 in column 4.
    const int32_t cells[] = {1, 2, 0, 3, 5, 4, 6, 7};
    for (uint32_t k = 0; k < 8; ++k)
        if (k != 2) {
            EXPECT_EQ(t->Cell(0, k)->GetWordInt(), cells[k]) << k;
        }
    EXPECT_EQ(std::u16string(t->Cell(0, 2)->GetText()), u"row");
    // Hostile: a table number outside 1-16, rows past the body.
    deliver(0x4100b, Words({17, 0, 0}));
    // A million rows are claimed with no row data behind them. The table must stay empty rather
    // than be sized from the claim.
    deliver(0x4100b, Words({2, 1000000, 0}));
    EXPECT_EQ(c.GetParamTable(1)->rows, 0u);

    // 0x44000: globals then script event (1, 500); a variable past 255 drops the message.
    deliver(0x44000, Words({500, 2, 2, 40, 1, 77, 3, 41, 1, 0x00000078}));
    // Each value is type, variable, word count and payload. 2, 40, 1, 77 puts the integer 77 in
    // #40, and 3, 41, 1, 0x78 puts "x" in #41, with the zero upper half ending the text.
    EXPECT_EQ(g[40].GetWordInt(), 77);
    EXPECT_EQ(std::u16string(g[41].GetText()), u"x");
    // No frame has run since the message came in, so the script event was carried out at once and
    // not queued.
    EXPECT_EQ(g[30].GetWordInt(), 1);
    deliver(0x44000, Words({500, 1, 2, 256, 1, 5}));
    // Three values are announced, but the body ends before the first one's payload. The handler
    // must not run on half a message.
    deliver(0x44000, Words({500, 3, 2, 40, 1}));
    EXPECT_EQ(g[30].GetWordInt(), 1);

    // 0x44001: a whole table; hostile sizes are dropped.
    deliver(0x44001, Words({9, 2, 1, 2, 1, 8, 3, 1, 0x00000079}));
    // Unlike 0x4100b, this message uses the table number as it stands. The columns come before the
    // rows: 2 and 1, followed by each cell as type, word count and payload.
    VXParamTable* nine = c.GetParamTable(9);
    ASSERT_EQ(nine->rows, 1u);
    EXPECT_EQ(nine->Cell(0, 0)->GetWordInt(), 8);
    EXPECT_EQ(std::u16string(nine->Cell(0, 1)->GetText()), u"y");
    // 0x10000 x 0x10000 is 2^32, which is 0 in 32 bits. A size check on a wrapped product would
    // let it through, so the factors matter too.
    deliver(0x44001, Words({9, 0x10000, 0x10000}));
    // 16 is the first table number past the end; table 9 must keep its single row.
    deliver(0x44001, Words({16, 1, 1, 2, 1, 1}));
    EXPECT_EQ(nine->rows, 1u);

    deliver(0x4101b, {});
    EXPECT_EQ(h.UI().pageId, 3u);

    // Five notices in order of arrival: two server lists with their result words, the 0x41007
    // notice, 0x41009 with 2, and the filled table with its number as sent. The ignored and
    // dropped messages left nothing.
    std::vector<Notice> q = Queued(c);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].id, 13u);
    EXPECT_EQ(q[0].ints, std::vector<int32_t>{1});
    EXPECT_EQ(q[1].id, 13u);
    EXPECT_EQ(q[1].ints, std::vector<int32_t>{7});
    EXPECT_EQ(q[2].id, 4u);
    EXPECT_EQ(q[3].id, 12u);
    EXPECT_EQ(q[3].ints, std::vector<int32_t>{2});
    EXPECT_EQ(q[4].id, 19u);
    EXPECT_EQ(q[4].ints, std::vector<int32_t>{3});
}

TEST(ClientDispatch, BatchesPlainCompressedNestedAndHostile) {
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    auto deliver = [&](uint32_t id, const std::vector<uint8_t>& body) {
        auto f = Frame(id, body);
        c.OnMessage(f.data(), f.size());
    };
    auto count = [&] { return c.GetQueuedEventCount(); };

    // Empty inner bodies: three messages of 8 bytes each.
    VXByteWriter empty;
    for (int i = 0; i < 3; ++i)
        Inner(empty, 0x4101b, {});
    uint32_t before = c.GetCounters().messages;
    deliver(4, empty.Bytes());
    // The counter takes in the batch itself and its three inner messages, hence 4.
    EXPECT_EQ(c.GetCounters().messages - before, 4u);

    // Two notices in a batch; an inner length past the batch ends the walk.
    VXByteWriter two;
    Inner(two, 0x41007, Words({1}));
    Inner(two, 0x41007, Words({2}));
    // The inner header promises 400 bytes and 4 follow. The two notices before it have been
    // handled by then and stay valid.
    two.U32(400), two.U32(0x41007), two.U32(3);
    deliver(4, two.Bytes());
    EXPECT_EQ(count(), 2u);

    // Compressed: the same batch through zlib; data inflating to 10 bytes walks only 8.
    auto compress = [](const std::vector<uint8_t>& raw) {
        // compressBound gives the largest size the output can have. compress2 then stores the real
        // size in the same variable, which is why the buffer is resized afterwards.
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6);
        out.resize(size);
        return out;
    };
    VXByteWriter inner;
    Inner(inner, 0x41007, Words({5}));
    deliver(5, compress(inner.Bytes()));
    EXPECT_EQ(count(), 3u);
    before = c.GetCounters().messages;
    // A zero length and the id 0x4101b make one complete inner message. The last two bytes are too
    // few for another 8-byte header, so the walk ends there.
    std::vector<uint8_t> ten = {0, 0, 0, 0, 0x1b, 0x10, 0x04, 0, 9, 9};
    deliver(5, compress(ten));
    EXPECT_EQ(c.GetCounters().messages - before, 2u); // the batch and one empty inner message
    before = c.GetCounters().messages;
    deliver(5, {1, 2, 3, 4, 5, 6, 7, 8}); // not zlib: dropped
    // The outer message is counted before its data is unpacked, so a failed unpacking still adds
    // 1.
    EXPECT_EQ(c.GetCounters().messages - before, 1u);

    // A bomb: 16 KiB of zeros inflating past the room is dropped, not overrun.
    deliver(5, compress(std::vector<uint8_t>(1 << 20, 0)));

    // 100 nested batches: the walk stops at its depth limit.
    std::vector<uint8_t> nested;
    {
        VXByteWriter w;
        Inner(w, 0x41007, Words({6}));
        nested = w.Bytes();
        // Each layer adds 8 bytes to the 12 of the innermost notice. 100 layers make 812, so the
        // depth limit is what stops the walk, not the size.
        for (int i = 0; i < 100 && nested.size() + 8 <= 16384; ++i) {
            VXByteWriter outer;
            Inner(outer, 4, nested);
            nested = outer.Bytes();
        }
    }
    before = c.GetCounters().messages;
    deliver(4, nested);
    EXPECT_LE(c.GetCounters().messages - before, 9u);
    // The notice at the centre lies deeper than the limit, so the count stays at 3 from the
    // earlier batches.
    EXPECT_EQ(count(), 3u);

    // A lost link inside a compressed batch goes back to page 1.
    h.UI().LoadPage(3);
    VXByteWriter lost;
    Inner(lost, 3, {});
    deliver(5, compress(lost.Bytes()));
    // The test loaded page 3 just before, so being on page 1 shows that the inner message with id
    // 3 was acted on.
    EXPECT_EQ(h.UI().pageId, 1u);
}

TEST(ClientDispatch, SeededMutationsOfValidFramesNeverCrash) {
    ClientHarness h(Spec());
    ASSERT_EQ(h.Start(), 0);
    VXSimulationClientManager& c = h.Client();
    VXByteWriter table;
    table.U32(1), table.U32(2), table.U32(0), table.U32(0);
    WideSlot(table, u"", (1040 - 16) / 2);
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 7; ++k)
            table.U32(k);
        WideSlot(table, u"name", 32);
    }
    VXByteWriter batch;
    Inner(batch, 0x41007, Words({1}));
    Inner(batch, 0x44001, Words({1, 1, 1, 3, 1, 0x41}));
    // Valid bodies for six message ids, the batch among them, so the edits start from input that
    // gets past the first checks and into the inner parsing.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> seeds = {
        {0x4100b, table.Bytes()},
        {0x44000, Words({500, 2, 2, 40, 1, 77, 3, 41, 1, 0x78})},
        {0x44001, Words({9, 2, 1, 2, 1, 8, 3, 1, 0x79})},
        {0x41011, Words({0, 0, 0, 1, 1, 2, 3, 4, 5, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {4, batch.Bytes()},
        {0x20000, std::vector<uint8_t>(80, 0x41)},
    };
    // A fixed start value and a simple generator whose unsigned arithmetic wraps, so every run
    // makes the same edits and a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        const auto& seed = seeds[size_t(round) % seeds.size()];
        std::vector<uint8_t> body = seed.second;
        const int edits = 1 + int(next() % 4);
        // The check for an empty body protects the remainders below: after a cut to length 0 there
        // would be a division by zero.
        for (int e = 0; e < edits && !body.empty(); ++e) {
            switch (next() % 3) {
            case 0: body[next() % body.size()] = uint8_t(next() >> 16); break;
            // The new length lies between 0 and the present one, so this edit cuts the body or
            // leaves it alone and does not lengthen it.
            case 1: body.resize(next() % (body.size() + 1)); break;
            default: body[next() % body.size()] ^= 0x80; break;
            }
        }
        // The frame is sealed after the edits, so its checksums match the damaged body and cannot
        // be the reason for turning it away.
        auto f = Frame(seed.first, body);
        c.OnMessage(f.data(), f.size());
        // Many of the messages queue notices. Running a frame now and then drains them, so the
        // queue does not grow over all 3000 rounds.
        if (c.GetQueuedEventCount() > 500)
            h.Frame();
    }
    // There is no result to compare: getting here without a crash is the test.
    SUCCEED();
}

// ---- the road ----

TEST(ClientLogonRoad, FromLogonToTheEnterMessage) {
    GameServer door, world;
    // JSON has no hexadecimal numbers, so the ids are decimal: 266250 is 0x4100a, the request for
    // characters, and 266248 is 0x41008, the enter message.
    ASSERT_TRUE(world.Start("road-world", R"({"connections": [[
        {"expect": 266250},
        {"send": {"param_table": {"table": 1, "word2": 4, "rows": [{"a": 77, "text": "Hero"}]}}},
        {"expect": 266248}]]})"));
    const std::string doorScript = R"({"connections": [[
        {"expect": 196608},
        {"send": {"server_list": {"servers": [{"id": 31, "name": "Local", "address": "127.0.0.1"}]}}}]]})";
    ASSERT_TRUE(door.Start("road-door", doorScript));
    // The script drives the road: server list -> table 0 and choose 0; connected -> ask for the
    // characters; character table -> choose character 77.
    const std::string script = Event("3,13,r", "#20 = $1\nADDEVENT 3,14,0\nADDEVENT 3,8,0") +
                               Event("3,12,ok", "#21 = $1\nADDEVENT 3,1,266250,1") +
                               Event("3,19,t", "#22 = $1\nADDEVENT 3,20,77");
    // Both servers must be running already, because their ports go into the configuration.
    ClientHarness h(Spec(script, Config(door.Port(), world.Port())));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    PostLogon(h.Client(), u"secret");

    // Searches the whole log each time, so it does not matter during which step the frame arrived.
    auto sawEnter = [&] {
        for (const ServerEvent& e : world.Events())
            if (e.event == "frame" && e.id == 0x41008)
                return true;
        return false;
    };
    ASSERT_TRUE(h.StepUntil(sawEnter));
    EXPECT_EQ(h.Global(20), 1);  // the logon result word
    EXPECT_EQ(h.Global(21), 1);  // world connected
    EXPECT_EQ(h.Global(22), 1);  // table 1 filled
    // The script chose row 0, and the client turned that row into the id the door had sent for it.
    EXPECT_EQ(h.Client().GetChosenServerId(), 31u);
    // Table 1 on the wire is the client's table 0. The 77 in its first cell is the number the
    // script passes to (3, 20).
    EXPECT_EQ(h.Client().GetParamTable(0)->Cell(0, 0)->GetWordInt(), 77);

    std::vector<ServerEvent> doorFrames = FramesSeen(door);
    ASSERT_FALSE(doorFrames.empty());
    EXPECT_EQ(doorFrames[0].id, 0x30000);
    EXPECT_EQ(doorFrames[0].channel, 4);
    // 28 bytes of header and 132 of body: two text slots of 64 bytes, for name and password, and
    // one word.
    EXPECT_EQ(doorFrames[0].length, 160);
    // The door got its farewell when the client moved on.
    ASSERT_TRUE(door.WaitFor([](const ServerEvent& e) { return e.event == "frame" && e.id == 2; }));
    for (const ServerEvent& e : world.Events())
        if (e.event == "frame" && e.id == 0x41008) {
            // The enter message joins the two choices made on the way, server 31 and character 77,
            // followed by a 1.
            EXPECT_EQ(e.body, Hex(Words({31, 77, 1})));
        }
}

TEST(ClientLogonRoad, ASilentDoorIsLostAfterItsTimeOut) {
    GameServer door;
    ASSERT_TRUE(door.Start("road-silent", R"({"connections": [[{"expect": 196608}]]})"));
    // The world port is a filler: the door does not answer, so the client does not get as far as
    // using it.
    ClientHarness h(Spec("", Config(door.Port(), 1)));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    // Leaves page 1 so that the return to it after the loss can be seen.
    h.UI().LoadPage(3);
    PostLogon(h.Client(), u"secret");
    h.Frame();
    ASSERT_TRUE(h.Client().GetConnection()->IsOpen());
    // The limit is 5000 ms from the logon. At 4900 the link must still be open, and the further
    // 200 take it to 5100.
    h.clock.Advance(4900);
    h.Frame();
    EXPECT_TRUE(h.Client().GetConnection()->IsOpen());
    h.clock.Advance(200);
    h.Frame();
    EXPECT_FALSE(h.Client().GetConnection()->IsOpen());
    EXPECT_EQ(h.UI().pageId, 1u);
    // After a time-out the socket itself still works, so the farewell, id 2, is sent before the
    // link is closed.
    EXPECT_TRUE(door.WaitFor([](const ServerEvent& e) { return e.event == "frame" && e.id == 2; }));
}

TEST(ClientLogonRoad, ARefusedLogonBatchedNoticesAndALostLink) {
    GameServer door;
    // A wrong password: a result and no servers, with a notice and a script message before it in
    // one compressed batch; then the server reports the link closed from inside another batch.
    ASSERT_TRUE(door.Start("road-refused", R"({"connections": [[
        {"expect": 196608},
        {"send": {"batch": {"compressed": true, "messages": [
            {"notice": {"id": 266247, "value": 5}},
            {"script_message": {"event": 600, "values": [[40, 9], [41, "why"]]}},
            {"server_list": {"result": 2, "servers": []}}]}}},
        {"sleep_ms": 200},
        {"send": {"batch": {"compressed": true, "messages": [{"id": 3}]}}}]]})"));
    const std::string script = Event("3,13,r", "#20 = $1\nADDEVENT 3,14,0") + Event("3,4,v", "#24 = $1") +
                               Event("1,600", "#23 = 1");
    ClientHarness h(Spec(script, Config(door.Port(), 1)));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    PostLogon(h.Client(), u"wrong");
    // The server list comes last in its batch, so once its result word is in #20 the notice and
    // the script message before it should have had their effect.
    ASSERT_TRUE(h.StepUntil([&] { return h.Global(20) == 2; }));
    EXPECT_EQ(h.Global(24), 5);
    EXPECT_EQ(h.Global(23), 1);
    EXPECT_EQ(h.Global(40), 9);
    EXPECT_EQ(std::u16string(h.Client().GetScriptGlobals()[41].GetText()), u"why");
    EXPECT_TRUE(h.Client().GetServers().empty());
    EXPECT_EQ(h.Client().GetParamTable(0)->rows, 0u); // request 14 without servers does nothing
    // The server waits 200 ms before reporting the lost link. That leaves time to load page 3
    // first; the return to page 1 would not show otherwise.
    h.UI().LoadPage(3);
    ASSERT_TRUE(h.StepUntil([&] { return h.UI().pageId == 1; }));
    EXPECT_FALSE(h.Client().GetConnection()->IsOpen());
}

TEST(ClientLogonRoad, ARefusedWorldIsReportedWithZero) {
    GameServer door;
    ASSERT_TRUE(door.Start("road-noworld", R"({"connections": [[
        {"expect": 196608},
        {"send": {"server_list": {"servers": [{"id": 5, "name": "Gone", "address": "127.0.0.1"}]}}}]]})"));
    // A port that was just free: nothing listens there.
    GameServer gone;
    ASSERT_TRUE(gone.Start("road-gone", R"({"connections": []})"));
    // Read while the server is still running, then the server is stopped so that a connection to
    // this port is refused.
    const uint16_t closedPort = gone.Port();
    gone.Stop();
    // The added 10 makes a reported 0 visible: #21 becomes 10, while 0 means that no report has
    // come yet.
    const std::string script = Event("3,13,r", "ADDEVENT 3,8,0") + Event("3,12,ok", "#21 = $1 + 10");
    ClientHarness h(Spec(script, Config(door.Port(), closedPort)));
    ASSERT_EQ(h.Start(), 0);
    h.Frame();
    PostLogon(h.Client(), u"secret");
    ASSERT_TRUE(h.StepUntil([&] { return h.Global(21) != 0; }));
    EXPECT_EQ(h.Global(21), 10);
    // The choice is recorded even though the connection fails, so a script can still tell which
    // server was tried.
    EXPECT_EQ(h.Client().GetChosenServerId(), 5u);
    EXPECT_FALSE(h.Client().GetConnection()->IsOpen());
}
