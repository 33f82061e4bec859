#include "client/VXSimulationClientManager.h"

#include "client/VXClientFunctions.h"
#include "client/VXClientWorldServices.h"
#include "client/VXObjectFactory.h"
#include "client/net/VXNetConnection.h"
#include "core/VXText.h"
#include "platform/Clock.h"
#include "platform/FileProblem.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "resources/VXClientServices.h"
#include "resources/VXSoundDevice.h"
#include "resources/VXSurfaceHolder.h"
#include "world/VXClientZone.h"
#include "world/VXEffectResourceManager.h"
#include "client/net/VXGameRecords.h"
#include "world/VXRecordPerformer.h"
#include "world/VXSimulationAnimationResourceManager.h"
#include "world/skills/VXSkillUse.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

VXSimulationClientManager* g_client = nullptr;

// Sounds of the playback controls go through the client.
class ClientSoundService : public VXSoundService {
public:
    VXResult PlaySound(uint32_t soundId, uint32_t music, uint32_t* handle, uint32_t delayMs, uint32_t volume,
                       uint32_t loop) override {
        VXSimulationClientManager* client = VXGetClientManager();
        return client ? client->PlaySoundFile(soundId, music, handle, delayMs, volume, loop) : VX_E_NOTHING;
    }
    void StopSound(uint32_t handle) override {
        if (VXSimulationClientManager* client = VXGetClientManager())
            client->StopSound(handle);
    }
    void SetSourcePosition(uint32_t handle, int32_t dx, int32_t dy) override {
        VXSimulationClientManager* client = VXGetClientManager();
        if (client && client->GetSoundDevice())
            client->GetSoundDevice()->SetSourcePosition(handle, dx, dy);
    }
};
ClientSoundService g_soundService;

bool EndsWithSeparator(const std::u16string& s) { return !s.empty() && (s.back() == u'/' || s.back() == u'\\'); }

int32_t GlobalInteger(const VXMsgParam& p) {
    int32_t v = 0;
    return p.GetInteger(&v) ? v : 0;
}

} // namespace

VXSimulationClientManager* VXGetClientManager() { return g_client; }

VXSimulationClientManager::VXSimulationClientManager() : uiHost_(*this), scriptHost_(*this), dataHost_(*this) {
    config_.SetScriptGlobals(globals_);
    script_.SetHost(&scriptHost_);
}

VXSimulationClientManager::~VXSimulationClientManager() {
    SaveConfig();
    queue_.clear();
    // The zone stops its sound through the client while the sound device still exists.
    DropWorld();
    effectResources_.reset();
    animations_.reset();
    if (connection_)
        connection_->Shutdown();
    connection_.reset();
    if (sound_) {
        sound_->Close();
        sound_->Cleanup();
    }
    // The page's controls may still hold sounds or ask the host while they go.
    ui_.ClosePage();
    sound_.reset();
    for (auto& w : work_)
        w.reset();
    if (published_) {
        if (&VXUIGetHost() == &uiHost_)
            VXUISetHost(nullptr);
        if (VXClientGetFontManager() == &fonts_)
            VXClientSetFontManager(nullptr);
        if (VXClientGetSoundService() == &g_soundService)
            VXClientSetSoundService(nullptr);
        if (&VXGetScriptDataHost() == &dataHost_)
            VXSetScriptDataHost(nullptr);
        VXSetSkillUseHost(nullptr);
        VXSetBuffRefreshHook(nullptr, nullptr);
        registryScope_.reset();
    }
    if (g_client == this)
        g_client = nullptr;
}

