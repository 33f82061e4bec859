// A headless session for end-to-end tests: the sample installation (tools/vxsample) built in the
// test's folder, the sample's door and world servers (tests/client/sample_servers.py) on loopback,
// the real client on the headless window system with a fake clock, frames stepped by the test, a
// person's input at the controls' rectangles (read from the pages by control id) and at map cells,
// and frames kept as PNG files on request.
//
// The client reaches the world server through a relay in this process that the driver pumps after
// every frame, so each message the client sends is known with the frame that sent it, and a test
// can cut the link as a server would.
#pragma once

#include "core/VXTypes.h"
#include "tests/client/ClientHarness.h"
#include "tests/support/ChildProcess.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VXCommonMsgBox;
class VXHubbleBubbleBox;
class VXPerformer;
class VXSimulationObject;

namespace vxtest {

// tests/client/sample_servers.py as a child process: the door (account "demo", password
// "vexmoor") and the world server on ports the system picks.
class SampleServers {
public:
    SampleServers() = default;
    ~SampleServers() { Stop(); }
    SampleServers(const SampleServers&) = delete;
    SampleServers& operator=(const SampleServers&) = delete;

    // Starts them with a folder of their own under the build tree; extra arguments are passed on
    // (a seed, say). False when they did not listen within a generous real-time limit.
    bool Start(const std::string& name, const std::vector<std::string>& extra = {});
    void Stop();
    uint16_t DoorPort() const { return door_; }
    uint16_t WorldPort() const { return world_; }
    // An order on the servers' control channel, which only tests reach (sample_servers.py
    // --control): "fell NAME" fells that character in the world at once. The servers' answer
    // line ("ok" or why not); empty when they did not answer within a generous real-time limit.
    std::string Order(const std::string& line) const;
    // What they printed so far (one line a step of the road).
    std::string Log() const;
    bool WaitForLog(const std::string& text, int limitMs = 10000) const;

private:
    std::string folder_;
    ChildProcess servers_;
    uint16_t door_ = 0, world_ = 0, control_ = 0;
};

// One message the client sent to the world server, with the client's frame counter of the frame
// that sent it.
struct SentMessage {
    uint32_t frame = 0;
    uint32_t channel = 0;
    uint32_t id = 0;
    std::vector<uint8_t> body;
    // Little-endian word i of the body; 0 past its end.
    uint32_t Word(size_t i) const;
};

// A loopback relay between the client and one server. Pump() moves what either side holds,
// without waiting; the frames of both sides are cut and recorded on the way.
class Relay {
public:
    Relay() = default;
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Listens on a port the system picks; the server is 127.0.0.1:serverPort.
    bool Listen(uint16_t serverPort);
    uint16_t Port() const { return port_; }
    // Accepts a waiting client, forwards both ways; frames from the client get this frame number.
    void Pump(uint32_t frame);
    // Closes both sides of every link, as a server that drops the client.
    void Drop();
    // While held, what the server sends waits in the link and goes on once let go: a slow server.
    void HoldServer(bool hold) { holdServer_ = hold; }
    const std::vector<SentMessage>& Sent() const { return sent_; }
    // The messages of one id the client sent since message `from` of Sent().
    std::vector<const SentMessage*> SentSince(size_t from, uint32_t id) const;
    // What the server sent, top-level frames as they went on to the client (a batch is one
    // frame), with the frame after which the relay passed them on.
    const std::vector<SentMessage>& Received() const { return received_; }
    int Links() const { return links_; }

private:
    struct Link {
        int client = -1, server = -1;
        std::vector<uint8_t> fromClient, fromServer;
    };
    void Close(Link& link);
    static void Cut(std::vector<uint8_t>& bytes, uint32_t frame, std::vector<SentMessage>* out);

