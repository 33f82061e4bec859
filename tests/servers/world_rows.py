"""In-game messages of the world protocol, written from the wire layout: builders for what the
world server sends a client in game, and decoders for what the client sends back.

Builders take a dict of named fields (missing ones are 0) and return a message body; `build`
picks one by its key in a script step and returns (message id, body), or None for a step that is
not an in-game row. `decode` turns a body the client sent into a dict of named fields for the
server's log, or None for an id it does not know.
"""

import struct

MASK = 0xFFFFFFFF
NAME_CHARS = 32
INFO_WORDS = 1622  # a player's information record

MSG_CHAT = 0x20000
MSG_ENTER = 0x4100C
MSG_LEAVE = 0x4100D
MSG_WORLD_EFFECT = 0x4100E
MSG_TARGET = 0x42003
MSG_WALK = 0x42004
MSG_REMOVE = 0x42005
MSG_REPLACE_EFFECT = 0x42006
MSG_ACTIONS = 0x42007
MSG_WHOLE_RECORD = 0x4200A
MSG_SKILL_EFFECT = 0x4200B
MSG_BUBBLE = 0x43000
MSG_RECORD_WORDS = 0x45002
MSG_NUMBERS = 0x45003
MSG_STOP_COOLDOWN = 0x45004


def _words(*values):
    return struct.pack("<%dI" % len(values), *(v & MASK for v in values))


def _slot(text, chars=NAME_CHARS):
    """A NUL-terminated UTF-16 text in a slot of chars characters."""
    data = text.encode("utf-16-le")[:2 * (chars - 1)]
    return data + b"\0" * (2 * chars - len(data))


def _text(text):
    """A UTF-16 text with its terminator, padded to whole words."""
    data = text.encode("utf-16-le") + b"\0\0"
    return data + b"\0" * (-len(data) % 4)


def _info(info, words=INFO_WORDS):
    """A whole information record from {word: value} (missing words 0)."""
    record = [0] * words
    for k, v in info.items():
        record[int(k)] = v
    return _words(*record)


def chat(f):
    """0x20000: sender id, channel, a word the client does not read, the sender's name in 32
    characters at byte 12, the text from byte 76."""
    return _words(f.get("sender", 0), f.get("channel", 0), 0) + _slot(f.get("name", "")) + _text(f.get("text", ""))


def enter(f):
    """0x4100c: zone and map in words 1 and 2, the actor's whole record from byte 12."""
    info = dict(f.get("info", {}))
    info.setdefault(0, f.get("object", 0))
    return _words(0, f.get("zone", 0), f.get("map", 0)) + _info(info)


def world_effect(f):
    """0x4100e: word 1 the kind. Kind 2 (an effect on an object): word 2 the animation, word 3
    the object, word 4 the layer, word 5 non-zero for looping. Kind 3 (weather): word 2 is 1 for
    snow, 2 for rain, anything else none."""
    kind = f.get("kind", 0)
    if kind == 2:
        return _words(0, 2, f.get("animation", 0), f.get("object", 0), f.get("layer", 0), f.get("loop", 0))
    return _words(0, kind, f.get("weather", 0))


def target(f):
    """0x42003: word 1 the object to select."""
    return _words(f.get("player", 0), f.get("object", 0))


def walk(f):
    """0x42004: word 0 the object, words 3 and 4 the map point it walks to."""
    return _words(f.get("object", 0), 0, 0, f.get("x", 0), f.get("y", 0))


def remove(f):
    """0x42005: word 0 the object that leaves."""
    return _words(f.get("object", 0))


def replace_effect(f):
    """0x42006: object, animation (0 removes), loop mode (-1 loops)."""
    return _words(f.get("object", 0), f.get("animation", 0), f.get("loop", 0))


def actions(f):
    """0x42007: word 0 the object, word 1 the count n, then n entries {action, direction, value}.
    "count" may claim another n than the entries given."""
    entries = f.get("entries", [])
    body = _words(f.get("object", 0), f.get("count", len(entries)))
    for action, direction, value in entries:
        body += _words(action, direction, value)
    return body


def whole_record(f):
    """0x4200a: word 0 the object, then its whole record; "id_word" puts another value into the
    record's word 0."""
    info = dict(f.get("info", {}))
    info[0] = f.get("id_word", f.get("object", 0))
    return _words(f.get("object", 0)) + _info(info)


def skill_effect(f):
    """0x4200b: map point x, y, the animation and its loop count."""
    return _words(f.get("x", 0), f.get("y", 0), f.get("animation", 0), f.get("loops", 0))