VXResult VXSimulationClientManager::Init() {
    animations_.reset(new (std::nothrow) VXSimulationAnimationResourceManager);
    if (!animations_)
        return VX_E_OUT_OF_MEMORY;
    if (VXResult r = animations_->Init(); r != VX_OK)
        return r;
    effectResources_.reset(new (std::nothrow) VXEffectResourceManager);
    if (!effectResources_)
        return VX_E_OUT_OF_MEMORY;
    if (VXResult r = effectResources_->Init(); r != VX_OK)
        return r;
    if (VXResult r = ui_.Init(); r != VX_OK)
        return r;
    if (VXResult r = fonts_.Init(); r != VX_OK)
        return r;
    if (objects_.Init() != VX_OK || resources_.Init() != VX_OK || zlib_.Alloc() != VX_OK)
        return VX_E_OUT_OF_MEMORY;

    sound_.reset(new (std::nothrow)
                     VXSoundDevice(VX_CLIENT_SOUND_RATE, VX_CLIENT_SOUND_BUFFER_BYTES, VX_CLIENT_SOUND_BUFFERS));
    connection_.reset(new (std::nothrow) VXNetConnection);
    if (!sound_ || !connection_)
        return VX_E_OUT_OF_MEMORY;
    if (soundSink_)
        sound_->SetSink(std::move(soundSink_));
    for (auto& w : work_) {
        w.reset(new (std::nothrow) VXSurfaceHolder);
        if (!w || !w->GetSurface())
            return VX_E_OUT_OF_MEMORY;
    }
    if (VXResult r = strings_.Init(); r != VX_OK)
        return r;
    if (effects_.Init() != VX_OK)
        return VX_E_OUT_OF_MEMORY;
    effects_.SetResources(effectResources_.get());
    effects_.SetBackBuffer(backBuffer_);
    effects_.SetZoneSurface(backBuffer_);

    // Published for the parts that reach the client from below.
    g_client = this;
    registryScope_ = std::make_unique<VXResourceRegistryScope>(&resources_);
    VXUISetHost(&uiHost_);
    VXClientSetFontManager(&fonts_);
    VXClientSetSoundService(&g_soundService);
    VXSetScriptDataHost(&dataHost_);
    VXInstallSkillUse();
    VXSetBuffRefreshHook([](void*, VXPerformer* performer) { RefreshBuffEffects(performer); }, nullptr);
    published_ = true;

    script_.ResetScriptGlobals();
    return VXRegisterClientFunctions(script_);
}

VXResult VXSimulationClientManager::SetBackBuffer(VXSurfaceHolder* holder) {
    backBuffer_ = holder;
    effects_.SetBackBuffer(holder);
    // The zone draws on the back buffer, and its effect players with it.
    effects_.SetZoneSurface(holder);
    return VX_OK;
}

VXResult VXSimulationClientManager::Resize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
    effects_.SetScreenSize(width, height);
    for (auto& w : work_)
        if (w)
            w->CreateSurface(0, width, height);
    return VX_OK;
}

VXResult VXSimulationClientManager::InitBasePath() { return config_.InitBasePath(); }

VXResult VXSimulationClientManager::ReadConfig() { return config_.ReadConfig(); }

VXResult VXSimulationClientManager::SaveConfig() { return config_.SaveConfig(); }

