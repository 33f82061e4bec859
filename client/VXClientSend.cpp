// What the client sends to the door and world servers, and the script's requests that lead there.
#include "client/VXSimulationClientManager.h"

#include "client/net/VXGameRecords.h"
#include "client/net/VXNetConnection.h"
#include "client/net/VXNetFrame.h"
#include "core/VXByteReader.h"
#include "core/VXMarkup.h"
#include "core/VXText.h"
#include "platform/Clock.h"
#include "world/VXRecordPerformer.h"
#include "world/skills/VXSkillUse.h"

#include <algorithm>

#include <vector>

namespace {

constexpr uint32_t kRepeatWindowMs = 500;
// Account name and password slots hold 32 characters with the terminator.
constexpr size_t kNameSlot = 32;
constexpr size_t kAddressLimit = VXNetEndpoint::kAddressSize - 1;

// Request numbers of events of kind 3 and 5.
enum : uint32_t {
    kRequestLogonMessage = 1,
    kRequestGameMessage = 2,
    kRequestWorldMessage = 3,
    kRequestChat = 5,
    kRequestQuit = 7,
    kRequestChooseServer = 8,
    kRequestLogon = 10,
    kRequestServerTable = 14,
    kRequestScriptMessage = 17,
    kRequestChooseCharacter = 20,
    kRequestScriptMessage2 = 22,
};

constexpr uint32_t kNoticeConnection = 12;

constexpr uint32_t kChatMessage = 0x20000;
// A chat body: actor id, the two numbers, the actor's name in 32 characters, then the text, its
// terminator and one more NUL (the frame is 108 + 2 x characters long).
constexpr size_t kChatTextAt = 76;
constexpr size_t kChatTail = 4;
constexpr size_t kChatTextLimit = (VX_NET_MAX_FRAME - VX_NET_HEADER_SIZE - kChatTextAt - kChatTail) / 2;
static_assert(kChatTextLimit == 8138);
// The local player's own line stays over its head this long.
constexpr uint32_t kChatBubbleMs = 5000;

// A chat line that shows nothing but blanks and holds no link: a reader would see an empty line.
bool SaysNothing(const std::u16string& markup) {
    for (VXChar c : VXMarkupPlainText(markup))
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\u00a0' && c != u'\u3000')
            return false;
    return markup.find(u"LinkText") == std::u16string::npos && markup.find(u"LinkImage") == std::u16string::npos;
}

void PutSlot(VXByteWriter& w, const std::u16string& text, size_t slot) {
    for (size_t i = 0; i < slot; ++i)
        w.U16(i < text.size() && i + 1 < slot ? text[i] : 0);
}

// A parameter as an integer: only an integer cell counts.
bool IntegerAt(VXMsgParamList* list, uint32_t i, int32_t* value) {
    VXMsgParam* p = list ? list->At(i) : nullptr;
    return p && p->GetInteger(value);
}

// A parameter as a number: an integer as it is, a text read as a number.
bool NumberAt(VXMsgParamList* list, uint32_t i, int32_t* value) {
    VXMsgParam* p = list ? list->At(i) : nullptr;
    if (!p)
        return false;
    if (p->GetInteger(value))
        return true;
    const VXChar* text = nullptr;
    if (!p->GetString(&text))
        return false;
    *value = ParseNumber(text);
    return true;
}

std::u16string TextAt(VXMsgParamList* list, uint32_t i) {
    VXMsgParam* p = list ? list->At(i) : nullptr;
    const VXChar* text = nullptr;
    return p && p->GetString(&text) && text ? std::u16string(text) : std::u16string();
}

} // namespace

VXResult VXSimulationClientManager::SuppressRepeat(uint32_t id, uint32_t* suppressed) {
    const uint32_t now = platform::TickCount();
    if (id == lastSentId_ && now - lastSentTick_ < kRepeatWindowMs) {
        *suppressed = 1;
        return VX_OK;
    }
    *suppressed = 0;
    lastSentId_ = id;
    lastSentTick_ = now;
    return VX_OK;
}