    int listener_ = -1;
    uint16_t port_ = 0, serverPort_ = 0;
    std::vector<Link> open_;
    std::vector<SentMessage> sent_, received_;
    int links_ = 0;
    bool holdServer_ = false;
};

// SDL's key codes (SDL_keycode.h) of the keys the session tests press through PressWindowKey.
namespace sdlkey {
constexpr int32_t kBackspace = 8;
constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;
constexpr int32_t kDelete = 0x7F;
constexpr int32_t kF4 = 0x4000003D;
constexpr int32_t kF11 = 0x40000044;
constexpr int32_t kRight = 0x4000004F;
constexpr int32_t kLeft = 0x40000050;
constexpr int32_t kDown = 0x40000051;
constexpr int32_t kUp = 0x40000052;
constexpr int32_t kKeypadEnter = 0x40000058;
constexpr int32_t kC = 'c';
constexpr int32_t kV = 'v';
// A modifier held with a key (SDL's KMOD_LCTRL).
constexpr uint16_t kModCtrl = 0x0040;
} // namespace sdlkey

// A number over a head that the client started, as its effect list held it after a frame.
struct ShownNumber {
    uint32_t frame = 0;
    uint32_t effectId = 0;
    uint32_t objectId = 0;
    int32_t value = 0;
};

// A point on the screen.
struct ScreenPoint {
    int x = 0, y = 0;
};

class SessionDriver {
public:
    // The harness folder is named after the running test (and tag, for a second client).
    explicit SessionDriver(const std::string& tag = "");
    ~SessionDriver();

    // Builds the sample installation for the servers (the world through the relay) and starts
    // the client on it up to its first frames. False with a test failure recorded.
    bool Open(const SampleServers& servers);
    // The same against servers that run elsewhere (another process's).
    bool Open(uint16_t doorPort, uint16_t worldPort);
    // Run by Open on the installation's folder once it is built, before the client starts (a
    // test that damages a file of it).
    std::function<void(const std::string& folder)> beforeStart;

    // ---- frames ----
    // One frame: waiting input, the frame step, the clock moved on, the relay pumped.
    void Frame(uint32_t frameMs = 11);
    void Frames(int n);
    // Frames until cond holds, at most maxFrames (the client's own clock: a walk, a tick) and a
    // real-time limit, roomy enough for a loaded machine.
    bool StepUntil(const std::function<bool()>& cond, int maxFrames = 100000, int realLimitMs = 60000);
    // Frames until cond holds, bounded by real time only: for what waits on the servers, whose
    // clock is the wall's however fast frames go.
    bool WaitFor(const std::function<bool()>& cond, int realLimitMs = 60000) {
        return StepUntil(cond, INT_MAX, realLimitMs);
    }

    // ---- a person at the window ----
    // A control's rectangle on the screen, from the page; empty when it is not on the page.
    VXUIRect RectOf(uint32_t controlId);
    // The middle of that rectangle.
    ScreenPoint MiddleOf(uint32_t controlId);
    // Whether a control is on the page and visible.
    bool IsShown(uint32_t controlId);
    bool Click(uint32_t controlId);
    void ClickAt(int x, int y, int frames = 3);
    // UTF-8 text typed as the SDL window hands it on: one character event a UTF-16 unit (a
    // letter outside the first plane is two).
    void Type(const std::string& text);
    // A key pressed and released (a virtual-key code of platform/Window.h).
    void PressKey(uint32_t key, int framesHeld = 1);
    // A key pressed and released as the SDL window hands it on (an SDL key code): the virtual
    // key down, the control character it types (Enter 13, Backspace 8, with sdlkey::kModCtrl
    // Ctrl+C 3...), the virtual key up.
    void PressWindowKey(int32_t sdlKey, uint16_t modifiers = 0);
    // A row of a list on its first page.
    bool ClickRow(uint32_t listId, int row);
    // A control's text; empty when it has none or is not on the page.
    std::u16string TextOf(uint32_t controlId);
    // The message box standing in the floating windows; null when none.
    VXCommonMsgBox* ShownMessageBox();
    // The first cell's text of every row of a list.
    std::vector<std::u16string> Names(uint32_t listId);
    // The characters of the chat lines the client sent since message `from` of World().Sent(),
    // the runs' markup taken off.
    std::vector<std::u16string> ChatSent(size_t from);
    // The texts of those lines as they went on the wire.
    std::vector<std::u16string> ChatWire(size_t from);
    // Each line of the chat view as its runs' text.
    std::vector<std::u16string> ChatViewLines();
    // The chat view's lines, each followed by a line break.
    std::u16string ChatViewText();

    // ---- the road into the game ----
    bool LogOn(const std::string& account = "demo", const std::string& password = "vexmoor");
    // Picks a server (row from 0), Connect; true once the character list shows.
    bool PickServer(int row);
    // Picks a character (row from 0), Enter; true once the client is in game with its actor and
    // the game page is shown.
    bool EnterWith(int row);
    bool InGame();

