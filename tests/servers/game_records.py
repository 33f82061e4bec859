"""Game records of the world protocol, written from the wire table: which body words carry which
words of a performer's information record, for a player and for a non-player character.

A record's body is word 0 the object id, then word 1 the object type for typed records, then
the record words. Info records are dicts {word: value}; words a record does not carry are absent.
"""

import struct

PLAYER, NPC = 0, 1

# id: (typed, sent by the client, player layout, non-player layout, length player, length npc)
# A layout is a list of (first body word, last body word, first info word); None: players only.
# "pos" stands for map position x, y and direction (info 64, 65, 68) in w1-w3.
_ALL = {
    0x40000: (True, True, [(2, 103, 0)], "same", 444, 444),
    0x40001: (True, True, [(2, 53, 0)], "same", 244, 244),
    0x40002: (True, True, [(2, 8, 432)], [(2, 45, 432)], 64, 212),
    0x40003: (False, True, [(1, 1, 52)], "same", 36, 36),
    0x40004: (False, True, [(1, 7, 439)], None, 60, None),
    0x40005: (False, True, [(1, 1, 102), (2, 6, 53)], "same", 56, 56),
    0x40007: (False, True, [(1, 14, 153), (15, 19, 58)], "same", 108, 108),
    0x40008: (False, True, [(1, 6, 448)], None, 56, None),
    0x40009: (False, True, [(1, 17, 167)], "same", 100, 100),
    0x4000a: (False, True, [(1, 7, 454)], None, 60, None),
    0x4000c: (False, False, [(1, 4, 461)], None, 48, None),
    0x4000d: (True, True, [(2, 102, 201)], "same", 440, 440),
    0x4000e: (False, True, [(1, 177, 465)], None, 740, None),
    0x4000f: (True, True, [(2, 106, 302)], "same", 456, 456),
    0x40013: (False, True, "pos", "pos", 44, 44),
    0x40017: (False, True, [(1, 32, 1225)], None, 160, None),
    0x40018: (False, True, [(1, 1, 58), (2, 2, 60), (3, 3, 442), (4, 4, 452)], [(1, 1, 58), (2, 2, 60)], 48, 48),
    0x4001a: (False, True, [(1, 21, 799)], None, 116, None),
    0x4001b: (False, True, [(1, 11, 688)], None, 76, None),
    0x4001c: (False, True, [(1, 50, 749)], None, 232, None),
    0x4001d: (True, True, [(2, 51, 699)], [(2, 51, 507)], 236, 236),
    0x4001e: (False, True, [(1, 32, 70)], "same", 160, 160),
    0x4001f: (False, True, [(1, 42, 1518)], None, 200, None),
    0x40020: (False, True, [(1, 20, 1560)], None, 112, None),
    0x40021: (False, False, [(1, 40, 1580)], None, 192, None),
    0x40022: (True, True, [(2, 13, 420)], "same", 84, 84),
    0x40023: (True, True, [(2, 2, 39)], "same", 40, 40),
    0x400010: (False, True, [(1, 45, 642)], None, 212, None),
    0x400012: (False, True, [(1, 42, 820)], None, 200, None),
}

POSITION_WORDS = {1: 64, 2: 65, 3: 68}


def record_ids():
    return sorted(_ALL)


def is_typed(msg_id):
    return _ALL[msg_id][0]


def is_sent(msg_id):
    return _ALL[msg_id][1]


def layout(msg_id, column):
    """{body word: info word} for the column, or None when the record is for players only."""
    spec = _ALL[msg_id][2 + column]
    if spec == "same":
        spec = _ALL[msg_id][2]
    if spec is None:
        return None
    if spec == "pos":
        return dict(POSITION_WORDS)
    words = {}
    for first, last, info in spec:
        for k in range(last - first + 1):
            words[first + k] = info + k
    return words


def frame_length(msg_id, column):
    return _ALL[msg_id][4 + column]


def encode_body(msg_id, column, object_id, info):
    """The body of a record from an info dict (missing words are 0)."""
    words = [0] * ((frame_length(msg_id, column) - 28) // 4)
    words[0] = object_id
    if is_typed(msg_id):
        words[1] = column
    for w, i in layout(msg_id, column).items():
        words[w] = info.get(i, 0) & 0xFFFFFFFF
    return struct.pack("<%dI" % len(words), *words)


def decode_body(msg_id, column, body):
    """(object id, type word or None, info dict) of a record body."""
    n = len(body) // 4
    words = struct.unpack("<%dI" % n, body[:4 * n])
    typ = words[1] if is_typed(msg_id) else None
    return words[0], typ, {i: words[w] for w, i in layout(msg_id, column).items()}


def pattern(column, word):
    """A value for an info word that differs from word to word and between the columns."""
    return (0x5A000000 ^ (column << 21) ^ (word * 2654435761)) & 0xFFFFFFFF


def pattern_info(msg_id, column, object_id):
    info = {i: pattern(column, i) for i in layout(msg_id, column).values()}
    if 0 in info:
        info[0] = object_id  # the record's id is the object's
    if msg_id == 0x40013:
        info[68] = 1 + column  # a direction code
    return info