VXResult VXSimulationClientManager::SendFrame(uint32_t channel, uint32_t id, const std::vector<uint8_t>& body,
                                              VXRepeatRule rule, std::function<void()> onSent) {
    if (body.size() > VX_NET_MAX_FRAME - VX_NET_HEADER_SIZE)
        return VX_E_NETWORK;
    std::vector<uint8_t> frame(VX_NET_HEADER_SIZE + body.size());
    VXNetWriteHeader(frame.data(), static_cast<uint32_t>(frame.size()), channel, id);
    std::copy(body.begin(), body.end(), frame.begin() + VX_NET_HEADER_SIZE);
    return SendUnderWindow(std::move(frame), rule, std::move(onSent));
}

VXResult VXSimulationClientManager::SendNow(std::vector<uint8_t>& frame, const std::function<void()>& onSent,
                                            bool windowed) {
    if (!connection_)
        return VX_E_NETWORK;
    if (windowed) {
        const uint32_t id = VXLoadLE32(frame.data() + 12);
        uint32_t suppressed = 0;
        SuppressRepeat(id, &suppressed); // the last sent pair moves on to this frame
        std::erase_if(recent_, [&](const SentFrame& f) { return f.id == id; });
        // Kept before Send seals the frame in place, so a later copy of it compares equal.
        recent_.push_back({id, platform::TickCount(), frame});
    }
    const VXResult r = connection_->Send(frame.data(), frame.size(), VX_NET_SEND_TIMEOUT);
    if (r == VX_OK && onSent)
        onSent();
    return r;
}

const std::vector<uint8_t>* VXSimulationClientManager::RecentFrame(uint32_t id) {
    const uint32_t now = platform::TickCount();
    std::erase_if(recent_, [&](const SentFrame& f) { return now - f.tick >= kRepeatWindowMs; });
    auto it = std::find_if(recent_.begin(), recent_.end(), [&](const SentFrame& f) { return f.id == id; });
    return it == recent_.end() ? nullptr : &it->frame;
}

VXResult VXSimulationClientManager::SendUnderWindow(std::vector<uint8_t> frame, VXRepeatRule rule,
                                                    std::function<void()> onSent) {
    if (!connection_)
        return VX_E_NETWORK;
    if (rule == VXRepeatRule::None)
        return SendNow(frame, onSent, false);
    const uint32_t id = VXLoadLE32(frame.data() + 12);
    const uint32_t link = connection_->GetLinkSerial();
    std::erase_if(held_, [&](const HeldFrame& h) { return h.link != link; });
    auto waiting = std::find_if(held_.rbegin(), held_.rend(), [&](const HeldFrame& h) { return h.id == id; });
    if (rule == VXRepeatRule::Thin) {
        // A report is dropped within the window of the last frame sent, and behind an order of
        // its identifier still waiting, which it would overtake.
        const bool repeat = id == lastSentId_ && platform::TickCount() - lastSentTick_ < kRepeatWindowMs;
        return repeat || waiting != held_.rend() ? VX_OK : SendNow(frame, onSent, true);
    }
    // A request waits while one of its identifier waits (they go in the order they were made)
    // or went out less than 500 ms ago.
    const std::vector<uint8_t>* last = waiting != held_.rend() ? &waiting->frame : RecentFrame(id);
    if (!last)
        return SendNow(frame, onSent, true);
    // The very frame the server has had, or will have, is a repeat, not a new request.
    if (rule != VXRepeatRule::KeepEvery && *last == frame)
        return VX_OK;
    if (rule == VXRepeatRule::KeepLatest && waiting != held_.rend()) {
        // Only the latest walk order or lock counts: it takes the waiting one's place.
        waiting->frame = std::move(frame);
        waiting->onSent = std::move(onSent);
        return VX_OK;
    }
    held_.push_back({id, link, rule, std::move(frame), std::move(onSent)});
    return VX_OK;
}

void VXSimulationClientManager::SendHeldFrames() {
    if (held_.empty())
        return;
    if (!connection_ || !connection_->IsOpen()) {
        held_.clear();
        return;
    }
    const uint32_t link = connection_->GetLinkSerial();
    std::erase_if(held_, [&](const HeldFrame& h) { return h.link != link; });
    for (auto it = held_.begin(); it != held_.end();) {
        const uint32_t id = it->id;
        const bool behind = std::any_of(held_.begin(), it, [&](const HeldFrame& h) { return h.id == id; });
        if (behind || RecentFrame(id)) {
            ++it;
            continue;
        }
        HeldFrame next = std::move(*it);
        it = held_.erase(it);
        SendNow(next.frame, next.onSent, true);
        // What the send did (a lost link) is the next frame's to see; the rest keep their turn.
        if (!connection_->IsOpen())
            break;
    }
}

