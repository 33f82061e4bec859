// The client's central object, one for the life of the program: it owns the managers, the script
// engine, the sound device and the connection, keeps the game state, holds the event queue through
// which every part talks, and its Update is the body of each frame. Out of game (logon, server and
// character pages) every event the script leaves goes to the user interface.
#pragma once

#include "client/VXClientConfig.h"
#include "client/VXClientHosts.h"
#include "client/VXDrawOrder.h"
#include "core/VXEvent.h"
#include "core/VXMsgParam.h"
#include "core/VXObject.h"
#include "core/VXRandom.h"
#include "core/VXResult.h"
#include "core/VXString.h"
#include "core/ZContext.h"
#include "platform/AudioSink.h"
#include "resources/VXFontManager.h"
#include "resources/VXResourceObjectManager.h"
#include "resources/VXResourceStringManager.h"
#include "script/VXSEDEL.h"
#include "ui/VXUIManager.h"
#include "world/VXScriptData.h"
#include "world/VXSimulationObject.h"
#include "world/effects/VXClientEffects.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VXActor;
class VXClientZone;
class VXEffectResourceManager;
class VXSimulationAnimationResourceManager;
class VXNetConnection;
class VXSoundDevice;
class VXSurfaceHolder;
struct VXSkillUseRequest;
namespace platform {
class Window;
}

inline constexpr uint32_t VX_CLIENT_PARAM_TABLES = VX_PARAM_TABLES;
// Sound device of the client: 44100 Hz, six buffers of 4096 bytes.
inline constexpr uint32_t VX_CLIENT_SOUND_RATE = 44100;
inline constexpr uint32_t VX_CLIENT_SOUND_BUFFER_BYTES = 4096;
inline constexpr uint32_t VX_CLIENT_SOUND_BUFFERS = 6;
// A frame never mixes more buffers than the device has, whatever the sink reports.
inline constexpr uint32_t VX_CLIENT_MIX_PER_FRAME = VX_CLIENT_SOUND_BUFFERS;
// The event pass: at most this long a frame; a queue longer than the limit is dropped whole.
inline constexpr uint32_t VX_CLIENT_EVENT_BUDGET_MS = 50;
inline constexpr size_t VX_CLIENT_EVENT_QUEUE_LIMIT = 1024;
// Protocol value sent in the logon frame and in 0x41006.
inline constexpr uint32_t VX_CLIENT_PROTOCOL = 0x20000;
inline constexpr uint32_t VX_CLIENT_NAME_COLOUR = 0xC0FFC0;
// A state frame lists at most this many visible objects: 60 + 4n bytes within one frame.
inline constexpr uint32_t VX_CLIENT_STATE_MAX_IDS = 4081;
// Two selections of one object within this time use the prepared skill.
inline constexpr uint32_t VX_CLIENT_TARGET_REPEAT_MS = 300;
// The input event the application queues when the window loses the keys (the releases of keys
// held then go elsewhere); queued so that it comes after the keys that came before it.
inline constexpr uint32_t VX_INPUT_KEYS_LOST = 0x1040;
// Skill use: the request and the world server's reply.
inline constexpr uint32_t VX_MSG_SKILL_USE = 0x45000;
inline constexpr uint32_t VX_MSG_SKILL_REPLY = 0x45001;

// The repeat window: no two frames of one identifier go out within 500 ms. What becomes of a
// frame the window holds back depends on what it carries.
enum class VXRepeatRule : uint8_t {
    None,       // not under the window (script messages)
    // A report the next one makes stale (walking progress, the state frame): dropped when the
    // last frame sent has its identifier and is less than 500 ms old.
    Thin,
    Keep,       // a request: held until the window lets it go; the same frame again is dropped
    KeepEvery,  // every one counts, the same twice included (chat lines, skill uses): held
    KeepLatest, // a walk order, the target lock: held; a newer one takes a waiting one's place
};

class VXSimulationClientManager : public VXObject {
public:
    VXSimulationClientManager();
    // Saves the configuration, deletes queued events and releases everything owned.
    ~VXSimulationClientManager() override;
    VXSimulationClientManager(const VXSimulationClientManager&) = delete;
    VXSimulationClientManager& operator=(const VXSimulationClientManager&) = delete;