    // ---- the world ----
    // The screen point of a map cell's centre (16 x 8 pixels a cell) through the zone's view
    // origin; false out of game or off the screen.
    bool CellToScreen(int32_t cellX, int32_t cellY, int* x, int* y);
    bool ClickCell(int32_t cellX, int32_t cellY);
    // The speech bubble that follows an object (its followed point on the screen is the
    // object's); null when none does.
    VXHubbleBubbleBox* BubbleOver(uint32_t id);
    // The screen point of a world object's map position; false when it is not on the screen.
    bool ObjectOnScreen(uint32_t id, int* x, int* y);
    // The screen rectangle of the picture a performer drew last (its frame channel's frame where
    // the frame put it); false when it has drawn none or the picture's middle is off the screen.
    bool DrawnRect(uint32_t id, VXRect* rect);
    // A click in the middle of that picture, or where it shows nearest the middle when another
    // figure is drawn over it, as a person clicks what they see; false when nothing is drawn.
    bool ClickObject(uint32_t id, int frames = 2);
    // The performer (the player's own included) whose picture or drawn name holds a screen point,
    // so that a click there takes it rather than the ground; 0 when none does.
    uint32_t PictureAt(int x, int y);
    VXSimulationObject* Object(uint32_t id);
    // The sample's monster nearest the actor among those well inside the screen (the living
    // ones alone when asked); 0 when none.
    uint32_t NearestMonsterOnScreen(bool livingOnly = false);
    // A performer's life (record word 58); -1 when there is no such performer.
    int32_t Life(uint32_t id);
    // The cell the local actor stands on.
    bool ActorCell(int32_t* cellX, int32_t* cellY);
    // Whether a performer lies fallen (posture 3).
    bool Lying(uint32_t id);
    bool PlayerLying() { return Lying(Client().GetLocalPlayerId()); } // the player's own
    // Whether an object shows within dx by dy pixels (exclusive) of the player on the screen.
    bool NearPlayer(uint32_t id, int dx, int dy);
    // Every number over a head the client has started since Open, in order. The effect list is
    // read after each frame: a number lives at least until the next frame's effect pass, so none
    // is missed however short it shows.
    const std::vector<ShownNumber>& Numbers() const { return numbers_; }

    // ---- pictures ----
    // What the window shows now, as frames/<name>.png in the harness folder; the path, empty on failure.
    std::string Keep(const std::string& name);
    // The presented pixel (5-6-5) at a screen point; 0 outside.
    uint16_t Pixel(int x, int y);
    // The longest upright run of one colour (5-6-5) inside a rectangle of the last presented
    // frame (a caret is such a run).
    int LongestRun(const VXUIRect& rect, uint16_t colour);
    // The window's close request, as the window manager's close button sends it.
    void RequestClose();

    ClientHarness& Harness() { return *harness_; }
    VXSimulationClientManager& Client() { return harness_->Client(); }
    VXUIManager& UI() { return harness_->UI(); }
    Relay& World() { return relay_; }
    const std::string& Folder() const { return harness_->folder; }

private:
    void NoteNumbers();

    std::unique_ptr<ClientHarness> harness_;
    Relay relay_;
    int kept_ = 0;
    std::vector<ShownNumber> numbers_;
    std::vector<uint32_t> numbersAlive_;
};

// A session on the sample servers logged on, on the second server, with the character of `row`
// in game and 30 frames played; `ready` says whether it got there.
struct InGameSession {
    explicit InGameSession(const SampleServers& servers, int row = 1) {
        ready = d.Open(servers) && d.LogOn() && d.PickServer(1) && d.EnterWith(row);
        if (ready)
            d.Frames(30);
    }
    SessionDriver d;
    bool ready = false;
};

// This test program again in a process of its own, running one disabled test: a second client
// (the window system, clock and published manager are one a process), which reads what it needs
// from variables the caller sets before Start. On every way out it is asked to stop by the file
// `stopFile`, given a minute, then ended.
class SecondProcess {
public:
    explicit SecondProcess(std::string stopFile) : stop_(std::move(stopFile)) {}
    ~SecondProcess();
    SecondProcess(const SecondProcess&) = delete;
    SecondProcess& operator=(const SecondProcess&) = delete;
    // Runs the test named "Suite.DISABLED_Name".
    bool Start(const std::string& test);

private:
    std::string stop_;
    ChildProcess child_;
    bool started_ = false;
};

// Text with its spaces taken out (a line wrapped in the chat view loses the space it broke at).
std::u16string WithoutSpaces(std::u16string text);
// How many times `what` stands in `text` (overlaps counted).
size_t Occurrences(const std::string& text, const std::string& what);

} // namespace vxtest