VXResult VXSimulationClientManager::Start(platform::Window* window) {
    window_ = window;
    InitBasePath();
    const std::u16string& base = GetBasePath();
    // The installation folder as the lower parts want it: no trailing separator.
    std::u16string root = base;
    while (EndsWithSeparator(root) && root.size() > 1)
        root.pop_back();
    VXClientSetRootFolder(root.c_str());
    if (effectResources_)
        effectResources_->SetBasePath(base.c_str());
    if (animations_)
        animations_->SetBasePath((root + u"/").c_str());

    // Files that are there but cannot be used are named on standard error and in "debug.txt"
    // beside the program.
    VXClientSetFileProblemLog("VEXClient: ", platform::HostPath(base + u"debug.txt"));
    const std::u16string strings = base + u"resource\\string\\ClientStringResource.s04";
    strings_.LoadFile(strings.c_str());
    if (strings_.GetCount() == 0) {
        // A table that is not there is not named: the texts are the script's own.
        const std::string host = platform::HostPath(strings);
        if (platform::FileExists(host) || platform::IsDirectory(host))
            VXSayUnusableFile("damaged string table", host, platform::WhyNotRead(host, "it holds no string"),
                              "its texts are not shown");
    }
    fonts_.LoadFonts(root.c_str());
    // Init reset the globals the first reading set.
    ReadConfig();
    startProblems_.clear();
    if (!config_.InstallProblem().empty())
        startProblems_.push_back(config_.InstallProblem());
    for (const std::string& problem : config_.OptionalProblems())
        std::fprintf(stderr, "VEXClient: %s; its settings are not used\n", problem.c_str());
    // Every page's text may be in the first font; the others only where a page names them.
    for (int i = 0; i < VXFontManager::kFonts; ++i) {
        if (fonts_.GetFont(i))
            continue;
        VXChar name[32];
        FormatWide(name, 32, u"resource\\font\\%05d.fnt", i + 1);
        if (i == 0) {
            NoteStartProblem("The text font", base + name, "not a font file");
        } else {
            const std::string host = platform::HostPath(base + name);
            VXSayUnusableFile("no font", host, platform::WhyNotRead(host, "not a font file"), "text in it is not drawn");
        }
    }

    VXResult r = connection_ ? connection_->Start() : VX_E_NOTHING;
    if (r != VX_OK)
        return r;
    const VXScript* script = LoadClientScript() == VX_OK ? script_.GetScript() : nullptr;
    if (!script || script->events.empty())
        NoteStartProblem("The client script", GetBasePath() + u"resource\\script\\VEXClient.s13",
                         script ? "it holds no event" : "not a script file");
    // The page opens on the first frame; a file that is not there at all is named now, with the rest.
    const std::u16string logonPage = GetBasePath() + u"resource\\ui\\00001.s02";
    if (!platform::WhyUnreadable(platform::HostPath(logonPage)).empty())
        NoteStartProblem("The logon page", logonPage, "");
    r = sound_ ? sound_->Open() : VX_E_SOUND_NOT_OPEN;
    if (r != VX_OK)
        std::fprintf(stderr, "VEXClient: no sound output (0x%x); playing on silently\n", unsigned(r));
    return r;
}

VXResult VXSimulationClientManager::LoadClientScript() {
    const std::u16string path = GetBasePath() + u"resource\\script\\VEXClient.s13";
    return script_.LoadScript(path.c_str());
}

VXResult VXSimulationClientManager::StartUserInterface(uint32_t alternative) {
    std::u16string root = GetBasePath();
    while (EndsWithSeparator(root) && root.size() > 1)
        root.pop_back();
    ui_.LoadWordFilter(root.c_str());
    ui_.surface = backBuffer_;
    ui_.fonts = &fonts_;
    const uint32_t page = alternative ? 4 : 1;
    if (ui_.LoadPage(page) != VX_OK) {
        VXChar name[32];
        FormatWide(name, 32, u"resource\\ui\\%05u.s02", page);
        NoteStartProblem(page == 1 ? "The logon page" : "The first page", GetBasePath() + name, "not a page file");
    }
    return VX_OK;
}

void VXSimulationClientManager::NoteStartProblem(const char* what, const std::u16string& path, const char* notLoaded) {
    // notLoaded: the bytes are there, but they are not what the client reads.
    std::string problem = platform::CannotRead(what, platform::HostPath(path), notLoaded);
    if (std::find(startProblems_.begin(), startProblems_.end(), problem) == startProblems_.end())
        startProblems_.push_back(std::move(problem));
}

// ---- the frame ----

VXResult VXSimulationClientManager::Update() {
    if (frameCounter_ % 100 == 0) {
        uint32_t level = 0;
        QueryMemoryPressure(&level);
        ++counters_.memoryPolls;
        if (level == 2)
            running_ = 0;
        else if (level == 1 && animations_)
            animations_->Purge();
    }
    if (connection_ && !connection_->IsAlive())
        OnConnectionLost();
    ++frameCounter_;
    frameTick_ = platform::TickCount();

    MixSound();

    // Each in-game step asks anew: an event or a message may leave the world between them.
    if (InWorld())
        UpdateWorld();
    if (InWorld())
        HideLoadingControl();

    if (InWorld() && !config_.drawUserInterface) {
        // The test client draws only the player's name.
        const VXString name = localActor_->RecordName();
        ui_.DrawDebugText(10, 10, name.GetBuffer() ? name.GetBuffer() : u"");
    } else {
        ui_.Update();
    }

    HandleEvents();
    // Before this frame's reports: what waited was asked for first.
    SendHeldFrames();

    if (InWorld())
        SendWorldState();

    if (frameCounter_ % 5 == 0)
        ReadFrames();
    if (worldRefused_) {
        // Not behind the dispatcher's back: the link it reads is replaced.
        worldRefused_ = 0;
        GotoCharList();
    }
    RepeatPointerWalk();
    return VX_OK;
}