    // Creates the owned managers, the sound device and the connection, publishes the client,
    // resets the script globals and registers the script-callable functions. 0 or the first failure.
    VXResult Init() override;
    VXResult SetBackBuffer(VXSurfaceHolder* holder);
    // Stores the screen size and (re)creates the three work surfaces at that size.
    VXResult Resize(int32_t width, int32_t height);
    // Strings, fonts, the configuration again, the socket library, the client script and the
    // sound output. Returns the sound open's result (the client plays on silently when it fails),
    // or the connection start's result.
    VXResult Start(platform::Window* window);
    // Word filter, back buffer and fonts for the user interface, then page 1 (or 4).
    VXResult StartUserInterface(uint32_t alternative);
    // What Start and StartUserInterface found missing or damaged that the client cannot run
    // without (the configuration, the text font, the client script, the first page), each with
    // its path and reason (UTF-8); empty when the installation is whole. Lesser faults (a user
    // or options file that cannot be read, another font) are said on standard error only.
    const std::vector<std::string>& StartProblems() const { return startProblems_; }
    // One frame.
    VXResult Update();

    // The queue owns the event from here on, also when it cannot be queued (then it is deleted).
    VXResult PostEvent(VXEvent* event);
    VXResult PostEventWithParams(uint32_t kind, uint32_t id, uint32_t count, const int32_t* values);

    // Closes the sound device, then shuts the connection down with its farewell.
    VXResult Shutdown();
    // The link is gone: close it, drop the world, leave the game and go back to page 1.
    VXResult OnConnectionLost();

    VXResult InitBasePath();
    VXResult ReadConfig();
    VXResult SaveConfig();
    VXResult LoadClientScript();

