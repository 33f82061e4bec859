/*
 * Plays a test session the way a person would: it starts a Python process with the sample's
 * servers, builds an installation, runs the client on a headless window and feeds it pointer, key
 * and character events. A loopback relay stands between client and world server, passes the bytes
 * on and keeps a copy of each whole message with the frame it came in. Time moves only by frames:
 * each one runs the client, notes new overhead numbers and then pumps the relay, so waiting means
 * stepping frames until a condition holds. The calls build on each other: servers, then Open,
 * LogOn, PickServer and EnterWith, and after that the queries and clicks in the world. Screen
 * positions come from map positions less the zone's view origin.
 */
#include "tests/client/SessionDriver.h"

#include "tests/client/GameServer.h"

#include "client/net/VXNetFrame.h"
#include "gfx/CGfxImageCodec.h"
#include "platform/Process.h"
#include "platform/SdlWindow.h"
#include "platform/Utf.h"
#include "tools/vxsample/VXSampleBuilder.h"
#include "ui/controls/VXAniListControl.h"
#include "ui/controls/VXChatBulletin.h"
#include "ui/controls/VXCommonMsgBox.h"
#include "ui/controls/VXRichTextBox.h"
#include "world/VXClientZone.h"
#include "world/VXPerformer.h"
#include "world/VXPerformerLife.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimation.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXClientEffects.h"
#include "world/effects/VXOverheadEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vxtest {

// ---- the sample's servers ----

bool SampleServers::Start(const std::string& name, const std::vector<std::string>& extra) {
    Stop();
    folder_ = ScratchFolder(name);
    const std::string ports = folder_ + "ports", control = folder_ + "control";
    std::vector<std::string> arguments = {"python3", std::string(VX_SOURCE_DIR) + "/tests/client/sample_servers.py",
                                          "--ports", ports, "--control", control};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ChildOptions options;
    options.output = folder_ + "log";
    if (!servers_.Start("/usr/bin/env", arguments, options))
        return false;
    // The newline marks the line as complete; without that test a half-written port number could
    // be read as a shorter one.
    const bool up = WaitUntil([&] { return ReadFile(ports).find('\n') != std::string::npos; }, 120000);
    if (up) {
        unsigned door = 0, world = 0, order = 0;
        if (std::sscanf(ReadFile(ports).c_str(), "%u %u", &door, &world) == 2)
            door_ = uint16_t(door), world_ = uint16_t(world);
        if (std::sscanf(ReadFile(control).c_str(), "%u", &order) == 1) // written before the ports
            control_ = uint16_t(order);
    }
    // Port 0 stands for "not read", so a file that came in time but did not parse still fails the
    // start.
    return up && door_ && world_ && control_;
}

void SampleServers::Stop() { servers_.Stop(); }

// Makes a new connection for each order, sends one line and returns the first line of the answer
// without its newline. A failure also gives an empty string, so the caller cannot tell it from an
// empty answer.
std::string SampleServers::Order(const std::string& line) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval limit{60, 0}; // the servers answer at once; a loaded machine may keep them a while
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(control_);
    std::string answer;
    const std::string sent = line + "\n";
    // MSG_NOSIGNAL makes a closed peer an ordinary send error; otherwise SIGPIPE would end the
    // whole test process.
    if (control_ && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) == ssize_t(sent.size())) {
        char buffer[256];
        ssize_t got;
        // TCP may deliver the answer in pieces, so reading goes on until a newline, the peer's
        // close or the time limit.
        while (answer.find('\n') == std::string::npos && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(got));
    }
    ::close(fd);
    // With no newline, find gives npos and substr keeps all that arrived.
    return answer.substr(0, answer.find('\n'));
}

std::string SampleServers::Log() const { return folder_.empty() ? std::string() : ReadFile(folder_ + "log"); }

// Reads the whole log again at each poll, so text written before the call counts too.
bool SampleServers::WaitForLog(const std::string& text, int limitMs) const {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, limitMs);
}

// ---- the relay ----