VXResult VXSimulationClientManager::SendLogonMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                                                     VXRepeatRule rule) {
    VXByteWriter w;
    w.Bytes().reserve(256); // the largest logon body is 132 bytes
    uint32_t channel = VX_NET_CHANNEL_GAME;
    switch (id) {
    case 0x30000:
        channel = VX_NET_CHANNEL_LOGON;
        PutSlot(w, accountName_, kNameSlot);
        PutSlot(w, password_, kNameSlot);
        w.U32(protocol_);
        break;
    case 0x41003:
    case 0x41013:
    case 0x41015:
    case 0x41017:
        w.U32(localPlayerId_);
        break;
    case 0x41005:
        w.U32(0);
        break;
    case 0x41006:
        w.U32(protocol_);
        w.U32(chosenServerId_);
        break;
    case 0x41008:
        w.U32(chosenServerId_);
        w.U32(localPlayerId_);
        w.U32(1);
        break;
    case 0x4100a:
        w.U32(a == 1 ? chosenServerId_ : localPlayerId_);
        w.U32(a);
        break;
    case 0x41010:
    case 0x41012:
        w.U32(a);
        break;
    default:
        return VX_E_BAD_ARG;
    }
    return SendFrame(channel, id, w.Bytes(), rule);
}

VXResult VXSimulationClientManager::SendWorldMessage(uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                                                     VXRepeatRule rule) {
    VXByteWriter w;
    w.Bytes().reserve(64);
    switch (id) {
    case 0x42000:
        w.U32(localPlayerId_);
        w.U32(0); // nothing the server reads
        w.U32(lockedTargetId_);
        break;
    case 0x42001:
        w.U32(a);
        w.U32(b);
        break;
    case 0x42002:
        w.U32(0); // nothing the server reads
        w.U32(a);
        break;
    case 0x42003:
        w.U32(localPlayerId_);
        w.U32(lockedTargetId_);
        // The lock is a state: only the latest one counts.
        if (rule == VXRepeatRule::Keep)
            rule = VXRepeatRule::KeepLatest;
        break;
    case 0x42004:
        w.U32(localPlayerId_);
        w.U32(a);
        w.U32(b);
        // A walk order: the server walks the player to the latest one.
        if (rule == VXRepeatRule::Keep)
            rule = VXRepeatRule::KeepLatest;
        break;
    case 0x42009:
        w.U32(localPlayerId_);
        w.U32(a);
        w.U32(b);
        break;
    case 0x4200c:
    case 0x4200e:
        w.U32(localPlayerId_);
        w.U32(a);
        break;
    case 0x4200d:
        w.U32(localPlayerId_);
        break;
    case 0x42008:
        return SendStateFrame();
    default:
        return VX_E_BAD_ARG;
    }
    return SendFrame(VX_NET_CHANNEL_GAME, id, w.Bytes(), rule);
}

VXResult VXSimulationClientManager::SendGameMessage(uint32_t id) {
    if (!localActor_ || !connection_)
        return VX_E_NOT_FOUND;
    uint8_t frame[VX_NET_MAX_FRAME];
    uint32_t length = 0;
    // Made before the repeat check: a record that cannot be made must not hold back the next.
    if (VXResult r = VXSerializeGameMessage(objects_, localActor_->GetId(), frame, sizeof frame, id, &length);
        r != VX_OK)
        return r;
    return SendUnderWindow(std::vector<uint8_t>(frame, frame + length), VXRepeatRule::Keep, {});
}