    // ---- outgoing messages (VXClientSend.cpp) ----
    // 1 when id equals the last sent identifier and fewer than 500 ms passed; else remembers (id, now).
    VXResult SuppressRepeat(uint32_t id, uint32_t* suppressed);
    // A frame the window holds back goes out later as the rule says (0 when held or dropped);
    // the sender itself makes a walk order (0x42004) and the target lock (0x42003) KeepLatest.
    VXResult SendLogonMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                              VXRepeatRule rule = VXRepeatRule::Keep);
    VXResult SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                              VXRepeatRule rule = VXRepeatRule::Keep);
    // A game record of the local actor. Nothing is sent, and the repeat window is left alone,
    // when the record cannot be made (no actor, an id the client does not send).
    VXResult SendGameMessage(uint32_t id);
    // Script value records of globals #source[i] under destination numbers; not suppressed.
    // A chat line of the local actor (channel 3). 0 and nothing sent for an empty text;
    // VX_E_NOT_FOUND without a local actor; VX_E_RANGE for a text over 8,138 characters. A line
    // within 500 ms of the last chat frame waits its turn; onSent runs once the line went out.
    VXResult SendChat(uint32_t first, uint32_t second, std::u16string_view text,
                      std::function<void()> onSent = {});
    // Sends what the repeat window held back, in order, as far as the window now allows; held
    // frames of a link that is gone are dropped. Once a frame.
    void SendHeldFrames();
    size_t HeldFrameCount() const { return held_.size(); }
    VXResult SendScriptMessage(uint32_t scriptId, uint32_t count, const uint32_t* sources, const uint32_t* destinations);
    VXResult SendScriptMessage2(uint32_t scriptId, uint32_t count, const uint32_t* sources,
                                const uint32_t* destinations);
    // The skill-use request (0x45000); VX_E_SKILL for any other identifier, else 0 whatever the
    // connection did.
    VXResult SendMessage45000(uint32_t id, const VXSkillUseRequest& request);
    VXResult ConnectDoorServer();
    VXResult ConnectWorldServer();
    VXResult GotoServerList();
    VXResult GotoCharList();

    // ---- incoming messages (VXClientDispatch.cpp) ----
    // Acts on one checked frame (header and body) held in a buffer of `capacity` bytes.
    VXResult OnMessage(const uint8_t* frame, size_t capacity);
    // Numbers over heads (0x45003): the parts a value is shown in, each with its delay, paced
    // after the previous numbers' tick `last`; *pace receives the new pacing tick.
    struct NumberShown {
        int32_t value;
        uint32_t delayMs;
    };
    static void PlanNumbers(int64_t value, int32_t pieces, uint32_t now, uint32_t last, std::vector<NumberShown>* shown,
                            uint32_t* pace);
    uint32_t GetNumberPaceTick() const { return numberPaceTick_; }

    // ---- world ----
    // Clears the world and enters zone zoneId on map mapId: the new zone is created, opened,
    // prepared and registered. VX_E_OUT_OF_MEMORY when it cannot be created; the map's error
    // (its box shown) when the map does not open, and no zone is left: the leave (0x41003) went
    // to the server before the box.
    VXResult EnterZone(uint32_t zoneId, uint32_t mapId);
    // Registers the object, then enters it in the zone's list of its type and starts the
    // animation its record names (word 153) as its attached effect. The manager's refusal is
    // returned and the caller keeps the object.
    VXResult AddWorldObject(VXSimulationObject* object);
    // Starts an animation on a world object as an effect (drawn on the zone's surface, endless
    // when looping); its identifier in effectId. Virtual so tests can watch what starts.
    virtual VXResult CreateEffectPlayer(uint32_t objectId, uint32_t animationId, int32_t start, uint32_t layer,
                                        uint32_t looping, uint32_t* effectId);

    // ---- world and effect operations (VXClientWorldOps.cpp) ----
    // Takes the object out of the zone, removes its attached effect and deletes it; a locked
    // target lets go of the lock and its marker first. The local actor and the zone are refused
    // (VX_E_BAD_ARG): the client holds them.
    VXResult RemoveWorldObject(uint32_t id);
    VXResult AddEffect(VXEffectObject* effect);
    VXResult RemoveEffectById(uint32_t id);
    // Every object and effect gone, and every identifier the client kept of them forgotten.
    VXResult ClearWorld();
    VXResult BuildDrawOrder();
    // (x, y) on the screen; the last visible object in the zone's order that reports a hit.
    VXResult PickObjectAt(int32_t x, int32_t y, uint32_t* hit, uint32_t* id);
    VXResult DrawGameGrid();
    // Locks a target and tells the server; nothing when it is already the locked one.
    VXResult SetTarget(uint32_t id);
    // The player selects an object: lock, name, marker, 0x42003, and a prepared skill used on
    // the second selection of the same object within 300 ms.
    VXResult HandleTargetMessage(uint32_t id);
    VXResult CastEffectOnTarget(uint32_t id);
    // The lock lets go: no locked target, its selection marker removed, and the object, when it
    // is still there, shown unselected (user value 0, no name). Tells the server nothing.
    void ReleaseTarget();
    VXResult ReplaceObjectEffect(uint32_t objectId, uint32_t animationId, int32_t loopMode, uint32_t* effectId);
    VXResult UpdateSkillEffect(int32_t x, int32_t y, uint32_t animationId, int32_t loops);
    VXResult ShowChatBubble(uint32_t objectId, uint32_t durationMs, const VXChar* text);
    VXResult ShowNumberOverHead(uint32_t objectId, int32_t value, uint32_t delayMs, int32_t direction, int32_t mode,
                                int32_t style);
    // Weather over the view; the new effect becomes the running weather.
    VXResult StartSnow();
    VXResult StartRain();
    // The state frame 0x42008: position, loaded rectangle and the visible objects (at most
    // VX_CLIENT_STATE_MAX_IDS). VX_E_NOT_FOUND out of game.
    VXResult SendStateFrame();
    VXClientEffects& GetEffects() { return effects_; }
    const std::vector<uint32_t>& GetDrawOrder() const { return drawOrder_; }
    // Whether draw-order entry i is a ground effect (its id has bit 31 set); an object's id may
    // have that bit too.
    bool IsDrawOrderEffect(size_t i) const { return i < drawKinds_.size() && drawKinds_[i] != 0; }
    uint32_t GetSelectionMarkerId() const { return markerId_; }
    uint32_t GetWeatherEffectId() const { return weatherId_; }
    void SetWeatherEffectId(uint32_t id) { weatherId_ = id; }
    uint32_t GetNearestObjectId() const { return nearestId_; }

    // Built-in handlers of what the script did not take.
    VXResult OnInputEvent(VXEvent* event);
    VXResult OnScriptRequest(VXEvent* event);

    // ---- input (VXClientInput.cpp) ----
    bool IsKeyWalkOn() const { return keyWalk_ != 0; }
    // Set by a pointer down on the ground, cleared by the pointer's release.
    bool IsPointerHeld() const { return pointerHeld_ != 0; }
    // The performer whose name the pointer shows (0 for none).
    uint32_t GetHighlightedId() const { return highlightedId_; }

    // Sounds "resource\sound\%05d.s03" under the base folder.
    VXResult PlaySoundFile(uint32_t soundId, uint32_t music, uint32_t* handle, uint32_t delayMs, uint32_t volume,
                           uint32_t loop);
    void StopSound(uint32_t handle);
    VXResult PlayMusic(uint32_t soundId, uint32_t volume, uint32_t loop);

    // Saves the back buffer as "Screenshot\<date and time>.png" under the base folder and says so
    // in the chat view. A shot taken in the same second as an earlier one gets a number after the
    // time instead of replacing it.
    VXResult SaveScreen();
    VXResult SaveScreenAt(const std::tm& local);
    // The path of the last shot saved (host form), empty before any.
    const std::string& GetLastScreenshot() const { return lastShot_; }

    // ---- state ----
    VXMsgParam* GetScriptGlobals() { return globals_; }
    // Table i (0-15); null above 15.
    VXParamTable* GetParamTable(uint32_t index) {
        VXParamTable* table = nullptr;
        return tables_.GetParamTable(index, &table) == VX_OK ? table : nullptr;
    }
    VXResult GetParamTable(uint32_t index, VXParamTable** table) { return tables_.GetParamTable(index, table); }
    // Frees table i's cells; VX_E_RANGE above 15.
    VXResult ClearParamTable(uint32_t index) { return tables_.ClearParamTable(index); }
    VXSEDEL& GetScriptEngine() { return script_; }
    VXUIManager& GetUIManager() { return ui_; }
    VXFontManager& GetFontManager() { return fonts_; }
    VXResourceStringManager& GetStringManager() { return strings_; }
    VXResourceObjectManager& GetResourceManager() { return resources_; }
    VXEffectResourceManager* GetEffectResourceManager() const { return effectResources_.get(); }
    // The performers' animation cache (its base folder is the installation's).
    VXSimulationAnimationResourceManager* GetAnimationManager() const { return animations_.get(); }
    VXNetConnection* GetConnection() const { return connection_.get(); }
    VXSoundDevice* GetSoundDevice() const { return sound_.get(); }
    VXClientConfig& GetConfig() { return config_; }
    VXSurfaceHolder* GetBackBuffer() const { return backBuffer_; }
    VXSurfaceHolder* GetWorkSurface(int i) const { return i >= 0 && i < 3 ? work_[i].get() : nullptr; }
    VXRandom& GetRandom() { return random_; }
    // The base folder with a trailing separator.
    const std::u16string& GetBasePath() const { return config_.GetBasePath(); }
    size_t GetQueuedEventCount() const { return queue_.size(); }
    // The queued event at an index (0 is the next to be handled); null past the end.
    const VXEvent* PeekEvent(size_t index) const { return index < queue_.size() ? queue_[index].get() : nullptr; }
    // The audio sink the sound device plays through instead of the SDL one (tests); before Init.
    void SetSoundSink(std::unique_ptr<platform::AudioSink> sink) { soundSink_ = std::move(sink); }
    uint32_t GetFrameCounter() const { return frameCounter_; }
    uint32_t GetFrameTick() const { return frameTick_; }
    platform::Window* GetMainWindow() const { return window_; }
    uint32_t GetMusicHandle() const { return musicHandle_; }
    uint32_t GetMusicId() const { return musicId_; }
    bool IsInGame() const { return inGame_ != 0; }
    bool IsRunning() const { return running_ != 0; }
    void SetRunning(bool on) { running_ = on ? 1 : 0; }
    uint32_t GetClientType() const { return config_.clientType; }
    VXMsgParam* GetSharedEventArgument() { return &sharedArgument_; }
    VXClientUIHost& GetUIHost() { return uiHost_; }
    void GetItemCooldown(uint32_t* start, uint32_t* duration) const {
        *start = cooldownStart_;
        *duration = cooldownDuration_;
    }
    void SetItemCooldown(uint32_t start, uint32_t duration) {
        cooldownStart_ = start;
        cooldownDuration_ = duration;
    }

    // Logon state.
    struct ServerEntry {
        uint32_t id = 0;
        std::u16string name;
        std::u16string address;
    };
    const std::vector<ServerEntry>& GetServers() const { return servers_; }
    const std::u16string& GetAccountName() const { return accountName_; }
    const std::u16string& GetPassword() const { return password_; }
    uint32_t GetChosenServerId() const { return chosenServerId_; }
    uint32_t GetLocalPlayerId() const { return localPlayerId_; }
    uint32_t GetCharacterCount() const { return characterCount_; }
    uint32_t GetLockedTarget() const { return lockedTargetId_; }

    // World state: the object manager, the current zone and the local actor (null out of game).
    VXSimulationObjectManager& GetObjectManager() { return objects_; }
    VXClientZone* GetZone() const { return zone_; }
    VXActor* GetLocalActor() const { return localActor_; }

    // Counters of the frame's passes, for diagnosis and tests.
    struct Counters {
        uint32_t memoryPolls = 0;
        uint32_t mixed = 0;          // buffers mixed in the last frame
        uint32_t frames = 0;         // checked frames cut from the connection
        uint32_t eventsDiscarded = 0;
        uint32_t messages = 0;       // messages handed to OnMessage, batches and inner ones included
    };
    const Counters& GetCounters() const { return counters_; }