def bubble(f):
    """0x43000: the object, the duration in ms, the text from byte 8 ("terminated": false leaves
    the terminator out, so the text ends with the body)."""
    text = f.get("text", "")
    data = _text(text) if f.get("terminated", True) else text.encode("utf-16-le")
    return _words(f.get("object", 0), f.get("duration", 0)) + data


def record_words(f):
    """0x45002: the object, then the values for its record words 71 and 72."""
    return _words(f.get("object", 0), f.get("w71", 0), f.get("w72", 0))


def numbers(f):
    """0x45003: the object, the value, the source object, then signed bytes: pieces at 12, mode at
    13, style at 14."""
    return _words(f.get("object", 0), f.get("value", 0), f.get("source", 0)) + struct.pack(
        "<bbbb", f.get("pieces", 0), f.get("mode", 0), f.get("style", 0), 0)


def stop_cooldown(f):
    """0x45004: the player whose grid stops, the skill."""
    return _words(f.get("player", 0), f.get("skill", 0))


BUILDERS = {
    "chat": (MSG_CHAT, chat),
    "enter": (MSG_ENTER, enter),
    "leave": (MSG_LEAVE, lambda f: b""),
    "world_effect": (MSG_WORLD_EFFECT, world_effect),
    "target": (MSG_TARGET, target),
    "walk": (MSG_WALK, walk),
    "remove": (MSG_REMOVE, remove),
    "replace_effect": (MSG_REPLACE_EFFECT, replace_effect),
    "actions": (MSG_ACTIONS, actions),
    "whole_record": (MSG_WHOLE_RECORD, whole_record),
    "skill_effect": (MSG_SKILL_EFFECT, skill_effect),
    "bubble": (MSG_BUBBLE, bubble),
    "record_words": (MSG_RECORD_WORDS, record_words),
    "numbers": (MSG_NUMBERS, numbers),
    "stop_cooldown": (MSG_STOP_COOLDOWN, stop_cooldown),
}


def build(step):
    """(message id, body) of a script step that names an in-game row; "cut" takes bytes off the
    body's end. None when the step names none."""
    for key, (msg_id, builder) in BUILDERS.items():
        if key in step:
            body = builder(step[key])
            cut = step.get("cut", 0)
            return msg_id, body[:len(body) - cut] if cut else body
    return None


# ---- what the client sends ----

def _read_wide(data):
    end = 0
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[:end].decode("utf-16-le", errors="replace")


def _decode_words(names):
    def decode(body):
        if len(body) != 4 * len(names):
            return {"error": "length %d, want %d" % (len(body), 4 * len(names))}
        return dict(zip(names, struct.unpack("<%dI" % len(names), body)))
    return decode


def decode_chat(body):
    """0x20000 as the client sends it: actor, first and second number, the actor's name in 32
    characters, the text with its terminator; the frame is 108 + 2 x characters long."""
    if len(body) < 78:
        return {"error": "short chat line"}
    actor, first, second = struct.unpack("<3I", body[:12])
    text = _read_wide(body[76:])
    out = {"actor": actor, "first": first, "second": second, "name": _read_wide(body[12:76]), "text": text}
    if len(body) + 28 != 108 + 2 * len(text):
        out["error"] = "length %d for %d characters" % (len(body) + 28, len(text))
    return out


def decode_state(body):
    """0x42008: player, map position, loaded rectangle (left, right, top, bottom), n, n ids."""
    if len(body) < 32:
        return {"error": "short state frame"}
    w = struct.unpack("<8I", body[:32])
    n = w[7]
    if len(body) != 32 + 4 * n:
        return {"error": "length %d for %d ids" % (len(body) + 28, n)}
    return {"player": w[0], "x": w[1], "y": w[2], "left": w[3], "right": w[4], "top": w[5], "bottom": w[6],
            "ids": list(struct.unpack("<%dI" % n, body[32:]))}


DECODERS = {
    MSG_CHAT: decode_chat,
    0x41003: _decode_words(["player"]),
    0x41012: _decode_words(["value"]),
    0x42000: _decode_words(["player", "unused", "target"]),
    0x42001: _decode_words(["a", "b"]),
    0x42002: _decode_words(["unused", "a"]),
    0x42003: _decode_words(["player", "target"]),
    0x42004: _decode_words(["player", "x", "y"]),
    0x42008: decode_state,
    0x42009: _decode_words(["player", "a", "b"]),
    0x4200C: _decode_words(["player", "a"]),
    0x4200D: _decode_words(["player"]),
    0x4200E: _decode_words(["player", "a"]),
}


def decode(msg_id, body):
    """Named fields of an in-game message the client sent, or None for another id."""
    decoder = DECODERS.get(msg_id)
    return decoder(body) if decoder else None
