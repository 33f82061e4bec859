// Events: the one road between the parts of the client. Each carries a kind, an identifier
// within the kind and its parameters (a value list, or for input events a VXUserEvent).
#pragma once

#include "core/VXMsgParam.h"
#include "core/VXObject.h"

#include <cstdint>

// Factory class identifiers.
inline constexpr uint32_t VX_CLASS_EVENT = 0x60000001;
inline constexpr uint32_t VX_CLASS_USER_EVENT = 0x60000002;

// Event kinds.
inline constexpr uint32_t VX_EVENT_CLIENT = 1;         // user interface and window hooks
inline constexpr uint32_t VX_EVENT_UNUSED = 2;
inline constexpr uint32_t VX_EVENT_REQUEST = 3;        // script requests and dispatcher notices
inline constexpr uint32_t VX_EVENT_INPUT = 4;          // a VXUserEvent in place of the list
inline constexpr uint32_t VX_EVENT_UI_REQUEST = 5;

// Input event codes.
inline constexpr uint32_t VX_INPUT_KEY_DOWN = 0x1010;
inline constexpr uint32_t VX_INPUT_KEY_UP = 0x1020;    // key released or character typed
inline constexpr uint32_t VX_INPUT_POINTER_DOWN = 0x2010;
inline constexpr uint32_t VX_INPUT_POINTER_UP = 0x2020;
inline constexpr uint32_t VX_INPUT_POINTER_MOVE = 0x2040;
inline constexpr uint32_t VX_INPUT_DOUBLE_CLICK = 0x2050;

// Key values of input events besides typed characters.
inline constexpr uint32_t VX_KEY_BACKSPACE = 8;
inline constexpr uint32_t VX_KEY_RETURN = 13;
inline constexpr uint32_t VX_KEY_COPY = 3;
inline constexpr uint32_t VX_KEY_PASTE = 22;
inline constexpr uint32_t VX_KEY_UP = 0x7011;
inline constexpr uint32_t VX_KEY_DOWN = 0x7012;
inline constexpr uint32_t VX_KEY_LEFT = 0x7013;
inline constexpr uint32_t VX_KEY_RIGHT = 0x7014;
inline constexpr uint32_t VX_KEY_ACTION = 0x7015;      // F4, or Clear when pressed
inline constexpr uint32_t VX_KEY_F11 = 0x7016;
inline constexpr uint32_t VX_KEY_F2 = 0x7017;
inline constexpr uint32_t VX_KEY_F3 = 0x7018;
inline constexpr uint32_t VX_KEY_DELETE = 0x7019;
// Whether a code is one of the keys above (the arrows to Delete), which typed characters
// U+7011 to U+7019 share.
inline constexpr bool VXIsKeyCode(uint32_t code) { return code >= VX_KEY_UP && code <= VX_KEY_DELETE; }

// An input event: its code, the pointer position and the key.
class VXUserEvent : public VXObject {
public:
    VXUserEvent() = default;
    VXUserEvent(uint32_t code, int32_t x, int32_t y, uint32_t key) : code(code), x(x), y(y), key(key) {}

    // The key this event names. A typed character whose code only equals a key's (U+7011 to
    // U+7019 share the values of the arrows, F4, F11, F2, F3 and Delete) names none: 0.
    uint32_t Key() const { return typed && VXIsKeyCode(key) ? 0 : key; }

    // Where the press before a pointer up went down: what acts on a click asks that the press
    // and the release both landed on it. The user interface sets it from the press it saw; an
    // event made without it reads as pressed where it is released. False when no press came.
    bool GetPress(int32_t* px, int32_t* py) const {
        if (press == Press::None)
            return false;
        *px = press == Press::Set ? pressX : x;
        *py = press == Press::Set ? pressY : y;
        return true;
    }
    void SetPress(int32_t px, int32_t py) {
        press = Press::Set;
        pressX = px;
        pressY = py;
    }
    void SetNoPress() { press = Press::None; }

    uint32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    // A key-up event's key, or the UTF-16 unit of a typed character.
    uint32_t key = 0;
    // Set when key is a typed character rather than a released key.
    bool typed = false;

private:
    enum class Press : uint8_t { AtRelease, Set, None };
    Press press = Press::AtRelease;
    int32_t pressX = 0, pressY = 0;
};

class VXEvent : public VXObject {
public:
    VXEvent() = default;
    // Takes ownership of params (a VXMsgParamList, or a VXUserEvent for kind 4; may be null).
    VXEvent(uint32_t kind, uint32_t id, VXObject* params) : kind_(kind), id_(id), params_(params) {}
    ~VXEvent() override { delete params_; }

    VXResult SetKind(uint32_t kind) { kind_ = kind; return VX_OK; }
    VXResult SetId(uint32_t id) { id_ = id; return VX_OK; }
    // Takes ownership; parameters held before are deleted.
    VXResult SetParamList(VXMsgParamList* params) { return SetParams(params); }
    VXResult SetUserEvent(VXUserEvent* input) { return SetParams(input); }

    VXResult GetKind(uint32_t* kind) const { *kind = kind_; return VX_OK; }
    VXResult GetId(uint32_t* id) const { *id = id_; return VX_OK; }
    // The value list, or null when the event has none (or holds an input event instead).
    VXResult GetParamList(VXMsgParamList** params) const {
        *params = dynamic_cast<VXMsgParamList*>(params_);
        return VX_OK;
    }
    VXResult GetUserEvent(VXUserEvent** input) const {
        *input = dynamic_cast<VXUserEvent*>(params_);
        return VX_OK;
    }

    uint32_t Kind() const { return kind_; }
    uint32_t Id() const { return id_; }

private:
    VXResult SetParams(VXObject* params) {
        if (params != params_)
            delete params_;
        params_ = params;
        return VX_OK;
    }

    uint32_t kind_ = 0;
    uint32_t id_ = 0;
    VXObject* params_ = nullptr;
};