private:
    void MixSound();
    // Adds "<what> cannot be read: <path>: <why>." for a file that did not load.
    void NoteStartProblem(const char* what, const std::u16string& path, const char* notLoaded);
    void HandleEvents();
    void DispatchEvent(VXEvent* event);
    void ReadFrames();
    VXString SoundPath(uint32_t soundId) const;

    VXParamTables tables_;
    VXSimulationObjectManager objects_;
    VXResourceObjectManager resources_;
    ZContext zlib_;
    uint32_t inGame_ = 0;
    uint32_t running_ = 1;
    std::unique_ptr<VXEffectResourceManager> effectResources_;
    VXFontManager fonts_;
    std::vector<std::string> startProblems_;
    VXSEDEL script_;
    VXUIManager ui_;
    uint32_t protocol_ = VX_CLIENT_PROTOCOL;
    std::deque<std::unique_ptr<VXEvent>> queue_;
    VXResourceStringManager strings_;
    std::unique_ptr<VXNetConnection> connection_;
    std::unique_ptr<VXSoundDevice> sound_;
    VXSurfaceHolder* backBuffer_ = nullptr;
    int32_t screenWidth_ = 0, screenHeight_ = 0;
    uint32_t frameCounter_ = 0, frameTick_ = 0;
    uint32_t nameColour_ = VX_CLIENT_NAME_COLOUR;
    uint32_t musicId_ = 0, musicLoop_ = 0, musicHandle_ = 0;
    platform::Window* window_ = nullptr;
    std::unique_ptr<VXSurfaceHolder> work_[3];
    VXRandom random_;
    VXClientConfig config_;
    VXMsgParam globals_[VX_SCRIPT_GLOBAL_COUNT];
    VXMsgParam sharedArgument_;
    uint32_t cooldownStart_ = 0, cooldownDuration_ = 0;
    std::string lastShot_;
    Counters counters_;
    VXClientUIHost uiHost_;
    VXClientScriptHost scriptHost_;
    VXClientDataHost dataHost_;
    VXResult SendFrame(uint32_t channel, uint32_t id, const std::vector<uint8_t>& body, VXRepeatRule rule,
                       std::function<void()> onSent = {});
    // A whole frame (header written, sums not yet) through the repeat window.
    VXResult SendUnderWindow(std::vector<uint8_t> frame, VXRepeatRule rule, std::function<void()> onSent);
    // Sends at once; a windowed frame becomes the last sent one (of all, and of its identifier).
    VXResult SendNow(std::vector<uint8_t>& frame, const std::function<void()>& onSent, bool windowed);
    // The frame of this identifier that went out less than 500 ms ago; null when none.
    const std::vector<uint8_t>* RecentFrame(uint32_t id);
    struct HeldFrame {
        uint32_t id = 0;
        uint32_t link = 0; // the connection's link serial when it was held
        VXRepeatRule rule = VXRepeatRule::Keep;
        std::vector<uint8_t> frame;
        std::function<void()> onSent;
    };
    std::deque<HeldFrame> held_;
    struct SentFrame {
        uint32_t id = 0;
        uint32_t tick = 0;
        std::vector<uint8_t> frame; // as built, before the sums
    };
    std::vector<SentFrame> recent_; // windowed frames sent in the last 500 ms, one an identifier
    VXResult SendScriptRecords(uint32_t messageId, uint32_t scriptId, uint32_t count, const uint32_t* sources,
                               const uint32_t* destinations);
    VXResult ConnectTo(const std::u16string& address, uint32_t port, uint32_t timeoutMs);
    void PostNotice(uint32_t id, int32_t value);
    VXResult Dispatch(uint32_t id, const uint8_t* body, uint32_t size, int depth);
    VXResult HandleBatch(const uint8_t* body, uint32_t size, int depth);
    VXResult HandleRecord(uint32_t id, const uint8_t* body, uint32_t size);
    VXResult HandleObjectAppears(const uint8_t* body, uint32_t size);
    VXResult HandleEnterWorld(const uint8_t* body, uint32_t size);
    VXResult HandleActions(const uint8_t* body, uint32_t size);
    VXResult HandleNumbers(const uint8_t* body, uint32_t size);
    uint32_t numberPaceTick_ = 0; // when the last number over a head is due
    // Deletes every world object (the zone with them) and forgets the zone, the local actor and
    // the locked target; the client is out of game afterwards.
    void DropWorld();
    // World state of the in-game operations and frame steps (VXClientWorldOps.cpp).
    bool InWorld() const { return inGame_ && zone_ && localActor_; }
    // The world's part of a frame: draw order, steps, nearest object, camera, drawing, grid,
    // ticks, culling and the other effects.
    void UpdateWorld();
    void FindNearestObject();
    void DrawWorld();
    // A ground effect's turn in the draw order: removed when finished, else drawn.
    void RemoveOrDrawGround(uint32_t entry);
    void CullObjects();
    // The moving position every 10th frame and the state frame once a second.
    void SendWorldState();
    std::unique_ptr<VXSimulationAnimationResourceManager> animations_;
    VXClientEffects effects_;
    std::vector<uint32_t> drawOrder_;
    std::vector<uint8_t> drawKinds_; // 1: the entry is a ground effect
    std::vector<VXDrawEntry> drawEntries_;
    std::vector<VXSimulationObject*> drawObjects_; // by child, as the order was built
    std::vector<VXSimulationObject*> drawHints_;   // by draw place: prefetch hints, never used
    std::vector<int32_t> sortKeys_;
    std::vector<uint32_t> sortPlaces_;
    VXDrawOrderSort drawSort_;
    uint32_t markerId_ = 0, weatherId_ = 0, nearestId_ = 0;
    uint32_t targetTick_ = 0, targetRepeat_ = 0;
    uint32_t lastStateTick_ = 0;

    std::unique_ptr<VXResourceRegistryScope> registryScope_;
    uint32_t lastSentId_ = 0, lastSentTick_ = 0;
    std::u16string accountName_, password_;
    uint32_t chosenServerId_ = 0, localPlayerId_ = 0, lockedTargetId_ = 0, characterCount_ = 0;
    VXClientZone* zone_ = nullptr;   // owned by objects_
    VXActor* localActor_ = nullptr;  // owned by objects_
    std::vector<ServerEntry> servers_;
    std::vector<uint8_t> frame_;
    std::unique_ptr<platform::AudioSink> soundSink_;
    bool published_ = false;

    // ---- input (VXClientInput.cpp) ----
    void KeyWalkStart(uint32_t key);
    void KeyWalkStop();
    // Ends a walk by keys that is on (key walking ended, the keys lost) as the key's release does.
    void EndKeyWalk();
    void PointerDown(int32_t x, int32_t y);
    void PointerMove(int32_t x, int32_t y);
    // The highlighted performer loses its name unless it is keep or the locked target.
    void ClearHighlight(uint32_t keep);
    // Walks the local actor toward a screen point and tells the server; the pointer's own
    // orders also end an attack and show the walk marker.
    void OrderPointerWalk(int32_t screenX, int32_t screenY, bool fromPointer);
    // The frame's repeat of a held pointer's walk.
    void RepeatPointerWalk();
    uint32_t keyWalk_ = 0;
    uint32_t spentKey_ = 0; // the key whose press ended walking by keys, until its release
    uint32_t enteringWorld_ = 0; // asked to enter the world (0x41008), until it comes or goes
    uint32_t worldRefused_ = 0;  // the zone the server put the player in could not be entered
    uint32_t pointerHeld_ = 0;
    uint32_t walkTick_ = 0;             // the last walk ordered by the pointer
    int32_t pointerX_ = 0, pointerY_ = 0; // the last pointer position, in window pixels
    uint32_t highlightedId_ = 0;
};

// The one client manager, published by Init (null before and after its life).
VXSimulationClientManager* VXGetClientManager();