void VXSimulationClientManager::MixSound() {
    counters_.mixed = 0;
    if (!sound_)
        return;
    const uint32_t effect = GlobalInteger(globals_[VX_VAR_SOUND_ENABLED]) ? GlobalInteger(globals_[VX_VAR_SOUND_VOLUME]) : 0;
    const uint32_t music = GlobalInteger(globals_[VX_VAR_MUSIC_ENABLED]) ? GlobalInteger(globals_[VX_VAR_MUSIC_VOLUME]) : 0;
    sound_->SetEffectVolume(effect);
    sound_->SetMusicVolume(music);
    // A sink that never runs out of free buffers must not hold the frame: the device has six.
    for (uint32_t i = 0; i < VX_CLIENT_MIX_PER_FRAME; ++i) {
        if (sound_->MixNext() != VX_OK)
            break;
        ++counters_.mixed;
    }
}

void VXSimulationClientManager::HandleEvents() {
    const uint32_t start = platform::TickCount();
    if (queue_.size() > VX_CLIENT_EVENT_QUEUE_LIMIT) {
        counters_.eventsDiscarded += static_cast<uint32_t>(queue_.size());
        queue_.clear();
        return;
    }
    while (!queue_.empty()) {
        if (platform::TickCount() - start > VX_CLIENT_EVENT_BUDGET_MS)
            break;
        // Taken off the queue first: the handler may post more behind it.
        std::unique_ptr<VXEvent> event = std::move(queue_.front());
        queue_.pop_front();
        DispatchEvent(event.get());
    }
}

void VXSimulationClientManager::DispatchEvent(VXEvent* event) {
    const uint32_t kind = event->Kind();
    VXResult r;
    if (kind == VX_EVENT_INPUT) {
        // An input event is offered as (4, 0) with its code in place of the count.
        VXUserEvent* input = nullptr;
        event->GetUserEvent(&input);
        r = script_.CallScript(VX_EVENT_INPUT, 0, input ? input->code : 0, nullptr);
    } else {
        VXMsgParamList* list = nullptr;
        event->GetParamList(&list);
        r = script_.CallScript(kind, event->Id(), list ? list->GetCount() : 0, list ? list->GetCells() : nullptr);
    }
    if (r == VX_OK)
        return;
    switch (kind) {
    case VX_EVENT_CLIENT:
    case VX_EVENT_INPUT:
        OnInputEvent(event);
        break;
    case VX_EVENT_REQUEST:
    case VX_EVENT_UI_REQUEST:
        OnScriptRequest(event);
        break;
    default:
        break;
    }
}

void VXSimulationClientManager::ReadFrames() {
    if (!connection_ || !connection_->IsOpen())
        return;
    connection_->Poll();
    frame_.resize(VX_NET_MAX_FRAME);
    for (;;) {
        VXResult r = connection_->ReceiveFrame(frame_.data(), frame_.size());
        if (r == VX_OK) {
            ++counters_.frames;
            OnMessage(frame_.data(), frame_.size());
            // The dispatcher may have closed the link (message 3), or refused the world it
            // was put into: what the link still holds belongs to that world.
            if (!connection_->IsOpen() || worldRefused_)
                break;
            continue;
        }
        if (!connection_->DroppedOnLastReceive())
            break;
    }
}

// ---- events ----

VXResult VXSimulationClientManager::PostEvent(VXEvent* event) {
    if (!event)
        return VX_E_BAD_ARG;
    std::unique_ptr<VXEvent> owned(event);
    try {
        queue_.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        return VX_E_RANGE;
    }
    return VX_OK;
}