VXResult VXSimulationClientManager::SendChat(uint32_t first, uint32_t second, std::u16string_view text,
                                             std::function<void()> onSent) {
    if (text.empty())
        return VX_OK;
    if (!localActor_)
        return VX_E_NOT_FOUND;
    // Refused whole: a line cut short would say something the player did not write.
    if (text.size() > kChatTextLimit)
        return VX_E_RANGE;
    VXByteWriter w;
    w.Bytes().reserve(kChatTextAt + 2 * text.size() + kChatTail);
    w.U32(localActor_->GetId());
    w.U32(first);
    w.U32(second);
    // The record's name: 32 units, kept terminated inside its slot.
    const uint32_t* record = localActor_->Words();
    bool ended = false;
    for (size_t i = 0; i < 2 * VXInfo::kNameWords; ++i) {
        const uint32_t word = record[VXInfo::kName + i / 2];
        const uint16_t unit = static_cast<uint16_t>(i % 2 ? word >> 16 : word & 0xFFFF);
        ended = ended || unit == 0 || i + 1 == 2 * VXInfo::kNameWords;
        w.U16(ended ? 0 : unit);
    }
    for (VXChar c : text)
        w.U16(c);
    for (size_t i = 0; i < kChatTail; ++i)
        w.U8(0);
    // Every line the player sent is said, in order: one the window holds back waits its turn.
    return SendFrame(VX_NET_CHANNEL_CHAT, kChatMessage, w.Bytes(), VXRepeatRule::KeepEvery,
                     std::move(onSent));
}

VXResult VXSimulationClientManager::SendScriptRecords(uint32_t messageId, uint32_t scriptId, uint32_t count,
                                                      const uint32_t* sources, const uint32_t* destinations) {
    VXByteWriter w;
    w.Bytes().reserve(256);
    w.U32(scriptId);
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const VXMsgParam* v = sources[i] < VX_SCRIPT_GLOBAL_COUNT ? &globals_[sources[i]] : nullptr;
        const VXChar* text = nullptr;
        if (v && v->GetType() == VX_PARAM_STRING) {
            v->GetString(&text);
            size_t chars = 0;
            while (text && text[chars])
                ++chars;
            const uint32_t words = static_cast<uint32_t>((2 * chars + 5) / 4);
            w.U32(3);
            w.U32(destinations[i]);
            w.U32(words);
            for (uint32_t k = 0; k < 2 * words; ++k)
                w.U16(k < chars ? text[k] : 0);
        } else {
            // Integers, and anything else as the integer its value word holds.
            w.U32(2);
            w.U32(destinations[i]);
            w.U32(1);
            w.U32(v ? static_cast<uint32_t>(v->GetWordInt()) : 0);
        }
        if (w.Size() > VX_NET_MAX_FRAME - VX_NET_HEADER_SIZE)
            return VX_E_NETWORK; // refused whole rather than cut inside a record
    }
    return SendFrame(VX_NET_CHANNEL_GAME, messageId, w.Bytes(), VXRepeatRule::None);
}

VXResult VXSimulationClientManager::SendScriptMessage(uint32_t scriptId, uint32_t count, const uint32_t* sources,
                                                      const uint32_t* destinations) {
    return SendScriptRecords(0x44000, scriptId, count, sources, destinations);
}

VXResult VXSimulationClientManager::SendScriptMessage2(uint32_t scriptId, uint32_t count, const uint32_t* sources,
                                                       const uint32_t* destinations) {
    return SendScriptRecords(0x44002, scriptId, count, sources, destinations);
}

VXResult VXSimulationClientManager::SendMessage45000(uint32_t id, const VXSkillUseRequest& request) {
    if (id != VX_MSG_SKILL_USE)
        return VX_E_SKILL;
    // The record's own bounds, then no more targets than the frame holds beside the extra data.
    const uint32_t m = std::min(request.extraLength, VX_SKILL_EXTRA_BYTES);
    const uint32_t room = (VX_NET_MAX_FRAME - VX_SKILL_REQUEST_FIXED - m) / 4;
    const uint32_t n = std::min({request.targetCount, VX_SKILL_MAX_TARGETS, room});
    VXByteWriter w;
    w.Bytes().reserve(20 + 4 * n + m);
    w.U32(request.casterId);
    w.U32(request.skillId);
    w.U32(request.centreId);
    w.U32(n);
    w.U32(m);
    for (uint32_t i = 0; i < n; ++i)
        w.U32(request.targets[i]);
    w.Bytes().insert(w.Bytes().end(), request.extra, request.extra + m);
    // The skill code has started the use (cooldown, cast): the request must reach the server.
    SendFrame(VX_NET_CHANNEL_GAME, id, w.Bytes(), VXRepeatRule::KeepEvery);
    return VX_OK;
}