uint32_t SentMessage::Word(size_t i) const {
    // Word 2 covers bytes 8 to 11 and so needs a body of at least 12 bytes. A shorter body gives
    // 0, which looks the same as a word that holds 0.
    if (body.size() < i * 4 + 4)
        return 0;
    const uint8_t* p = body.data() + i * 4;
    // Low byte first, whatever the machine's own order: bytes 01 02 00 00 give 0x201, which is
    // 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

namespace {

// The old flags are read first and kept; setting O_NONBLOCK alone would clear the others.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes all of it (loopback buffers take a frame's worth at once; a full one is waited out).
bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (w <= 0)
            return false;
        // send may take only part of the data, so the next round goes on from the first unsent
        // byte.
        data += w, n -= size_t(w);
    }
    return true;
}

} // namespace

Relay::~Relay() {
    Drop();
    if (listener_ >= 0)
        ::close(listener_);
}

// Must succeed before Port() is of use: the client's installation is built with the port found
// here.
bool Relay::Listen(uint16_t serverPort) {
    serverPort_ = serverPort;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        return false;
    // sin_port stays 0, so the system picks a free port and getsockname reads it back; tests
    // running side by side do not collide.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    // Pump accepts until nothing is waiting; on a blocking listener its last accept would hang the
    // frame.
    NonBlocking(listener_);
    port_ = ntohs(a.sin_port);
    return true;
}

// Setting each descriptor to -1 makes a second call harmless, and Pump knows a finished link by
// its client being -1.
void Relay::Close(Link& link) {
    for (int* fd : {&link.client, &link.server})
        if (*fd >= 0)
            ::close(*fd), *fd = -1;
}

void Relay::Drop() {
    for (Link& link : open_)
        Close(link);
    open_.clear();
}

// Takes the whole messages off the front of b and appends them to out. An incomplete tail stays in
// b for the next call, so a message split over several reads comes out once, stamped with the
// frame in which its last byte was seen.
void Relay::Cut(std::vector<uint8_t>& b, uint32_t frame, std::vector<SentMessage>* out) {
    size_t at = 0;
    while (b.size() - at >= VX_NET_HEADER_SIZE) {
        VXNetFrameHeader h;
        VXNetReadHeader(b.data() + at, b.size() - at, &h);
        // The lower bound on length also keeps the loop moving, since a length of 0 would never
        // advance, and it keeps the body's start from passing its end below.
        if (h.magic != VX_NET_MAGIC || h.length < VX_NET_HEADER_SIZE || h.length > VX_NET_MAX_FRAME) {
            ++at; // neither side sends such bytes; step over them so a fault shows as a missing message
            continue;
        }
        // The length counts the header too. If a message has length 40 and only 30 bytes are here,
        // it waits for the rest.
        if (b.size() - at < h.length)
            break;
        SentMessage m;
        m.frame = frame;
        m.channel = h.channel;
        m.id = h.messageId;
        m.body.assign(b.begin() + long(at + VX_NET_HEADER_SIZE), b.begin() + long(at + h.length));
        out->push_back(std::move(m));
        at += h.length;
    }
    // Erased once after the loop, so the bytes left over are moved down once and not for each
    // message.
    b.erase(b.begin(), b.begin() + long(at));
}

// Starts at index from, usually the size of the list noted before an action. The pointers lead
// into sent_, so use them before the next Pump, which may append and move the messages.
std::vector<const SentMessage*> Relay::SentSince(size_t from, uint32_t id) const {
    std::vector<const SentMessage*> out;
    for (size_t i = from; i < sent_.size(); ++i)
        if (sent_[i].id == id)
            out.push_back(&sent_[i]);
    return out;
}