VXResult VXSimulationClientManager::PostEventWithParams(uint32_t kind, uint32_t id, uint32_t count,
                                                        const int32_t* values) {
    std::unique_ptr<VXEvent> event(new (std::nothrow) VXEvent(kind, id, nullptr));
    if (!event)
        return VX_E_OUT_OF_MEMORY;
    std::unique_ptr<VXMsgParamList> list(new (std::nothrow) VXMsgParamList);
    if (!list)
        return VX_E_OUT_OF_MEMORY;
    if (count > 0) {
        if (!values || list->Resize(count) != VX_OK)
            return values ? VX_E_OUT_OF_MEMORY : VX_E_BAD_ARG;
        for (uint32_t i = 0; i < count; ++i)
            list->At(i)->SetInteger(values[i]);
    }
    event->SetParamList(list.release());
    return PostEvent(event.release());
}

// ---- connection ----

VXResult VXSimulationClientManager::Shutdown() {
    if (sound_)
        sound_->Close();
    if (connection_)
        connection_->Shutdown();
    return VX_OK;
}

VXResult VXSimulationClientManager::OnConnectionLost() {
    if (connection_)
        connection_->Shutdown();
    DropWorld();
    ui_.LoadPage(1);
    return VX_OK;
}

// ---- sound ----

VXString VXSimulationClientManager::SoundPath(uint32_t soundId) const {
    VXChar name[32];
    FormatWide(name, 32, u"%05u.s03", soundId);
    std::u16string path = GetBasePath() + u"resource\\sound\\" + name;
    return VXString(path);
}

VXResult VXSimulationClientManager::PlaySoundFile(uint32_t soundId, uint32_t music, uint32_t* handle,
                                                  uint32_t delayMs, uint32_t volume, uint32_t loop) {
    VXString path = SoundPath(soundId);
    FILE* probe = platform::OpenFile(std::u16string_view(path.GetBuffer()), "rb");
    if (!probe)
        return VX_E_SOUND_FILE_MISSING;
    const bool empty = std::fgetc(probe) == EOF;
    std::fclose(probe);
    // Without an output nothing is ever mixed, so nothing would end a sound started now: it
    // would hold its file and decoder for the rest of the session.
    if (!sound_ || !sound_->IsOpen())
        return VX_E_SOUND_NOT_OPEN;
    // An empty file plays as no samples at all.
    if (empty)
        VXSayUnusableFile("damaged sound", platform::HostPath(path.View()), "the file is empty", "it is not played");
    uint32_t scratch = 0;
    const VXResult result = sound_->Play(handle ? handle : &scratch, path.GetBuffer(), music, delayMs,
                                         static_cast<uint16_t>(volume), loop);
    if (result == VX_E_DATA)
        VXSayUnusableFile("damaged sound", platform::HostPath(path.View()), sound_->GetPlayProblem(),
                          "it is not played");
    return result;
}

void VXSimulationClientManager::StopSound(uint32_t handle) {
    if (sound_)
        sound_->Stop(handle);
}

VXResult VXSimulationClientManager::PlayMusic(uint32_t soundId, uint32_t volume, uint32_t loop) {
    if (musicHandle_) {
        StopSound(musicHandle_);
        musicHandle_ = 0;
    }
    if (soundId == 0)
        return VX_OK;
    musicId_ = soundId;
    musicLoop_ = loop;
    return PlaySoundFile(soundId, 1, &musicHandle_, 0, volume, loop);
}

// ---- screenshots ----

VXResult VXSimulationClientManager::SaveScreen() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SaveScreenAt(local);
}