VXResult VXSimulationClientManager::ConnectTo(const std::u16string& address, uint32_t port, uint32_t timeoutMs) {
    if (!connection_)
        return VX_E_NETWORK;
    connection_->Close(false);
    connection_->SetTimeout(timeoutMs);
    if (address.empty() || address.size() > kAddressLimit || port == 0 || port > 0xFFFF)
        return VX_E_NETWORK;
    VXNetEndpoint endpoint;
    std::copy(address.begin(), address.end(), endpoint.address);
    endpoint.port = static_cast<uint16_t>(port);
    VXResult r = connection_->Connect(endpoint);
    if (r == VX_OK) {
        // A new link owes nothing to what the old one was sent, nor carries what it held back.
        lastSentId_ = lastSentTick_ = 0;
        recent_.clear();
        held_.clear();
    }
    return r;
}

VXResult VXSimulationClientManager::ConnectDoorServer() {
    return ConnectTo(config_.doorServerAddress, config_.doorServerPort, VX_NET_TIMEOUT_DOOR);
}

VXResult VXSimulationClientManager::ConnectWorldServer() {
    return ConnectTo(config_.worldServerAddress, config_.worldServerPort, VX_NET_TIMEOUT_WORLD);
}

VXResult VXSimulationClientManager::GotoServerList() {
    ClearWorld();
    if (connection_)
        connection_->Close(false);
    std::unique_ptr<VXMsgParamList> list(new (std::nothrow) VXMsgParamList);
    std::unique_ptr<VXEvent> event(new (std::nothrow) VXEvent(VX_EVENT_REQUEST, kRequestLogon, nullptr));
    if (!list || !event || list->Resize(2) != VX_OK)
        return VX_E_OUT_OF_MEMORY;
    list->At(0)->SetString(accountName_.c_str());
    list->At(1)->SetString(password_.c_str());
    event->SetParamList(list.release());
    PostEvent(event.release());
    return VX_OK;
}

VXResult VXSimulationClientManager::GotoCharList() {
    ClearWorld();
    if (connection_)
        connection_->Close(false);
    ConnectWorldServer();
    ui_.LoadPage(7);
    const int32_t values[2] = {0x4100a, 1};
    PostEventWithParams(VX_EVENT_REQUEST, kRequestLogonMessage, 2, values);
    return VX_OK;
}

void VXSimulationClientManager::PostNotice(uint32_t id, int32_t value) {
    PostEventWithParams(VX_EVENT_REQUEST, id, 1, &value);
}