// Never waits for data: it takes new connections, then passes on whatever each side has ready.
// Reading and recording go together, so a message is in the lists as soon as its last byte has
// been passed on.
void Relay::Pump(uint32_t frame) {
    if (listener_ < 0)
        return;
    for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        Link link;
        link.client = fd;
        link.server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(serverPort_);
        // When the server cannot be reached the client's side is closed as well, so the client
        // meets a lost connection and not a silent one.
        if (link.server < 0 || ::connect(link.server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            Close(link);
            continue;
        }
        // Only now, after connect: on a non-blocking socket connect would return before it was
        // done and count as failed.
        NonBlocking(link.client);
        NonBlocking(link.server);
        open_.push_back(link);
        // Counts every link ever made and does not go down when one closes, which lets a test
        // notice a reconnect.
        ++links_;
    }
    uint8_t buffer[65536];
    for (Link& link : open_) {
        bool gone = false;
        for (;;) {
            const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
            // A result of 0 is the peer's orderly close. EAGAIN only says that nothing more is
            // ready, and EINTR leaves the rest to the next Pump.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                gone = true;
                break;
            }
            if (n < 0)
                break;
            link.fromClient.insert(link.fromClient.end(), buffer, buffer + n);
            if (!WriteAll(link.server, buffer, size_t(n)))
                gone = true;
        }
        // Done even when the link is gone, so what the client sent just before closing is still
        // recorded.
        Cut(link.fromClient, frame, &sent_);
        // While holdServer_ is set the server's bytes stay unread in the socket, and they reach
        // the client in order once it is cleared. The client's own messages still go through.
        for (; !gone && !holdServer_;) {
            const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                gone = true;
                break;
            }
            if (n < 0)
                break;
            link.fromServer.insert(link.fromServer.end(), buffer, buffer + n);
            if (!WriteAll(link.client, buffer, size_t(n)))
                gone = true;
        }
        Cut(link.fromServer, frame, &received_);
        if (gone)
            Close(link);
    }
    // Removed after the loop, because erasing inside it would invalidate the iteration.
    std::erase_if(open_, [](const Link& l) { return l.client < 0; });
}

// ---- the session ----

SessionDriver::SessionDriver(const std::string& tag) {
    InstallationSpec spec;
    spec.fonts = false; // the sample brings its own
    harness_ = std::make_unique<ClientHarness>(spec);
    if (!tag.empty()) {
        // A second client of the same test keeps an installation of its own.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        harness_->folder = ScratchFolder(std::string("client-") + info->test_suite_name() + "-" + info->name() + "-" + tag);
    }
}

SessionDriver::~SessionDriver() {
    // Ends the client first, while the relay and the other members still exist, whatever order
    // they are declared in.
    harness_.reset();
}

bool SessionDriver::Open(const SampleServers& servers) { return Open(servers.DoorPort(), servers.WorldPort()); }

// The order matters: the relay listens first because its port is written into the installation,
// and beforeStart runs once the files exist but before the client reads them. Only the world
// connection goes through the relay; the door port is handed on as it is.
bool SessionDriver::Open(uint16_t doorPort, uint16_t worldPort) {
    if (!relay_.Listen(worldPort)) {
        ADD_FAILURE() << "the relay to the world server did not listen";
        return false;
    }
    VXSampleOptions options;
    options.folder = harness_->folder;
    options.doorPort = doorPort;
    options.worldPort = relay_.Port();
    std::string error;
    if (!VXBuildSample(options, &error)) {
        ADD_FAILURE() << "the sample installation: " << error;
        return false;
    }
    if (beforeStart)
        beforeStart(harness_->folder);
    if (GfxResult r = harness_->Start(); r != 0) {
        ADD_FAILURE() << "the client did not start: " << r;
        return false;
    }
    Frames(2);
    return true;
}

// The relay is pumped after the client's frame, so what the client sent in that frame can be
// recorded under that frame's counter.
void SessionDriver::Frame(uint32_t frameMs) {
    harness_->Frame(frameMs);
    NoteNumbers();
    relay_.Pump(Client().GetFrameCounter());
}

// Keeps a record of each overhead number when it first appears, since the effect may be gone by
// the time a test looks. If ids 4 and 5 were alive in the last frame and 5 and 6 are now, only 6
// is added.
void SessionDriver::NoteNumbers() {
    VXClientEffects& effects = Client().GetEffects();
    std::vector<uint32_t> alive;
    for (uint32_t id : effects.GetIds()) {
        auto* number = dynamic_cast<VXNumOverHead*>(effects.Find(id));
        if (!number)
            continue;
        alive.push_back(id);
        if (std::find(numbersAlive_.begin(), numbersAlive_.end(), id) == numbersAlive_.end())
            numbers_.push_back({Client().GetFrameCounter(), id, number->GetObjectId(), number->GetValue()});
    }
    // Only the present ids are kept, so an id that vanished and is used again counts as a new
    // number.
    numbersAlive_ = std::move(alive);
}

void SessionDriver::Frames(int n) {
    for (int i = 0; i < n; ++i)
        Frame();
}