VXResult VXSimulationClientManager::SaveScreenAt(const std::tm& local) {
    if (!backBuffer_)
        return VX_E_NOTHING;
    std::u16string folder = GetBasePath();
    if (!EndsWithSeparator(folder))
        folder += u'/';
    folder += u"Screenshot/";
    const std::string hostFolder = platform::HostPath(folder);
    platform::MakeDirectories(hostFolder);

    VXChar stamp[64];
    FormatWide(stamp, 64, u"%d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour, local.tm_min, local.tm_sec);
    std::u16string name = std::u16string(stamp) + u".png";
    // Two shots within one second keep both.
    for (int n = 2; platform::FileExists(platform::HostPath(folder + name)) && n < 1000; ++n) {
        VXChar numbered[80];
        FormatWide(numbered, 80, u"%s_%d.png", stamp, n);
        name = numbered;
    }
    const std::string target = platform::HostPath(folder + name);
    if (platform::FileExists(target))
        return VX_E_RANGE;
    if (GfxResult g = backBuffer_->SaveSurface(target.c_str(), 2); g != 0)
        return VX_E_FILE;
    lastShot_ = target;
    const std::u16string line = u"Screenshot saved as " + folder + name;
    ui_.ShowInfoMessage(line.c_str());
    return VX_OK;
}

// ---- world ----

void VXSimulationClientManager::DropWorld() {
    // The zone is one of the objects; its identifier lists name only objects deleted here too.
    objects_.DeleteAll();
    zone_ = nullptr;
    localActor_ = nullptr;
    // Effects are bound to objects by id: none may outlive the world it was drawn in.
    effects_.ClearEffects();
    drawOrder_.clear();
    lockedTargetId_ = 0;
    nearestId_ = 0;
    markerId_ = 0;
    weatherId_ = 0;
    targetRepeat_ = 0;
    inGame_ = 0;
    keyWalk_ = pointerHeld_ = highlightedId_ = 0;
    enteringWorld_ = 0;
}

VXResult VXSimulationClientManager::EnterZone(uint32_t zoneId, uint32_t mapId) {
    DropWorld();
    std::unique_ptr<VXClientZone> zone(static_cast<VXClientZone*>(VXCreateObjectByClassId(VX_CLASS_CLIENT_ZONE)));
    if (!zone)
        return VX_E_OUT_OF_MEMORY;
    zone->SetId(zoneId);
    zone->SetBasePath(GetBasePath().c_str());
    zone->SetMapId(mapId);
    zone->SetObjectManager(&objects_);
    zone->SetBackBuffer(backBuffer_);
    effects_.SetZoneSurface(backBuffer_);
    zone->SetMapPosition(0, 0);
    zone->SetViewSize(screenWidth_, screenHeight_);
    // A map that does not open has been named in its box; a world without ground is not entered.
    // The server hears so before the box: the box waits on the player, and until the server
    // knows, the others see the player standing in a world the client never drew.
    auto leave = [this] { SendLogonMessage(0x41003, 0, 0, 0, VXRepeatRule::None); };
    if (VXResult r = zone->OpenMap(leave); r != VX_OK)
        return r;
    // Without its buffers the zone could neither stream nor find paths.
    if (zone->PrepareBuffers() != VX_OK)
        return VX_E_OUT_OF_MEMORY;
    zone->SetViewOrigin(0, 0);
    if (VXResult r = objects_.Add(zone.get()); r != VX_OK)
        return r;
    zone_ = zone.release();
    return VX_OK;
}

VXResult VXSimulationClientManager::AddWorldObject(VXSimulationObject* object) {
    if (!object)
        return VX_E_BAD_ARG;
    // Registered first: an identifier the manager refuses must not be listed in the zone.
    if (VXResult r = objects_.Add(object); r != VX_OK)
        return r;
    const uint32_t id = object->GetId();
    if (zone_) {
        if (object->GetType() == VX_OBJECT_PLAYER)
            zone_->AddPlayerId(id);
        else if (object->GetType() == VX_OBJECT_NPC)
            zone_->AddNpcId(id);
        else
            zone_->AddChild(id);
    }
    const uint32_t cls = object->GetClassId();
    if (cls == VX_CLASS_ACTOR || cls == VX_CLASS_NPC) {
        auto* performer = static_cast<VXRecordPerformer*>(object);
        // Without the animations a performer is never drawn, and so never hit by the pointer.
        performer->SetAnimationManager(animations_.get());
        // Word 153 names the animation to start; the effect's identifier is the performer's own
        // field, so the record (which the server rewrites) never holds it.
        const uint32_t animation = performer->Words()[VXInfo::kAttachedAnimation];
        uint32_t effectId = 0;
        if (animation != 0 && CreateEffectPlayer(id, animation, -1, 2, 1, &effectId) == VX_OK)
            performer->SetAttachedEffectId(effectId);
    }
    return VX_OK;
}