VXResult VXSimulationClientManager::OnScriptRequest(VXEvent* event) {
    VXMsgParamList* list = nullptr;
    event->GetParamList(&list);
    const uint32_t n = list ? list->GetCount() : 0;
    int32_t p[4] = {};

    switch (event->Id()) {
    case kRequestLogonMessage: {
        if (n < 1 || n > 4)
            return VX_OK;
        for (uint32_t i = 0; i < n; ++i)
            if (!IntegerAt(list, i, &p[i]))
                return VX_OK; // a text's address is never sent
        SendLogonMessage(uint32_t(p[0]), uint32_t(p[1]), uint32_t(p[2]), uint32_t(p[3]));
        return VX_OK;
    }
    case kRequestWorldMessage: {
        if (n < 1)
            return VX_OK;
        for (uint32_t i = 0; i < n && i < 4; ++i)
            if (!IntegerAt(list, i, &p[i]))
                return VX_OK;
        SendWorldMessage(uint32_t(p[0]), uint32_t(p[1]), uint32_t(p[2]), uint32_t(p[3]));
        return VX_OK;
    }
    case kRequestGameMessage:
        if (n >= 1 && IntegerAt(list, 0, &p[0]))
            SendGameMessage(uint32_t(p[0]));
        return VX_OK;
    case kRequestChat: {
        VXMsgParam* line = list && n >= 3 ? list->At(2) : nullptr;
        const VXChar* text = nullptr;
        if (!localActor_ || !line || !line->GetString(&text) || !text || !text[0])
            return VX_OK;
        int32_t first = 0, second = 0;
        NumberAt(list, 0, &first);
        NumberAt(list, 1, &second);
        const std::u16string plain(text);
        // A line of nothing but blanks says nothing: no line, no bubble.
        if (SaysNothing(plain))
            return VX_OK;
        // Every character may double, and one more than the limit tells a line that is too long.
        std::vector<VXChar> escaped(2 * std::min(plain.size(), kChatTextLimit + 1) + 4);
        if (EscapeMarkup(plain.c_str(), escaped.data(), escaped.size()) < 0)
            return VX_OK;
        const std::u16string_view wire(escaped.data());
        line->SetString(escaped.data());
        // The bubble shows the words, as the chat view does.
        std::u16string shown = VXMarkupPlainText(plain);
        // Shown as said once the server has it, which may be a few frames on.
        SendChat(uint32_t(first), uint32_t(second), wire, [this, shown = std::move(shown)] {
            if (localActor_)
                ShowChatBubble(localPlayerId_, kChatBubbleMs, shown.c_str());
        });
        return VX_OK;
    }
    case kRequestQuit:
        running_ = 0;
        return VX_OK;
    case kRequestChooseServer: {
        int32_t index = 0;
        if (n == 0 || !NumberAt(list, 0, &index))
            return VX_OK;
        if (index < 0 || static_cast<size_t>(index) >= servers_.size())
            return VX_OK;
        config_.worldServerAddress = servers_[size_t(index)].address;
        chosenServerId_ = servers_[size_t(index)].id;
        PostNotice(kNoticeConnection, ConnectWorldServer() == VX_OK ? 1 : 0);
        return VX_OK;
    }
    case kRequestLogon: {
        accountName_.clear();
        password_.clear();
        const std::u16string name = TextAt(list, 0);
        const std::u16string password = TextAt(list, 1);
        // The frame holds 31 characters of each; a longer one is refused, never cut.
        if (name.size() >= kNameSlot || password.size() >= kNameSlot) {
            PostNotice(kNoticeConnection, 0);
            return VX_OK;
        }
        accountName_ = name;
        password_ = password;
        if (!name.empty() && !password.empty() && ConnectDoorServer() == VX_OK) {
            SendLogonMessage(0x30000, 0, 0, 0);
            return VX_OK;
        }
        PostNotice(kNoticeConnection, 0);
        return VX_OK;
    }
    case kRequestServerTable: {
        int32_t table = 0;
        if (servers_.empty() || !IntegerAt(list, 0, &table) || table < 0 || table >= int32_t(VX_CLIENT_PARAM_TABLES))
            return VX_OK;
        VXParamTable& t = *GetParamTable(uint32_t(table));
        if (t.Allocate(static_cast<uint32_t>(servers_.size()), 5) != VX_OK)
            return VX_OK;
        t.valid = 1;
        for (uint32_t row = 0; row < servers_.size(); ++row) {
            t.Cell(row, 0)->SetInteger(int32_t(row));
            t.Cell(row, 1)->SetString(servers_[row].name.c_str());
            for (uint32_t c = 2; c < 5; ++c)
                t.Cell(row, c)->SetInteger(0);
        }
        return VX_OK;
    }
    case kRequestScriptMessage:
    case kRequestScriptMessage2: {
        int32_t scriptId = 0, count = 0;
        if (!IntegerAt(list, 0, &scriptId) || !IntegerAt(list, 1, &count) || count < 0 ||
            uint64_t(n) < 2 + 2 * uint64_t(count))
            return VX_OK;
        std::vector<uint32_t> sources(static_cast<size_t>(count)), destinations(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t s = 0, d = 0;
            if (!IntegerAt(list, uint32_t(2 + 2 * i), &s) || !IntegerAt(list, uint32_t(3 + 2 * i), &d))
                return VX_OK;
            sources[size_t(i)] = uint32_t(s);
            destinations[size_t(i)] = uint32_t(d);
        }
        if (event->Id() == kRequestScriptMessage)
            SendScriptMessage(uint32_t(scriptId), uint32_t(count), sources.data(), destinations.data());
        else
            SendScriptMessage2(uint32_t(scriptId), uint32_t(count), sources.data(), destinations.data());
        return VX_OK;
    }
    case kRequestChooseCharacter: {
        int32_t player = 0;
        if (characterCount_ == 0 || !NumberAt(list, 0, &player))
            return VX_OK;
        localPlayerId_ = uint32_t(player);
        SendLogonMessage(0x41008, 0, 0, 0);
        enteringWorld_ = 1;
        return VX_OK;
    }
    default:
        return VX_OK;
    }
}