// The condition is tested before the first frame, so one that already holds costs no frame.
// maxFrames bounds the client's time and realLimitMs the real time, which matters when a slow
// server leaves the frames idle.
bool SessionDriver::StepUntil(const std::function<bool()>& cond, int maxFrames, int realLimitMs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < maxFrames; ++i) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(realLimitMs))
            return false;
        Frame();
    }
    // Tests what the last frame brought about; with maxFrames 1 the condition is tested before and
    // after that frame.
    return cond();
}

// A control that is not found gives an all-zero rectangle, which Click takes as "not on the page".
VXUIRect SessionDriver::RectOf(uint32_t controlId) {
    VXUIRect r{};
    if (VXUIObject* c = UI().FindControl(controlId))
        c->GetScreenRect(&r);
    return r;
}

ScreenPoint SessionDriver::MiddleOf(uint32_t controlId) {
    const VXUIRect r = RectOf(controlId);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Looks at the control's own flag only; a hidden parent is not considered.
bool SessionDriver::IsShown(uint32_t controlId) {
    const VXUIObject* control = UI().FindControl(controlId);
    return control && (control->flags & VX_UI_VISIBLE) != 0;
}

// All three events are queued before a frame runs, so with frames 0 the client has not yet seen
// the click on return.
void SessionDriver::ClickAt(int x, int y, int frames) {
    platform::HeadlessWindowSystem& s = harness_->system;
    s.PushPointer(platform::EventKind::PointerMove, x, y);
    s.PushPointer(platform::EventKind::PointerDown, x, y, platform::mk::kLeftButton);
    s.PushPointer(platform::EventKind::PointerUp, x, y);
    Frames(frames);
}

bool SessionDriver::Click(uint32_t controlId) {
    const VXUIRect r = RectOf(controlId);
    if (r.left >= r.right || r.top >= r.bottom) {
        ADD_FAILURE() << "control " << controlId << " is not on page " << UI().pageId;
        return false;
    }
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

// Sends characters only, without key presses, to whatever has the focus, so click the editor
// first. A character beyond the 16-bit range goes as its two surrogates.
void SessionDriver::Type(const std::string& text) {
    for (char16_t unit : platform::FromUtf8(text))
        harness_->system.PushChar(unit);
    Frames(2);
}

// The key stays down over framesHeld whole frames, for actions that depend on holding; the last
// frame lets the client see the release.
void SessionDriver::PressKey(uint32_t key, int framesHeld) {
    harness_->system.PushKey(key, true);
    Frames(framesHeld);
    harness_->system.PushKey(key, false);
    Frames(1);
}

// Returns the id of the figure nearest the player, or 0 when none fits. On equal distance the
// lower id wins.
uint32_t SessionDriver::NearestMonsterOnScreen(bool livingOnly) {
    int ax = 0, ay = 0;
    // The result is not tested: the position is filled in even when the player is outside the
    // view.
    ObjectOnScreen(Client().GetLocalPlayerId(), &ax, &ay);
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t id = 5001; id <= 5020; ++id) {
        int x = 0, y = 0;
        // The margins leave out figures near the edges of the screen. Life gives -1 for an object
        // without life words, so livingOnly drops those too.
        if (!ObjectOnScreen(id, &x, &y) || x < 120 || x > 900 || y < 150 || y > 520 || (livingOnly && Life(id) <= 0))
            continue;
        // Squared distance is enough for comparing: a player at (512, 384) and a figure at (400,
        // 300) give 12544 + 7056 = 19600.
        const int64_t distance = int64_t(x - ax) * (x - ax) + int64_t(y - ay) * (y - ay);
        if (distance < bestDistance)
            best = id, bestDistance = distance;
    }
    return best;
}

// Sends what one key stroke gives in a window: key down, its control character if it has one, key
// up. A zero code means there is none, and that event is left out.
void SessionDriver::PressWindowKey(int32_t sdlKey, uint16_t modifiers) {
    platform::HeadlessWindowSystem& s = harness_->system;
    const uint32_t key = platform::VirtualKeyFromSdl(sdlKey);
    const uint32_t character = platform::ControlCharacterFromSdl(sdlKey, modifiers);
    if (key)
        s.PushKey(key, true);
    if (character)
        s.PushChar(char16_t(character));
    if (key)
        s.PushKey(key, false);
    Frames(2);
}

// Row 0 is the first one below the list's top edge. Whether the row holds anything is not tested,
// so wait for the list to fill first.
bool SessionDriver::ClickRow(uint32_t listId, int row) {
    auto* list = dynamic_cast<VXAniListControl*>(UI().FindControl(listId));
    if (!list) {
        ADD_FAILURE() << "list " << listId << " is not on page " << UI().pageId;
        return false;
    }
    const VXUIRect r = RectOf(listId);
    const int32_t height = list->rowHeight > 0 ? list->rowHeight : VX_LIST_DEFAULT_ROW_HEIGHT;
    // Aims at the middle of the row's height: with rows 20 high, row 2 is clicked 50 below the
    // top.
    ClickAt(r.left + 40, r.top + height * row + height / 2);
    return true;
}

std::u16string SessionDriver::TextOf(uint32_t controlId) {
    VXUIObject* c = UI().FindControl(controlId);
    const VXChar* t = c ? c->GetText() : nullptr;
    return t ? t : u"";
}

// The characters of the chat lines the client sent since message `from`: the text after the
// record's name (from byte 76), UTF-16 up to its terminator, with the runs' markup taken off
// (the text of every T = "..." run, joined; the wire writes the tags' brackets as \[ and \]).
std::vector<std::u16string> SessionDriver::ChatWire(size_t from) {
    // The text here still has its markup; ChatSent takes it off.
    std::vector<std::u16string> out;
    const std::vector<SentMessage>& sent = World().Sent();
    for (size_t i = from; i < sent.size(); ++i) {
        if (sent[i].id != 0x20000)
            continue;
        std::u16string wire;
        // The test on at + 1 keeps a body of odd length, or one without a terminator, from being
        // read past its end. A body that ends before byte 76 gives an empty line, so each chat
        // message still has its entry.
        for (size_t at = 76; at + 1 < sent[i].body.size(); at += 2) {
            const char16_t c = char16_t(sent[i].body[at] | sent[i].body[at + 1] << 8);
            if (!c)
                break;
            wire.push_back(c);
        }
        out.push_back(wire);
    }
    return out;
}

std::vector<std::u16string> SessionDriver::ChatSent(size_t from) {
    std::vector<std::u16string> out;
    for (const std::u16string& wire : ChatWire(from)) {
        std::u16string plain;
        // For the wire text \[T = "Hi"\]\[T = "yo"\] the result is "Hiyo". A message without a run
        // gives an empty entry, which keeps the indexes equal to ChatWire's.
        for (size_t at = wire.find(u"T = \""); at != std::u16string::npos; at = wire.find(u"T = \"", at)) {
            // Steps over the five characters of the opening mark to the first one of the text.
            at += 5;
            // A run ends with a quote and the tag's end, which the wire writes as \].
            size_t end = at;
            // A quote inside the text does not end the run; only one followed by the tag's end
            // does. If no end comes, the rest of the message is taken.
            while (end < wire.size() && !(wire[end] == u'"' && (wire.compare(end, 3, u"\"\\]") == 0 ||
                                                                 wire.compare(end, 2, u"\">") == 0)))
                ++end;
            plain += wire.substr(at, end - at);
            at = end;
        }
        out.push_back(plain);
    }
    return out;
}

// Joins the runs of each line, so a line made of several runs reads as one text.
std::vector<std::u16string> SessionDriver::ChatViewLines() {
    std::vector<std::u16string> lines;
    auto* view = dynamic_cast<VXChatBulletin*>(UI().FindControl(kVXSampleChatView));
    if (!view || !view->GetBox())
        return lines;
    for (uint32_t i = 0; i < view->GetBox()->GetLineCount(); ++i) {
        std::u16string text;
        for (const VXRichTextRun& run : view->GetBox()->GetLine(i)->runs)
            text += run.text;
        lines.push_back(text);
    }
    return lines;
}

std::u16string SessionDriver::ChatViewText() {
    std::u16string text;
    for (const std::u16string& line : ChatViewLines())
        text += line + u"\n";
    return text;
}

VXCommonMsgBox* SessionDriver::ShownMessageBox() {
    for (const VXUIFloatingEntry& e : UI().floating)
        if (auto* box = dynamic_cast<VXCommonMsgBox*>(e.control))
            return box;
    return nullptr;
}

// A row without cells gives an empty name and is not skipped, so an index here is also the row
// number for ClickRow.
std::vector<std::u16string> SessionDriver::Names(uint32_t listId) {
    std::vector<std::u16string> names;
    auto* list = dynamic_cast<VXAniListControl*>(UI().FindControl(listId));
    for (int32_t i = 0; list && i < list->GetRowCount(); ++i)
        names.push_back(list->GetRow(i).cells.empty() ? u"" : list->GetRow(i).cells[0].control->GetText());
    return names;
}

bool SessionDriver::LogOn(const std::string& account, const std::string& password) {
    if (!Click(kVXSampleAccountEditor))
        return false;
    Type(account);
    if (!Click(kVXSamplePasswordEditor))
        return false;
    Type(password);
    if (!Click(kVXSampleLogonButton))
        return false;
    // The page alone is not enough: PickServer clicks a row, so the list must have come from the
    // server too.
    return StepUntil([&] { return UI().pageId == kVXSampleServerPage && !Names(kVXSampleServerList).empty(); });
}

bool SessionDriver::PickServer(int row) {
    if (!ClickRow(kVXSampleServerList, row) || !Click(kVXSampleConnectButton))
        return false;
    return StepUntil([&] { return UI().pageId == kVXSampleCharacterPage && !Names(kVXSampleCharacterList).empty(); });
}

bool SessionDriver::InGame() { return Client().IsInGame() && Client().GetZone() && Client().GetLocalActor(); }

bool SessionDriver::EnterWith(int row) {
    if (!ClickRow(kVXSampleCharacterList, row) || !Click(kVXSampleEnterButton))
        return false;
    return StepUntil([&] { return InGame() && UI().pageId == kVXSampleGamePage; });
}

// A cell is 16 by 8 map pixels, and the point is its middle. Cell (10, 20) has its middle at (168,
// 164); with the view origin at (40, 100) that is screen point (128, 64). x and y are set even
// when the point is outside the view and the result is false.
bool SessionDriver::CellToScreen(int32_t cellX, int32_t cellY, int* x, int* y) {
    VXClientZone* zone = Client().GetZone();
    if (!InGame() || !zone)
        return false;
    int32_t left = 0, top = 0, width = 0, height = 0;
    zone->GetViewOrigin(&left, &top);
    zone->GetViewSize(&width, &height);
    *x = int(int64_t(cellX) * 16 + 8 - left);
    *y = int(int64_t(cellY) * 8 + 4 - top);
    return *x >= 0 && *y >= 0 && *x < width && *y < height;
}

bool SessionDriver::ClickCell(int32_t cellX, int32_t cellY) {
    int x = 0, y = 0;
    if (!CellToScreen(cellX, cellY, &x, &y)) {
        ADD_FAILURE() << "cell (" << cellX << ", " << cellY << ") is not on the screen";
        return false;
    }
    ClickAt(x, y);
    return true;
}

VXSimulationObject* SessionDriver::Object(uint32_t id) {
    VXSimulationObject* object = nullptr;
    return Client().GetObjectManager().Find(id, &object) == VX_OK ? object : nullptr;
}

// x and y are filled in whenever the object and the zone exist, even when the result is false
// because the place is outside the view.
bool SessionDriver::ObjectOnScreen(uint32_t id, int* x, int* y) {
    VXSimulationObject* object = Object(id);
    VXClientZone* zone = Client().GetZone();
    if (!object || !zone)
        return false;
    int32_t mx = 0, my = 0, left = 0, top = 0, width = 0, height = 0;
    object->GetMapPosition(&mx, &my);
    zone->GetViewOrigin(&left, &top);
    zone->GetViewSize(&width, &height);
    *x = mx - left;
    *y = my - top;
    return *x >= 0 && *y >= 0 && *x < width && *y < height;
}

// True only when the current frame's rectangle is not empty and its middle lies in the view, so a
// figure mostly off the screen does not count.
bool SessionDriver::DrawnRect(uint32_t id, VXRect* rect) {
    auto* performer = dynamic_cast<VXPerformer*>(Object(id));
    VXClientZone* zone = Client().GetZone();
    if (!performer || !zone)
        return false;
    VXSimulationAnimation* channel = performer->GetChannel(performer->GetFrameChannelIndex());
    VXSurfaceHolder* frame = nullptr;
    int32_t offsetX = 0, offsetY = 0;
    if (!channel || channel->GetFrame(&frame, &offsetX, &offsetY) != VX_OK || !frame)
        return false;
    int32_t mx = 0, my = 0, left = 0, top = 0, width = 0, height = 0;
    performer->GetMapPosition(&mx, &my);
    zone->GetViewOrigin(&left, &top);
    zone->GetViewSize(&width, &height);
    // Where the frame draws its picture: the anchor at the performer's place.
    rect->left = mx - offsetX - left;
    // With the performer at map (500, 400), an offset of (20, 60) and the view origin at (100,
    // 50), the picture starts at screen (380, 290).
    rect->top = my - offsetY - top;
    rect->right = rect->left + frame->GetWidth();
    rect->bottom = rect->top + frame->GetHeight();
    const int x = (rect->left + rect->right) / 2, y = (rect->top + rect->bottom) / 2;
    return rect->right > rect->left && rect->bottom > rect->top && x >= 0 && y >= 0 && x < width && y < height;
}

// True says that a click was made, not that it met the object: if no point of the figure shows,
// the middle is clicked all the same.
bool SessionDriver::ClickObject(uint32_t id, int frames) {
    VXRect r{};
    if (!DrawnRect(id, &r))
        return false;
    // The middle when it shows there; else the point nearest the middle where no other figure is
    // drawn over it, as a person clicks the part they see.
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    uint32_t hit = 0, picked = 0;
    // Nothing hit at the middle counts as showing too, since then no other figure covers it.
    const bool middleShows = Client().PickObjectAt(x, y, &hit, &picked) == VX_OK && (!hit || picked == id);
    int64_t best = middleShows ? 0 : INT64_MAX;
    // Tries every second pixel each way and keeps the point nearest the middle. A best of 0 from
    // the test above skips the search.
    for (int py = r.top; py < r.bottom && best != 0; py += 2)
        for (int px = r.left; px < r.right; px += 2) {
            if (Client().PickObjectAt(px, py, &hit, &picked) != VX_OK || !hit || picked != id)
                continue;
            const int64_t off = int64_t(px - (r.left + r.right) / 2) * (px - (r.left + r.right) / 2) +
                                int64_t(py - (r.top + r.bottom) / 2) * (py - (r.top + r.bottom) / 2);
            if (off < best)
                best = off, x = px, y = py;
        }
    ClickAt(x, y, frames);
    return true;
}

// Goes through the zone's children in their order and returns the first whose picture or name
// holds the point, or 0.
uint32_t SessionDriver::PictureAt(int x, int y) {
    VXClientZone* zone = Client().GetZone();
    uint32_t count = 0;
    if (zone)
        zone->GetChildCount(&count);
    int32_t left = 0, top = 0;
    if (zone)
        zone->GetViewOrigin(&left, &top);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        VXRect r{};
        if (zone->GetChild(i, &id) != VX_OK)
            continue;
        if (DrawnRect(id, &r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return id;
        // A drawn name takes a press as the picture does (the locked target's, a hovered one's).
        auto* performer = dynamic_cast<VXPerformer*>(Object(id));
        // The name's rectangle is in map pixels, so the view origin is taken off here; DrawnRect
        // has already done so for the picture.
        int32_t nl = 0, nt = 0, nr = 0, nb = 0;
        if (performer && performer->GetNameRect(&nl, &nt, &nr, &nb) && x >= nl - left && x < nr - left &&
            y >= nt - top && y < nb - top)
            return id;
    }
    return 0;
}

// The -1 tells an object that is absent or has no life words from one whose life is 0.
int32_t SessionDriver::Life(uint32_t id) {
    auto* performer = dynamic_cast<VXRecordPerformer*>(Object(id));
    return performer ? int32_t(performer->Words()[VXLifeWord::kLife]) : -1;
}

// The reverse of CellToScreen: the shifts divide by 16 and 8 and round down, so map positions
// (160, 160) to (175, 167) all give cell (10, 20).
bool SessionDriver::ActorCell(int32_t* cellX, int32_t* cellY) {
    VXSimulationObject* actor = Client().GetLocalActor();
    if (!actor)
        return false;
    int32_t mx = 0, my = 0;
    actor->GetMapPosition(&mx, &my);
    *cellX = mx >> 4;
    *cellY = my >> 3;
    return true;
}

// A bubble is matched by place, not by owner: its screen offset must equal the object's draw
// position less the view origin. Bubbles without lines are passed over.
VXHubbleBubbleBox* SessionDriver::BubbleOver(uint32_t id) {
    VXSimulationObject* object = Object(id);
    VXClientZone* zone = Client().GetZone();
    if (!object || !zone)
        return nullptr;
    int32_t x = 0, y = 0, left = 0, top = 0;
    object->GetDrawPosition(&x, &y);
    zone->GetViewOrigin(&left, &top);
    VXClientEffects& effects = Client().GetEffects();
    for (uint32_t effect : effects.GetIds()) {
        auto* bubble = dynamic_cast<VXHubbleBubbleBox*>(effects.Find(effect));
        int32_t bx = 0, by = 0;
        if (bubble && bubble->GetLineCount() > 0 && bubble->GetScreenOffset(&bx, &by) == VX_OK && bx == x - left &&
            by == y - top)
            return bubble;
    }
    return nullptr;
}

bool SessionDriver::Lying(uint32_t id) {
    auto* performer = dynamic_cast<VXPerformer*>(Object(id));
    uint32_t posture = 0;
    return performer && performer->GetPosture(&posture) == VX_OK && posture == 3;
}

// Both must be in the view, and the distances are strict: with dx 50, a figure 50 pixels away is
// not near.
bool SessionDriver::NearPlayer(uint32_t id, int dx, int dy) {
    int ax = 0, ay = 0, x = 0, y = 0;
    return ObjectOnScreen(Client().GetLocalPlayerId(), &ax, &ay) && ObjectOnScreen(id, &x, &y) &&
           std::abs(x - ax) < dx && std::abs(y - ay) < dy;
}

// The number before the name keeps the pictures in the order they were taken: the third call with
// "walk" writes 03-walk.png. A failed save uses up its number and returns an empty path.
std::string SessionDriver::Keep(const std::string& name) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", ++kept_);
    const std::string path = harness_->folder + "frames/" + number + name + ".png";
    return SaveFramePng(harness_->system.LastFrame(), path) ? path : std::string();
}

// A point outside the frame gives 0, the same as a pixel whose value is 0.
uint16_t SessionDriver::Pixel(int x, int y) {
    const platform::CapturedFrame& f = harness_->system.LastFrame();
    if (x < 0 || y < 0 || x >= f.width || y >= f.height)
        return 0;
    return f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
}

// Measures runs downwards, column by column, with the right and bottom edges included. A column of
// two matching pixels, one other and three matching gives 3.
int SessionDriver::LongestRun(const VXUIRect& rect, uint16_t colour) {
    int best = 0;
    for (int x = rect.left; x <= rect.right; ++x) {
        int run = 0;
        for (int y = rect.top; y <= rect.bottom; ++y) {
            run = Pixel(x, y) == colour ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// Only queues the request; the client meets it when a later frame runs.
void SessionDriver::RequestClose() {
    platform::Event close{};
    close.kind = platform::EventKind::CloseRequest;
    harness_->system.PushEvent(close);
}

// ---- helpers ----

SecondProcess::~SecondProcess() {
    // The stop file asks the other process to end by itself, and the wait gives it up to a minute.
    // If it never started there is nothing to wait for.
    if (started_) {
        WriteFile(stop_, "stop");
        child_.Wait(60000);
    }
}

// Runs this same test program again with one test chosen; the first flag lets that test be a
// disabled one, which an ordinary run leaves out.
bool SecondProcess::Start(const std::string& test) {
    started_ = child_.Start(platform::ProgramPath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test});
    return started_;
}

std::u16string WithoutSpaces(std::u16string text) {
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    return text;
}

// Moves on by one character after each find, so overlapping matches count: "aa" is in "aaa" twice.
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace vxtest
