"""The demo world: a small living zone served to any number of clients at once.

Used by sample_servers.py (the demo's world server) and by test_demo_world.py. Written from the
wire format of the world protocol; frames are made and checked by tests/servers/game_server.py and
performer records coded by tests/servers/game_records.py.

What a client meets after choosing a character (0x41008):
- 0x4100c: zone 1, map 1 and the character's whole record, standing near cell (20, 20);
- one 0x40000 for each performer of the zone: 20 monsters (5001-5020, animation 2000, kind 0;
  every fifth from 5001 a pack leader of kind 2, which the small map marks while it lives)
  on straight walks that never cross a blocked cell, a trader standing (5101, animation 2100,
  kind 7), five gatherables (5201-5205, animation 2200, kind 4, camp 4, each followed by a 0x40002
  whose word 432 is its gathering kind, 14-18), two other players (9001, 9002, animation 1000)
  walking their routes and chatting, and every other character in the world;
- the weather of the moment (0x4100e, sub-kind 3) when it is not clear.
A character that another client holds in the world is taken over: that client gets a script
message (0x44000, event 5004, its global #214 the reason: "Brena has entered the world from another
client.") and 0x4100d, which send it back to its character list.
Then:
- a move (0x42004) is passed on to the other clients as 0x42004 {id, from x, from y, to x, to y}.
  The server keeps each player's destination, the point of its last walk order: a client sends
  the clicked point first, then its place every tenth frame while it walks (some dropped by its
  500 ms repeat window) and nothing on arrival. A point on the way (within a cell of the box
  between the player's last known place and its destination) is such a progress report: it
  moves the player's place on and is passed on from there with the destination kept as the
  target. Any other point is a new walk order (a click, or the latest point of a direction-key
  walk) and is passed on as the target. A player whose state frames (0x42008) show it standing
  twice on one place since its last order has stopped there: when that is not its destination,
  the place is passed on as the target (a walk cut short) and the destination is forgotten.
  A point outside the map is answered to the mover alone with 0x40013 (back to its last place);
- a chat line (0x20000) goes back to every client, and a bubble (0x43000) to the others;
- every skill use (0x45000) is logged with what it did to each target, or that it named no one
  or was refused; a skill use costs the caster the ConsumeMP of the skill's level in the sample's
  skill set (read from the text vxres builds it from); the caster's new power goes to every client in
  its 0x40018 before the reply. A caster short of power (or fallen) gets, alone, a 0x45001 with
  one result, 0x20005 (or 0x2000b; 0x20012 for the plain attack), and spends nothing; so does a
  Meteor Rain (MagicAim 6) that is not aimed at a living monster (0x20003 nothing or fallen,
  0x20009 a friend, 0x2000a a gatherable) or names no one (0x20003). Otherwise
  every client gets 0x45001, whose result for a target that is not there (the plain attack with
  nothing targeted names 0) is 0x20003, for the plain attack on a gatherable 0 (the client's way
  into gathering, answered by 0x4200d), and whose displacement list passes on the charge and
  knock-back moves of the request (flag 1); each hit shows its number (0x45003) and the
  target's life (0x40018); Self Mend and Healing Circle heal a friend (a positive number in
  style 1, which the client draws in the heal colour, the whole heal also when less was missing); Blessing, Cleanse and Ward land on a friend with a line
  in the chat view (0x20000 channel 0, from the skill's name: "Wenna is blessed by Brena.") for
  the caster and the player they land on; friends are performers whose camp shares a bit with
  the caster's ally mask, as the client decides (players and the trader): on a foe these do
  nothing; a monster at 0 falls: every client gets its 0x40005 (posture 3) and a 0x42007
  with the fallen action (13); it lies there 4 s, then leaves the world (0x42005: neither a client
  entering nor a state frame brings it back meanwhile), and 10 s after its fall comes back at
  home with full life (0x40000); the plain attack (0x4200c) hurts the target named by the last
  0x42003 or 0x42000 the same way;
- a monster hit by a player turns on it (0x40005, word 55 the player), stops walking and strikes
  back every 2 s while the player stays within 10 cells: 0x42007 (one strike, action 6), the
  number over the player's head (0x45003, source the monster) and the player's life (0x40018);
  farther away, or fallen, the player is left alone and the monster walks again;
- a player at 0 life falls: every client gets its 0x40005 (posture 3, word 57 "active" 0) and a
  0x42007 with the fallen action (13), and the player alone a line on channel CHANNEL_SYSTEM
  saying so; its moves, strikes and gathering are dropped and its skills refused; 10 s later it
  stands again (0x40005, posture 1 and active 1), with full life and power (0x40018), at the start
  cell (0x40013); a character that left while fallen enters standing. DemoWorld.fell(name) fells
  a character the same way at once: an order of a test harness alone (sample_servers.py
  --control), which no client frame reaches;
- players get back a twentieth of their most power every 5 s (0x40018);
- gathering (0x4200d, which names nothing: the gatherable is the player's target from 0x42003 or
  0x42000) is answered to the gatherer alone by a line on channel CHANNEL_SYSTEM: what was
  gathered, or that it is too far (beyond 10 cells) or not a gatherable;
- 0x42009 (the actor walks toward its target) has no answer: the walk's positions come as 0x42004;
- clicking the trader (0x4200e: the player, then the trader) gets a greeting, to the clicker alone,
  as a chat line from the trader and a bubble over it;
- the state frame (0x42008) brings back performers that lie inside the client's loaded map but
  are missing from its list (the client drops what walks out of its map);
- the weather changes every 60 s (clear, snow, rain), and every 30 s a system bulletin arrives as
  a chat line on channel CHANNEL_SYSTEM from sender 0, "System".

Time comes from a clock object: MonotonicClock for a real run, SteppedClock for tests, which move
it and call DemoWorld.advance(); every random choice comes from one generator seeded by the
caller, so a run with the same seed and the same client traffic is the same run.
"""

import heapq
import os
import queue
import random
import socket
import struct
import sys
import threading
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
import game_records as records  # noqa: E402
import game_server as wire  # noqa: E402

ZONE_ID = 1
MAP_ID = 1
START_CELL = (20, 20)
CELL_W, CELL_H = 16, 8
PLAYER_WORDS = 1622

MSG_ENTER = 0x4100C
MSG_LEAVE_WORLD = 0x4100D
MSG_CHOOSE_CHARACTER = 0x41008
MSG_LEAVING = 0x41003
MSG_CHAT = 0x20000
MSG_OBJECT = 0x40000
MSG_DETAILS = 0x40002
MSG_STATE = 0x40005
MSG_POSITION = 0x40013
MSG_LIFE = 0x40018
MSG_ATTACK = 0x42000
MSG_TARGET = 0x42003
MSG_MOVE = 0x42004
MSG_REMOVE = 0x42005
MSG_ACTIONS = 0x42007
MSG_STATE_FRAME = 0x42008
MSG_WALK_TOWARD = 0x42009
MSG_PLAIN_ATTACK = 0x4200C
MSG_GATHER = 0x4200D
MSG_TALK = 0x4200E
MSG_WORLD_EFFECT = 0x4100E
MSG_BUBBLE = 0x43000
MSG_SKILL_USE = 0x45000
MSG_SKILL_REPLY = 0x45001
MSG_NUMBERS = 0x45003
MSG_SCRIPT_MESSAGE = 0x44000

# The sample client script's event and global for the reason a player is sent back to the
# character list (tools/vxsample/VXSampleBuilder.h).
SENT_BACK_EVENT = 5004
SENT_BACK_REASON = 214

CHANNEL_SYSTEM = 7
WEATHER_CLEAR, WEATHER_SNOW, WEATHER_RAIN = 0, 1, 2
WEATHER_EVERY_MS = 60000
BULLETIN_EVERY_MS = 30000
RESPAWN_MS = 10000
# A fallen monster lies where it fell this long before it is taken out of the world.
LIE_MS = 4000
RESEND_AFTER_MS = 3000
BUBBLE_MS = 5000

# Skill results of the reply.
HIT, MISSED, NO_TARGET, SAME_CAMP, WRONG_TARGET = 0, 0x20007, 0x20003, 0x20009, 0x2000A
NO_POWER, NOT_NOW, NO_STRIKE = 0x20005, 0x2000B, 0x20012
PLAIN_ATTACK = 9999
LIFE_PROPERTY = 3007  # a skill whose first attribute is life and whose value is above 0 heals
# MagicAim of a skill that strikes the foe its caster targets and the foes around it (Meteor Rain).
AIM_AROUND_FOE = 6

# A monster hit by a player strikes back at it every STRIKE_EVERY_MS while the player stays within
# STRIKE_REACH cells; a fallen player comes back at the start cell after RESPAWN_MS.
STRIKE_EVERY_MS = 2000
STRIKE_REACH = 10
ACTION_STRIKE = 6
ACTION_FALLEN = 13
FALLEN_LINE = "You have fallen. You will stand again at the start in ten seconds."
GATHER_REACH = 10
# Players get back a twentieth of their power every RECOVER_EVERY_MS.
RECOVER_EVERY_MS = 5000
RECOVER_SHARE = 20

# Info record words (the numbering the client reads).
W_ID, W_NAME, W_NAME_COLOUR, W_CAMP, W_KIND, W_ANIMATION = 0, 2, 34, 35, 36, 38
W_REACH, W_LEVEL, W_POSTURE, W_FLAGS, W_TARGET, W_VISIBLE, W_ACTIVE = 51, 52, 53, 54, 55, 56, 57
W_LIFE, W_LIFE_MAX, W_POWER, W_POWER_MAX, W_SPEED, W_MAP = 58, 59, 60, 61, 62, 63
W_X, W_Y, W_DIRECTION, W_ACTION = 64, 65, 68, 69
W_UNDER_STATE = 102
W_GATHER_KIND = 432  # a non-player character's (0x40002); the client gathers kinds 14-23
NPC_WORDS = 476
W_ATTACK_INTERVAL, W_ATTACK_RANGE, W_ALLIES = 158, 166, 184
W_SKILLS, W_SKILL_LEVELS, W_PLAIN_SKILL = 302, 342, 860

POSTURE_NORMAL, POSTURE_DEAD = 1, 3
KIND_MONSTER, KIND_GATHERABLE, KIND_TRADER = 0, 4, 7
# A pack leader fights as any monster; the client marks performers of kind 2 with life left on
# its small map (the trader, 7, and the gatherables, 4, are none of the kinds it marks).
KIND_LEADER = 2
MONSTER_KINDS = (KIND_MONSTER, KIND_LEADER)
LEADER_EVERY = 5
# Gatherables are outside the players' camp: the client's plain attack, which gathers them, is
# only aimed at performers it does not count as friends.
CAMP_PEOPLE, CAMP_BEASTS, CAMP_WILD = 1, 2, 4
FIRST_GATHER_KIND = 14

# Cell steps of the direction codes: up, down, left, right, up-right, down-left, up-left, down-right.
STEPS = [(0, -1), (0, 1), (-1, 0), (1, 0), (1, -1), (-1, 1), (-1, -1), (1, 1)]

# Damage (least, most) by skill; a skill missing here hits for DEFAULT_DAMAGE. Skills in HARMLESS
# (heals, blessings, states, wards) are answered with a plain success.
DAMAGE = {PLAIN_ATTACK: (8, 14), 2: (24, 36), 4: (14, 24), 7: (28, 42), 9: (10, 18),
          10: (12, 20), 11: (12, 20), 28: (30, 45), 29: (10, 16)}
DEFAULT_DAMAGE = (6, 12)
HARMLESS = {1, 3, 5, 6, 8, 12, 13, 14, 15, 16, 17, 22, 23, 24, 25}
# The quick bar's friendly skills that change no life: what each does, told in the chat view of
# the caster and of the player it lands on, under the skill's name.
BUFF_WORDS = {5: "blessed", 6: "cleansed", 8: "warded"}
MISS_ONE_IN = 8
# The quick bar's skills 1-8 first, then a few more of the default set.
CHARACTER_SKILLS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28]

MONSTER_NAMES = ["Fen Lurker", "Thornback", "Ash Beetle", "Gloam Hound", "Reed Stalker"]
GATHERABLE_NAMES = ["Silverleaf", "Copper Vein", "Moonmoss", "Amber Resin", "Saltcap"]
TRADER_NAME = "Merrit the Trader"
TRADER_GREETINGS = ["Good day! Rope, lamps and salt, all fresh.",
                    "Mind the river; it is colder than it looks.",
                    "Bring me moonmoss and I will make it worth your walk."]
WALKERS = [(9001, "Wenna"), (9002, "Tobin")]
WALKER_LINES = ["Anyone seen the ferryman today?", "The gate to the yard is open again.",
                "Fen lurkers by the lake, careful.", "Selling copper, ask me.",
                "Lovely weather for a walk.", "Who left a lantern on the bridge?"]
BULLETINS = ["Welcome to Vexmoor. Speak kindly and walk freely.",
             "The market by the road is open from dawn to dusk.",
             "Monsters wake again ten seconds after they fall.",
             "Rain and snow pass; the weather turns every minute."]


class MonotonicClock:
    """Milliseconds since the clock was made."""

    def __init__(self):
        self._start = time.monotonic()

    def now(self):
        return int((time.monotonic() - self._start) * 1000)


class SteppedClock:
    """A clock that moves only when told."""

    def __init__(self, start=0):
        self._now = start

    def now(self):
        return self._now

    def step(self, ms):
        self._now += ms


class ZoneMap:
    """Blocked cells of a zone description ("size", "blocked" and "water" lines)."""

    def __init__(self, width, height, blocked=()):
        self.width, self.height = width, height
        self._blocked = bytearray(width * height)
        for x, y, w, h in blocked:
            for cy in range(y, min(y + h, height)):
                for cx in range(x, min(x + w, width)):
                    self._blocked[cy * width + cx] = 1

    @staticmethod
    def _number(word):
        return int(word, 16) if word.lower().startswith("0x") else int(word, 10)

    @classmethod
    def parse(cls, text):
        size, rects = None, []
        for number, line in enumerate(text.splitlines(), 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            try:
                if words[0] == "size" and len(words) == 3:
                    size = (cls._number(words[1]), cls._number(words[2]))
                elif words[0] in ("blocked", "water") and len(words) >= 5:
                    rects.append(tuple(cls._number(v) for v in words[1:5]))
            except ValueError:
                raise ValueError("line %d: not a number: %s" % (number, line.strip()))
        if size is None or size[0] < 1 or size[1] < 1:
            raise ValueError("no size line")
        return cls(size[0], size[1], rects)

    @classmethod
    def load(cls, path):
        with open(path, "r", encoding="utf-8") as f:
            return cls.parse(f.read())

    def blocked(self, cx, cy):
        if not (0 <= cx < self.width and 0 <= cy < self.height):
            return True
        return self._blocked[cy * self.width + cx] == 1

    def can_step(self, cx, cy, direction):
        """Whether one step from the cell is free; a diagonal step may not cut a blocked corner."""
        dx, dy = STEPS[direction]
        if self.blocked(cx + dx, cy + dy):
            return False
        return dx == 0 or dy == 0 or not (self.blocked(cx + dx, cy) or self.blocked(cx, cy + dy))

    def free_near(self, cell, rng=None, radius=0):
        """The free cell nearest to cell (ring by ring), or a random free one within radius."""
        cx, cy = cell
        if rng is not None and radius > 0:
            for _ in range(200):
                x, y = cx + rng.randint(-radius, radius), cy + rng.randint(-radius, radius)
                if not self.blocked(x, y):
                    return x, y
        for ring in range(max(self.width, self.height)):
            for y in range(cy - ring, cy + ring + 1):
                for x in range(cx - ring, cx + ring + 1):
                    if max(abs(x - cx), abs(y - cy)) == ring and not self.blocked(x, y):
                        return x, y
        raise ValueError("the map has no free cell")


SKILL_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vxres",
                            "VXResBuilder.cpp")


class SkillTable:
    """The skill keys the world needs, read from the text of the skill set the sample installation
    is built with (vxres's "default" set): per skill its own keys and the keys of each level."""

    def __init__(self, skills):
        self.skills = skills  # id -> (skill keys, [level keys, ...]); keys lower case, values int

    @staticmethod
    def _number(text):
        text = text.strip()
        try:
            return int(text, 16) if text.lower().startswith("0x") else int(text, 10)
        except ValueError:
            return None

    @classmethod
    def _value(cls, text):
        """A number, or the text itself (names, descriptions)."""
        number = cls._number(text)
        return text.strip() if number is None else number

    @classmethod
    def parse(cls, text):
        """Reads "skill N" lines, "level" lines and "key = value" lines under them."""
        skills, keys = {}, None
        for number, line in enumerate(text.splitlines(), 1):
            words = line.split()
            if not words:
                continue
            if "=" in line:
                if keys is None:
                    raise ValueError("line %d: a key before any skill" % number)
                key, value = line.split("=", 1)
                keys[key.strip().lower()] = cls._value(value)
            elif words[0] == "skill" and len(words) == 2 and cls._number(words[1]) is not None:
                keys = {}
                skills[cls._number(words[1])] = (keys, [])
            elif words[0] == "level" and len(words) == 1 and skills:
                keys = {}
                skills[list(skills)[-1]][1].append(keys)
            else:
                raise ValueError("line %d: not a skill line: %s" % (number, line.strip()))
        return cls(skills)

    @classmethod
    def load(cls, path=SKILL_SOURCE):
        """The set as written in the builder's source: the raw text after "kDefaultSkills"."""
        with open(path, "r", encoding="utf-8") as f:
            source = f.read()
        start = source.find('kDefaultSkills[] = R"(')
        end = source.find(')";', start)
        if start < 0 or end < 0:
            raise ValueError("%s holds no default skill set" % path)
        return cls.parse(source[start + len('kDefaultSkills[] = R"('):end])

    def level(self, skill, level):
        """The keys of a skill's level (1-based), or None."""
        entry = self.skills.get(skill)
        if entry is None or not 1 <= level <= len(entry[1]):
            return None
        return entry[1][level - 1]

    def cost(self, skill, level, power):
        """The power a skill's level takes from a caster holding power: ConsumeMP, where values
        beyond +-10000 are a share (in 1024ths) of the power held. Unknown skills cost nothing."""
        keys = self.level(skill, level) or {}
        value = keys.get("consumemp") or 0
        if value > 10000:
            return ((value - 10000) * power) >> 10
        if value < -10000:
            return -(((-(value + 10000)) * power) >> 10)
        return value

    def aim(self, skill):
        """The skill's MagicAim (None for an unknown skill or one without it)."""
        entry = self.skills.get(skill)
        aim = entry[0].get("magicaim") if entry else None
        return aim if isinstance(aim, int) else None

    def name(self, skill):
        """The skill's ScreenName ("" for an unknown skill)."""
        entry = self.skills.get(skill)
        name = entry[0].get("screenname") if entry else None
        return name if isinstance(name, str) else ""

    def heal(self, skill, level):
        """The life a skill's level gives back (0 for a skill that does not heal)."""
        entry, keys = self.skills.get(skill), self.level(skill, level)
        if entry is None or keys is None or entry[0].get("magicattributetype01") != LIFE_PROPERTY:
            return 0
        return max(0, keys.get("magicattributevalue01") or 0)


def cell_centre(cell):
    return cell[0] * CELL_W + CELL_W // 2, cell[1] * CELL_H + CELL_H // 2


def cell_of(x, y):
    return x // CELL_W, y // CELL_H


def walk_ms(cells, direction, speed):
    """Time a performer of that speed needs for a straight walk: a straight cell takes 8192 / speed
    ms, a diagonal one a third more (diagonals move 12 of 16 parts a millisecond)."""
    per_cell = 8192.0 / max(1, speed)
    if direction >= 4:
        per_cell *= 4.0 / 3.0
    return int(cells * per_cell + 0.999)


def words_of_text(text):
    """A name as the 16 record words of its 32-character slot."""
    return list(struct.unpack("<16I", wire.wide_slot(text)))


class Performer:
    """One performer of the zone, kept as its record words (0-101 for every performer, the whole
    1,622 words for a character)."""

    def __init__(self, obj_id, column, name, words=NPC_WORDS):
        self.id = obj_id
        self.column = column  # 0 player, 1 non-player character
        self.info = [0] * words
        self.info[W_ID] = obj_id
        self.info[W_NAME:W_NAME + 16] = words_of_text(name)
        self.info[W_POSTURE] = POSTURE_NORMAL
        self.info[W_VISIBLE] = self.info[W_ACTIVE] = 1
        self.info[W_MAP] = MAP_ID
        self.name = name
        self.home = (0, 0)
        self.generation = 0  # bumped at death and when a fight starts or ends: planned steps drop
        self.foe = 0  # the player a monster strikes back at
        self.details = False  # whether 0x40002 (words 432-475) follows its 0x40000
        self.gone = False  # a fallen monster taken out of the world until it comes back

    @property
    def cell(self):
        return cell_of(self.info[W_X], self.info[W_Y])

    def place(self, cell, direction=1):
        self.info[W_X], self.info[W_Y] = cell_centre(cell)
        self.info[W_DIRECTION] = direction

    @property
    def alive(self):
        return self.info[W_POSTURE] != POSTURE_DEAD

    def record_frame(self):
        info = {i: v for i, v in enumerate(self.info[:102])}
        return wire.frame(MSG_OBJECT, records.encode_body(MSG_OBJECT, self.column, self.id, info))

    def record_frames(self):
        """What a client needs to show the performer: its 0x40000, and for a gatherable the
        0x40002 that carries its gathering kind."""
        frames = [self.record_frame()]
        if self.details:
            info = {i: self.info[i] for i in range(432, 476)}
            frames.append(wire.frame(MSG_DETAILS, records.encode_body(MSG_DETAILS, self.column, self.id, info)))
        return frames

    def words_frame(self, msg_id):
        """One record (0x40005 state, 0x40013 place, 0x40018 life and power) from the performer's
        own words."""
        return wire.frame(msg_id, records.encode_body(msg_id, self.column, self.id, dict(enumerate(self.info))))


class Session:
    """One client connection. Frames are queued and written by a thread of the session, so a slow
    client never holds up the world."""

    def __init__(self, sock, name="client"):
        self.sock = sock
        try:
            # Small frames go out at once rather than waiting for the previous one's answer.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass
        self.name = name
        self.player = None  # the character's Performer while in the world
        self.target = 0
        self.last_sent = {}  # performer id -> tick of its last 0x40000 to this client
        self.destination = None  # (x, y) of the player's last walk order, until it stops
        self.still = None  # the place of the last state frame since that order
        self._queue = queue.Queue()
        self._writer = threading.Thread(target=self._write, daemon=True)
        self._writer.start()

    def send(self, data):
        self._queue.put(data)

    def close(self):
        self._queue.put(None)

    def _write(self):
        while True:
            data = self._queue.get()
            if data is None:
                return
            try:
                self.sock.sendall(data)
            except OSError:
                return


def _u32(v):
    return v & 0xFFFFFFFF


def _signed(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def hostile(caster, target):
    """As the client decides it: the target's camp shares no bit with the caster's ally mask."""
    return (target.info[W_CAMP] & caster.info[W_ALLIES]) == 0


def cells_apart(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def _words(body, count):
    if len(body) < 4 * count:
        return None
    return struct.unpack("<%dI" % count, body[:4 * count])


class DemoWorld:
    """The zone, its performers, its timers and the characters in it."""

    def __init__(self, zone_map, characters, seed=1, clock=None, log=None, skills=None, still=False):
        self.map = zone_map
        self.still = still  # no monster nor other player walks: a test's walk meets the same world
        self.skills = skills if skills is not None else SkillTable.load()
        self.clock = clock or MonotonicClock()
        self.rng = random.Random(seed)
        self.log = log or (lambda text: None)
        self.lock = threading.RLock()
        self.characters = {c["id"]: c for c in characters}
        self.saved = {}  # character id -> its Performer, kept between visits
        self.sessions = []
        self.performers = {}  # the zone's own performers by id
        self.weather = WEATHER_CLEAR
        self._events = []
        self._sequence = 0
        self._bulletin = 0
        self._talks = 0
        start = self.clock.now()
        self._populate(start)
        self._at(start + WEATHER_EVERY_MS, self._change_weather)
        self._at(start + BULLETIN_EVERY_MS, self._post_bulletin)
        self._at(start + RECOVER_EVERY_MS, self._recover)

    # ---- timers -------------------------------------------------------------------------------

    def _at(self, due, action, *args):
        self._sequence += 1
        heapq.heappush(self._events, (due, self._sequence, action, args))

    def advance(self):
        """Runs everything due by the clock's time, in order of due time."""
        with self.lock:
            now = self.clock.now()
            while self._events and self._events[0][0] <= now:
                due, _, action, args = heapq.heappop(self._events)
                action(due, *args)

    # ---- the zone's performers ----------------------------------------------------------------

    def _npc(self, obj_id, name, kind, animation, cell, level, colour, camp):
        p = Performer(obj_id, records.NPC, name)
        p.info[W_KIND] = kind
        p.info[W_ANIMATION] = animation
        p.info[W_LEVEL] = level
        p.info[W_NAME_COLOUR] = colour
        p.info[W_CAMP] = camp
        life = 40 + 10 * level
        p.info[W_LIFE] = p.info[W_LIFE_MAX] = life
        p.info[W_POWER] = p.info[W_POWER_MAX] = 20
        p.home = cell
        p.place(cell, self.rng.randrange(8))
        self.performers[obj_id] = p
        return p

    def _populate(self, start):
        rng, m = self.rng, self.map
        origin = m.free_near(START_CELL)
        taken = {origin}

        def spot(radius, least=3):
            for _ in range(400):
                cell = m.free_near(origin, rng, radius)
                if cell not in taken and max(abs(cell[0] - origin[0]), abs(cell[1] - origin[1])) >= least:
                    taken.add(cell)
                    return cell
            cell = m.free_near(origin)
            taken.add(cell)
            return cell

        for i in range(20):
            level = rng.randint(2, 8)
            kind = KIND_LEADER if i % LEADER_EVERY == 0 else KIND_MONSTER
            p = self._npc(5001 + i, MONSTER_NAMES[i % len(MONSTER_NAMES)], kind, 2000,
                          spot(24, 5), level, 0xFF8080, CAMP_BEASTS)
            p.info[W_SPEED] = 40
            self._at(start + rng.randint(500, 4000), self._monster_walk, p.id, p.generation)
        trader = self._npc(5101, TRADER_NAME, KIND_TRADER, 2100, spot(6, 3), 20, 0xFFFF80, CAMP_PEOPLE)
        trader.info[W_DIRECTION] = 1
        for i in range(5):
            p = self._npc(5201 + i, GATHERABLE_NAMES[i], KIND_GATHERABLE, 2200, spot(18, 4), 1, 0xC0C0C0,
                          CAMP_WILD)
            p.info[W_GATHER_KIND] = FIRST_GATHER_KIND + i
            p.details = True
        for obj_id, name in WALKERS:
            p = Performer(obj_id, records.PLAYER, name)
            p.info[W_ANIMATION] = 1000
            p.info[W_LEVEL] = rng.randint(10, 30)
            p.info[W_NAME_COLOUR] = 0xC0FFC0
            p.info[W_CAMP] = CAMP_PEOPLE
            p.info[W_LIFE] = p.info[W_LIFE_MAX] = 300
            p.info[W_POWER] = p.info[W_POWER_MAX] = 120
            p.info[W_SPEED] = 60
            p.home = spot(10, 3)
            p.place(p.home)
            p.route = self._route(p.home)
            p.leg = 0
            self.performers[obj_id] = p
            self._at(start + rng.randint(1000, 3000), self._walker_walk, obj_id)
            self._at(start + rng.randint(15000, 35000), self._walker_talk, obj_id)

    def straight_walk(self, cell, direction, most, home=None, leash=None):
        """How many cells a straight walk from cell can go, up to most, without a blocked cell
        (nor, with a leash, leaving the square of that half size around home)."""
        x, y = cell
        dx, dy = STEPS[direction]
        cells = 0
        while cells < most and self.map.can_step(x, y, direction):
            nx, ny = x + dx, y + dy
            if leash is not None and max(abs(nx - home[0]), abs(ny - home[1])) > leash:
                break
            x, y, cells = nx, ny, cells + 1
        return cells

    def _route(self, home):
        """Waypoints of straight free legs from home; walked out and back again."""
        points, cell = [home], home
        for _ in range(5):
            for _ in range(16):
                d = self.rng.randrange(8)
                n = self.straight_walk(cell, d, self.rng.randint(3, 8), home, 12)
                if n >= 2:
                    cell = (cell[0] + STEPS[d][0] * n, cell[1] + STEPS[d][1] * n)
                    points.append(cell)
                    break
        return points + points[-2:0:-1]

    def _walk(self, p, to_cell, direction):
        """Turns p toward to_cell, moves it there and tells every client."""
        fx, fy = p.info[W_X], p.info[W_Y]
        p.place(to_cell, direction)
        tx, ty = p.info[W_X], p.info[W_Y]
        self._broadcast(wire.frame(MSG_MOVE, struct.pack("<5I", p.id, fx, fy, tx, ty)))

    def _monster_walk(self, due, obj_id, generation):
        p = self.performers[obj_id]
        if p.generation != generation or not p.alive or self.still:
            return
        for _ in range(8):
            d = self.rng.randrange(8)
            n = self.straight_walk(p.cell, d, self.rng.randint(2, 6), p.home, 12)
            if n:
                cell = (p.cell[0] + STEPS[d][0] * n, p.cell[1] + STEPS[d][1] * n)
                self._walk(p, cell, d)
                rest = walk_ms(n, d, p.info[W_SPEED]) + self.rng.randint(1500, 5000)
                self._at(due + rest, self._monster_walk, obj_id, generation)
                return
        self._at(due + 2000, self._monster_walk, obj_id, generation)

    def _walker_walk(self, due, obj_id):
        p = self.performers[obj_id]
        if len(p.route) < 2 or self.still:
            return
        p.leg = (p.leg + 1) % len(p.route)
        to = p.route[p.leg]
        dx, dy = to[0] - p.cell[0], to[1] - p.cell[1]
        d = STEPS.index(((dx > 0) - (dx < 0), (dy > 0) - (dy < 0)))
        self._walk(p, to, d)
        self._at(due + walk_ms(max(abs(dx), abs(dy)), d, p.info[W_SPEED]) + self.rng.randint(500, 2500),
                 self._walker_walk, obj_id)

    def _walker_talk(self, due, obj_id):
        p = self.performers[obj_id]
        line = WALKER_LINES[self._talks % len(WALKER_LINES)]
        self._talks += 1
        self._broadcast(chat_frame(p.id, 0, p.name, line))
        self._broadcast(bubble_frame(p.id, line))
        self._at(due + self.rng.randint(25000, 45000), self._walker_talk, obj_id)

    def _change_weather(self, due):
        self.weather = self.rng.choice([w for w in (WEATHER_CLEAR, WEATHER_SNOW, WEATHER_RAIN) if w != self.weather])
        self.log("weather now %s" % ("clear", "snow", "rain")[self.weather])
        self._broadcast(weather_frame(self.weather))
        self._at(due + WEATHER_EVERY_MS, self._change_weather)

    def _post_bulletin(self, due):
        text = BULLETINS[self._bulletin % len(BULLETINS)]
        self._bulletin += 1
        self._broadcast(chat_frame(0, CHANNEL_SYSTEM, "System", text))
        self._at(due + BULLETIN_EVERY_MS, self._post_bulletin)

    def _take_away(self, due, obj_id, generation):
        p = self.performers[obj_id]
        if p.generation != generation or p.alive:
            return
        p.gone = True
        self._broadcast(wire.frame(MSG_REMOVE, struct.pack("<I", obj_id)))

    def _respawn(self, due, obj_id):
        p = self.performers[obj_id]
        p.info[W_POSTURE] = POSTURE_NORMAL
        p.info[W_ACTION] = 0
        p.info[W_LIFE] = p.info[W_LIFE_MAX]
        p.info[W_TARGET] = 0
        p.foe = 0
        p.gone = False
        p.place(p.home, p.info[W_DIRECTION])
        for f in p.record_frames():
            self._broadcast(f)
        for s in self._in_world():
            s.last_sent[obj_id] = due
        self._at(due + self.rng.randint(1000, 3000), self._monster_walk, obj_id, p.generation)

    # ---- clients ------------------------------------------------------------------------------

    def _in_world(self):
        return [s for s in self.sessions if s.player is not None]

    def _broadcast(self, data, but=None):
        for s in self._in_world():
            if s is not but:
                s.send(data)

    def open_session(self, session):
        with self.lock:
            self.sessions.append(session)

    def close_session(self, session):
        with self.lock:
            self._leave(session)
            if session in self.sessions:
                self.sessions.remove(session)
            session.close()

    def _character(self, char_id):
        if char_id in self.saved:
            return self.saved[char_id]
        c = self.characters[char_id]
        p = Performer(char_id, records.PLAYER, c["name"], PLAYER_WORDS)
        index = sorted(self.characters).index(char_id)
        p.home = self.map.free_near((START_CELL[0] + index % 3, START_CELL[1] + index // 3))
        p.place(p.home)
        info = p.info
        info[W_ANIMATION] = 1000
        info[W_LEVEL] = c.get("level", 1)
        info[W_NAME_COLOUR] = 0xC0FFC0
        info[W_CAMP] = info[W_ALLIES] = CAMP_PEOPLE
        info[W_LIFE] = info[W_LIFE_MAX] = 200 + 10 * info[W_LEVEL]
        info[W_POWER] = info[W_POWER_MAX] = 300
        info[W_SPEED] = 75
        info[W_ACTION] = 0
        info[W_ATTACK_INTERVAL] = 1200
        info[W_ATTACK_RANGE] = 2
        info[W_PLAIN_SKILL] = PLAIN_ATTACK
        for slot, skill in enumerate(CHARACTER_SKILLS):
            info[W_SKILLS + slot] = skill
            info[W_SKILL_LEVELS + slot] = 1
        self.saved[char_id] = p
        return p

    def _enter(self, session, char_id):
        if char_id not in self.characters:
            self.log("%s chose unknown character %d; ignored" % (session.name, char_id))
            return
        for other in self._in_world():
            if other is not session and other.player.id == char_id:
                # The same character again (a second window, or a link that died quietly): the
                # newer client takes it over. The older is told why before it is sent back to
                # its character list.
                name = other.player.name
                self._leave(other)
                other.send(sent_back_frame("%s has entered the world from another client." % name))
                other.send(wire.frame(MSG_LEAVE_WORLD))
        self._leave(session)
        p = self._character(char_id)
        if not p.alive:
            self._revive(p)  # left while fallen: it comes back now
        body = struct.pack("<3I", char_id, ZONE_ID, MAP_ID) + struct.pack("<%dI" % PLAYER_WORDS,
                                                                          *map(_u32, p.info))
        session.send(wire.frame(MSG_ENTER, body))
        now = self.clock.now()
        for other in list(self.performers.values()) + [s.player for s in self._in_world()]:
            if other.gone:
                continue
            for f in other.record_frames():
                session.send(f)
            session.last_sent[other.id] = now
        if self.weather != WEATHER_CLEAR:
            session.send(weather_frame(self.weather))
        session.player, session.target = p, 0
        session.destination = session.still = None
        for other in self._in_world():
            if other is not session:
                other.send(p.record_frame())
                other.last_sent[p.id] = now
        self.log("%s entered the world as %s at cell %s" % (session.name, p.name, p.cell))

    def _leave(self, session):
        p = session.player
        if p is None:
            return
        session.player = None
        session.last_sent.clear()
        self._broadcast(wire.frame(MSG_REMOVE, struct.pack("<I", p.id)))
        self.log("%s left the world" % p.name)

    def handle(self, session, msg_id, body):
        """Acts on one checked frame of a client; answers False for a message it does not know."""
        with self.lock:
            if msg_id == MSG_CHOOSE_CHARACTER:
                w = _words(body, 2)
                if w:
                    self._enter(session, w[1])
                return True
            if msg_id == MSG_LEAVING:
                self._leave(session)
                return True
            handler = {MSG_MOVE: self._on_move, MSG_STATE_FRAME: self._on_state_frame,
                       MSG_CHAT: self._on_chat, MSG_ATTACK: self._on_attack, MSG_TARGET: self._on_target,
                       MSG_SKILL_USE: self._on_skill_use, MSG_PLAIN_ATTACK: self._on_plain_attack,
                       MSG_TALK: self._on_talk, MSG_GATHER: self._on_gather,
                       MSG_WALK_TOWARD: self._on_walk_toward}.get(msg_id)
            if handler is None:
                return False
            p = session.player
            if p is None:  # in-world messages from outside the world are dropped
                return True
            if not p.alive and msg_id in (MSG_MOVE, MSG_PLAIN_ATTACK, MSG_GATHER, MSG_WALK_TOWARD):
                return True  # the fallen neither walk nor strike until they are back
            handler(session, p, body)
            return True

    def _inside(self, x, y):
        return 0 <= x < self.map.width * CELL_W and 0 <= y < self.map.height * CELL_H

    def _on_move(self, session, p, body):
        w = _words(body, 3)
        if w is None:
            return
        x, y = w[1], w[2]
        if not self._inside(x, y):
            put_back = {W_X: p.info[W_X], W_Y: p.info[W_Y], W_DIRECTION: p.info[W_DIRECTION]}
            session.send(wire.frame(MSG_POSITION, records.encode_body(MSG_POSITION, 0, p.id, put_back)))
            return
        place = (p.info[W_X], p.info[W_Y])
        if on_the_way(place, (x, y), session.destination):
            # The walker's progress: its place moves on, the others keep walking it to the end.
            p.info[W_X], p.info[W_Y] = x, y
            place, (x, y) = (x, y), session.destination
        else:
            # A new order; the walker is still where it was last seen.
            session.destination, session.still = (x, y), None
        self._broadcast(wire.frame(MSG_MOVE, struct.pack("<5I", p.id, place[0], place[1], x, y)), but=session)

    def _on_state_frame(self, session, p, body):
        w = _words(body, 8)
        if w is None:
            return
        if self._inside(w[1], w[2]):
            p.info[W_X], p.info[W_Y] = w[1], w[2]
            self._check_stopped(session, p, (w[1], w[2]))
        left, right, top, bottom, n = w[3], w[4], w[5], w[6], w[7]
        if right <= left or bottom <= top or len(body) < 32 + 4 * n:
            return
        seen = set(struct.unpack("<%dI" % n, body[32:32 + 4 * n]))
        now = self.clock.now()
        others = list(self.performers.values()) + [s.player for s in self._in_world() if s is not session]
        for o in others:
            if o.gone or o.id in seen or not (left <= o.info[W_X] <= right and top <= o.info[W_Y] <= bottom):
                continue
            if now - session.last_sent.get(o.id, now - RESEND_AFTER_MS) < RESEND_AFTER_MS:
                continue
            for f in o.record_frames():
                session.send(f)
            session.last_sent[o.id] = now

    def _check_stopped(self, session, p, place):
        """A walker seen twice on one place since its order has stopped; the others are told
        where, unless that is where they already walk it to."""
        if session.destination is None:
            return
        if session.still != place:
            session.still = place
            return
        if session.destination != place:
            self._broadcast(wire.frame(MSG_MOVE, struct.pack("<5I", p.id, place[0], place[1], place[0], place[1])),
                            but=session)
        session.destination = session.still = None

    def _on_chat(self, session, p, body):
        if len(body) < 78:
            return
        channel = struct.unpack("<I", body[4:8])[0]
        text = wire.read_wide(body[76:])
        if not text:
            return
        self._broadcast(chat_frame(p.id, channel, p.name, text))
        self._broadcast(bubble_frame(p.id, text), but=session)

    def _on_target(self, session, p, body):
        w = _words(body, 2)
        if w:
            session.target = w[1]

    def _on_attack(self, session, p, body):
        w = _words(body, 3)
        if w:
            session.target = w[2]

    def _on_talk(self, session, p, body):
        # 0x4200e is (the talker, the object clicked), as 0x42003 and 0x4200c put the player first.
        w = _words(body, 2)
        trader = self.performers.get(w[1]) if w else None
        if trader is None or trader.info[W_KIND] != KIND_TRADER:
            return
        line = TRADER_GREETINGS[self._talks % len(TRADER_GREETINGS)]
        self._talks += 1
        session.send(chat_frame(trader.id, 0, trader.name, line))
        session.send(bubble_frame(trader.id, line))

    def _find(self, obj_id):
        if obj_id in self.performers:
            return self.performers[obj_id]
        for s in self._in_world():
            if s.player.id == obj_id:
                return s.player
        return None

    def _strike(self, caster, target_id, skill, level):
        """The result of one skill on one target and the change of its life (below 0 a hit, above
        0 a heal); nothing is changed yet."""
        target = self._find(target_id)
        if target is None or not target.alive:
            return NO_TARGET, 0
        heal = self.skills.heal(skill, level)
        if heal > 0:
            if hostile(caster, target):
                return HIT, 0
            # The whole heal shows over the head, also when less was missing (the life record
            # then says how much came back).
            return HIT, heal
        if skill in HARMLESS:
            return HIT, 0
        if skill == PLAIN_ATTACK and target.info[W_KIND] == KIND_GATHERABLE and target.column == records.NPC:
            return HIT, 0  # the client's way into gathering (0x4200d answers that), no refusal to show
        if target.info[W_KIND] not in MONSTER_KINDS or target.column != records.NPC:
            return WRONG_TARGET, 0
        if self.rng.randrange(MISS_ONE_IN) == 0:
            return MISSED, 0
        least, most = DAMAGE.get(skill, DEFAULT_DAMAGE)
        return HIT, -min(self.rng.randint(least, most), target.info[W_LIFE])

    def _change_life(self, source, target, change):
        """Tells every client of a hit or a heal: the number over the target's head and its life
        record. A monster hit by a player strikes back; a performer left without life falls."""
        target.info[W_LIFE] = max(0, min(target.info[W_LIFE_MAX], target.info[W_LIFE] + change))
        self._broadcast(numbers_frame(target.id, change, source.id))
        self._broadcast(target.words_frame(MSG_LIFE))
        if target.info[W_LIFE] > 0:
            if change < 0 and target.id in self.performers and source.column == records.PLAYER:
                self._provoke(target, source)
            return
        target.info[W_POSTURE] = POSTURE_DEAD
        target.info[W_TARGET] = 0
        target.generation += 1
        target.foe = 0
        if target.id in self.performers:
            # It lies in its fallen action (still active, so a client that locked it can say it
            # fell), then leaves the world until it comes back at home.
            target.info[W_ACTION] = ACTION_FALLEN
            self._broadcast(target.words_frame(MSG_STATE))
            self._broadcast(actions_frame(target.id, [(ACTION_FALLEN, target.info[W_DIRECTION], 1)]))
            self.log("%s %d fell to %s" % (target.name, target.id, source.name))
            self._at(self.clock.now() + LIE_MS, self._take_away, target.id, target.generation)
            self._at(self.clock.now() + RESPAWN_MS, self._respawn, target.id)
            return
        # A fallen player lies still (not active) in its fallen action until it stands again.
        target.info[W_ACTIVE] = 0
        target.info[W_ACTION] = ACTION_FALLEN  # what a client that meets it now shows
        self._broadcast(target.words_frame(MSG_STATE))
        self._broadcast(actions_frame(target.id, [(ACTION_FALLEN, target.info[W_DIRECTION], 1)]))
        for s in self._in_world():
            if s.player is target:
                s.send(chat_frame(0, CHANNEL_SYSTEM, "System", FALLEN_LINE))
        self.log("%s %d fell to %s" % (target.name, target.id, source.name))
        for m in self.performers.values():
            if m.foe == target.id:
                self._calm(m, self.clock.now())
        self._at(self.clock.now() + RESPAWN_MS, self._player_returns, target.id, target.generation)

    # ---- monsters that strike back ------------------------------------------------------------

    def _provoke(self, monster, player):
        """The monster turns on the player who hit it last: it stops walking and strikes back."""
        if monster.foe == player.id:
            return
        fighting = monster.foe != 0
        monster.foe = player.id
        monster.info[W_TARGET] = player.id  # clients turn its strikes (0x42007) toward its target
        self._broadcast(monster.words_frame(MSG_STATE))
        if not fighting:
            monster.generation += 1  # its planned walk is dropped
            self._at(self.clock.now() + STRIKE_EVERY_MS, self._monster_strike, monster.id, monster.generation)

    def _calm(self, monster, due):
        """The fight is over: the monster walks again."""
        monster.foe = 0
        monster.info[W_TARGET] = 0
        monster.generation += 1  # a planned strike is dropped
        self._at(due + self.rng.randint(1000, 3000), self._monster_walk, monster.id, monster.generation)

    def _monster_strike(self, due, obj_id, generation):
        m = self.performers[obj_id]
        if m.generation != generation or not m.alive:
            return
        foe = self._player(m.foe)
        if foe is None or not foe.alive or cells_apart(m.cell, foe.cell) > STRIKE_REACH:
            self._calm(m, due)
            return
        level = m.info[W_LEVEL]
        damage = min(self.rng.randint(4 + level, 8 + 2 * level), foe.info[W_LIFE])
        self._broadcast(actions_frame(m.id, [(ACTION_STRIKE, m.info[W_DIRECTION], 0)]))
        self._change_life(m, foe, -damage)
        if m.foe == foe.id:
            self._at(due + STRIKE_EVERY_MS, self._monster_strike, obj_id, generation)

    # ---- players' life and power --------------------------------------------------------------

    def _player(self, obj_id):
        for s in self._in_world():
            if s.player.id == obj_id:
                return s.player
        return None

    def _revive(self, p):
        """Full life and power at the start cell; a return planned before is dropped."""
        p.generation += 1
        p.info[W_POSTURE] = POSTURE_NORMAL
        p.info[W_ACTIVE] = 1
        p.info[W_ACTION] = 0
        p.info[W_LIFE], p.info[W_POWER] = p.info[W_LIFE_MAX], p.info[W_POWER_MAX]
        p.info[W_TARGET] = 0
        p.place(self.map.free_near(START_CELL), 1)

    def _player_returns(self, due, char_id, generation):
        p = self.saved.get(char_id)
        if p is None or p.generation != generation:
            return
        self._revive(p)
        if self._player(char_id) is p:
            # Standing first (a fallen performer's place is not moved), then life and place.
            for msg_id in (MSG_STATE, MSG_LIFE, MSG_POSITION):
                self._broadcast(p.words_frame(msg_id))
        self.log("%s is back at cell %s" % (p.name, p.cell))

    def _recover(self, due):
        for s in self._in_world():
            p = s.player
            if p.alive and p.info[W_POWER] < p.info[W_POWER_MAX]:
                step = max(1, p.info[W_POWER_MAX] // RECOVER_SHARE)
                p.info[W_POWER] = min(p.info[W_POWER_MAX], p.info[W_POWER] + step)
                self._broadcast(p.words_frame(MSG_LIFE))
        self._at(due + RECOVER_EVERY_MS, self._recover)

    # ---- orders of a test harness ---------------------------------------------------------------

    def fell(self, name):
        """Fells the character of that name at once, as a monster's last strike does (the same
        frames and line, the same return 10 s later), so a test of the fallen waits on no monster.
        Only sample_servers.py --control gives this order. False when that character is not
        standing in the world."""
        with self.lock:
            for s in self._in_world():
                p = s.player
                if p.name == name and p.alive:
                    self._change_life(ORDER, p, -p.info[W_LIFE])
                    return True
            return False

    # ---- skills, attacks and gathering --------------------------------------------------------

    def _on_skill_use(self, session, p, body):
        w = _words(body, 5)
        if w is None or w[0] != p.id:
            return
        _, skill, centre, n, m = w
        if n > 64 or m > 2048 or len(body) < 20 + 4 * n:
            return
        targets = struct.unpack("<%dI" % n, body[20:20 + 4 * n])
        level = 1
        for slot in range(40):
            if p.info[W_SKILLS + slot] == skill and p.info[W_SKILL_LEVELS + slot]:
                level = p.info[W_SKILL_LEVELS + slot]
                break
        power = _signed(p.info[W_POWER])
        cost = 0 if skill == PLAIN_ATTACK else self.skills.cost(skill, level, power)
        fallen = NO_STRIKE if skill == PLAIN_ATTACK else NOT_NOW
        refusal = fallen if not p.alive else NO_POWER if power < cost else self._aim_refusal(p, skill, centre, targets)
        if refusal is not None:
            self.log("%s used skill %d: refused, 0x%x" % (p.name, skill, refusal))
            # To the caster alone: one result, so its client shows the reason once, stops the
            # cooldown and plays no cast.
            reply = struct.pack("<5IB3xI", p.id, skill, level, centre, 1, 0, 0)
            session.send(wire.frame(MSG_SKILL_REPLY, reply + struct.pack("<2I", centre or p.id, refusal)))
            return
        moves = self._displacements(p, body[20 + 4 * n:20 + 4 * n + m])
        results = [self._strike(p, t, skill, level) for t in targets]
        # What each use did, for whoever reads the servers' log (the demo's scripted player); an
        # area use may name no one.
        said = {HIT: "hit", MISSED: "missed", NO_TARGET: "no target", WRONG_TARGET: "wrong target"}
        self.log("%s used skill %d on %s" % (p.name, skill, ", ".join(
            "%d: %s, life %+d" % (t, said.get(r, "result 0x%x" % r), c)
            for t, (r, c) in zip(targets, results)) or "no one (around %d)" % centre))
        if cost and (not targets or any(r in (HIT, MISSED) for r, _ in results)):
            p.info[W_POWER] = max(0, min(p.info[W_POWER_MAX], power - cost))
            self._broadcast(p.words_frame(MSG_LIFE))
        reply = struct.pack("<5IB3xI", p.id, skill, level, centre, n, 0, 4 * len(moves))
        reply += struct.pack("<%dI" % n, *targets) + struct.pack("<%dI" % n, *(r for r, _ in results))
        reply += struct.pack("<%dI" % len(moves), *moves)
        self._broadcast(wire.frame(MSG_SKILL_REPLY, reply))
        for t, (result, change) in zip(targets, results):
            target = self._find(t)
            if result == HIT and change and target is not None and target.alive:
                self._change_life(p, target, change)
            if result == HIT and skill in BUFF_WORDS and target is not None and not hostile(p, target):
                self._tell_buff(session, p, target, skill)

    def _aim_refusal(self, caster, skill, centre, targets):
        """Why a use around a foe (Meteor Rain) is refused, or None: it is aimed at a living
        monster, as the client aims it, and strikes someone (a use that reaches no one costs
        nothing). The other aims take what the client sends."""
        if self.skills.aim(skill) != AIM_AROUND_FOE:
            return None
        target = self._find(centre)
        if target is None or not target.alive:
            return NO_TARGET
        if not hostile(caster, target):
            return SAME_CAMP
        if target.info[W_KIND] not in MONSTER_KINDS or target.column != records.NPC:
            return WRONG_TARGET
        return None if targets else NO_TARGET

    def _tell_buff(self, session, caster, target, skill):
        """A blessing, cleansing or ward changes nothing the client shows by itself: the caster
        and the player it lands on read it in their chat views."""
        if target is caster:
            line = "%s is %s." % (target.name, BUFF_WORDS[skill])
        else:
            line = "%s is %s by %s." % (target.name, BUFF_WORDS[skill], caster.name)
        frame = chat_frame(0, 0, self.skills.name(skill), line)
        session.send(frame)
        for s in self._in_world():
            if s.player is target and s is not session:
                s.send(frame)
        self.log(line)

    def _displacements(self, caster, extra):
        """The moves a caster's client made for a charge ({1, x, y}) or a knock-back ({2, id, x,
        y}), kept and passed on as the reply's list. Flag 1: the caster's client has made them
        already. A move onto a blocked cell or of an unknown object is dropped."""
        w = _words(extra, len(extra) // 4) or ()
        out, at = [], 0
        while at < len(w):
            if w[at] == 1 and at + 3 <= len(w):
                x, y = w[at + 1], w[at + 2]
                if not self.map.blocked(*cell_of(x, y)):
                    caster.info[W_X], caster.info[W_Y] = x, y
                    out += [1, 1, x, y]
                at += 3
            elif w[at] == 2 and at + 4 <= len(w):
                moved, x, y = self._find(w[at + 1]), w[at + 2], w[at + 3]
                if moved is not None and not self.map.blocked(*cell_of(x, y)):
                    # The server keeps performers on cell centres, where their next walk starts.
                    moved.place(cell_of(x, y), moved.info[W_DIRECTION])
                    out += [2, 1, moved.id, x, y]
                at += 4
            else:
                at += 1
        return out

    def _on_plain_attack(self, session, p, body):
        if not session.target:
            return
        result, change = self._strike(p, session.target, PLAIN_ATTACK, 1)
        if result == HIT and change < 0:
            self._change_life(p, self._find(session.target), change)

    def _on_gather(self, session, p, body):
        """0x4200d names no object: what is gathered is the player's target (0x42003 or 0x42000).
        The answer is a line on the system channel, to the gatherer alone."""
        target = self.performers.get(session.target)
        if target is None or target.info[W_KIND] != KIND_GATHERABLE:
            line = "There is nothing here to gather."
        elif cells_apart(p.cell, target.cell) > GATHER_REACH:
            line = "%s is too far away to gather." % target.name
        else:
            line = "You gather some %s." % target.name
        session.send(chat_frame(0, CHANNEL_SYSTEM, "System", line))

    def _on_walk_toward(self, session, p, body):
        """0x42009 (the actor walks toward its target's place) has no answer: the walk's own
        positions come as 0x42004 and are passed on from there."""


# The source of a change a test harness orders (no performer of the world).
ORDER = types.SimpleNamespace(id=0, name="a test's order", column=records.NPC)


def on_the_way(place, point, destination):
    """Whether point lies between a walker's place and its destination, with a cell to spare
    each way (paths run through cell centres, the destination is a clicked pixel)."""
    if destination is None:
        return False
    return all(min(a, b) - slack <= v <= max(a, b) + slack
               for a, b, v, slack in zip(place, destination, point, (CELL_W, CELL_H)))


def chat_frame(sender, channel, name, text):
    data = text.encode("utf-16-le")[:2 * 8000] + b"\0\0"
    data += b"\0" * (-len(data) % 4)
    return wire.frame(MSG_CHAT, struct.pack("<3I", sender, channel, 0) + wire.wide_slot(name) + data, channel=3)


def bubble_frame(obj_id, text):
    data = text.encode("utf-16-le")[:2 * 8000] + b"\0\0"
    data += b"\0" * (-len(data) % 4)
    return wire.frame(MSG_BUBBLE, struct.pack("<2I", obj_id, BUBBLE_MS) + data)


def sent_back_frame(reason):
    """0x44000 to the sample's client script: the reason it is sent back to the character list
    goes into its global SENT_BACK_REASON, then its event SENT_BACK_EVENT runs; the script says the
    reason once the list shows."""
    return wire.frame(MSG_SCRIPT_MESSAGE,
                      wire.script_message_body(SENT_BACK_EVENT, [(SENT_BACK_REASON, reason)]))


def weather_frame(weather):
    return wire.frame(MSG_WORLD_EFFECT, struct.pack("<6I", 0, 3, weather, 0, 0, 0))


def actions_frame(obj_id, entries):
    """0x42007: the performer plays the actions {action, direction, value} in turn."""
    body = struct.pack("<2I", obj_id, len(entries))
    for entry in entries:
        body += struct.pack("<3I", *map(_u32, entry))
    return wire.frame(MSG_ACTIONS, body)


# Styles of a number over a head: the client draws a hit (style 0) in dark red and a heal
# (style 1, a value above 0) in green.
STYLE_HIT, STYLE_HEAL = 0, 1


def numbers_frame(obj_id, value, source):
    # One piece, mode 0 (the value as given); a heal in the heal style, so it reads as one.
    style = STYLE_HEAL if value > 0 else STYLE_HIT
    return wire.frame(MSG_NUMBERS, struct.pack("<3IbbbB", obj_id, _u32(value), source, 1, 0, style, 0))


def frames_of(sock):
    """Yields (id, body) of each checked frame the client sends until it closes the connection."""
    reader = wire.FrameReader()
    while True:
        item = reader.take()
        if item is not None:
            if item["event"] == "frame" and item["ok"]:
                yield item["id"], bytes.fromhex(item["body"])
            continue
        try:
            data = sock.recv(65536)
        except OSError:
            return
        if not data:
            return
        reader.feed(data)


def refusing_what_cannot_be_read(log, who, msg_id, act):
    """Runs act(), the handling of one message of a client. A message whose fields cannot be read
    (a text that is no UTF-16, such as half a letter outside the first plane) is refused alone and
    logged: the client keeps its connection and the rest of what it sends is served. False when
    it was refused."""
    try:
        act()
        return True
    except (ValueError, struct.error) as e:
        log("%s: message 0x%x refused, it cannot be read (%s: %s)" % (who, msg_id, type(e).__name__, e))
        return False


def serve_connection(world, sock, other=None, name="client"):
    """Serves one client until it closes: world frames to the world, the rest to other(session,
    id, body) when given."""
    session = Session(sock, name)
    world.open_session(session)

    def act(msg_id, body):
        if not world.handle(session, msg_id, body) and other is not None:
            other(session, msg_id, body)

    try:
        for msg_id, body in frames_of(sock):
            who = session.player.name if session.player is not None else session.name
            refusing_what_cannot_be_read(world.log, who, msg_id, lambda: act(msg_id, body))
    finally:
        world.close_session(session)


class WorldServer:
    """Listens on 127.0.0.1 (port 0: the system picks) and serves each connection on a thread of
    its own. With ticking, a thread moves the world on every 50 ms; tests leave it off and call
    DemoWorld.advance themselves."""

    def __init__(self, world, other=None, ticking=True, port=0):
        self.world = world
        self.other = other
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self._stop = threading.Event()
        self._count = 0
        threading.Thread(target=self._accept, daemon=True).start()
        if ticking:
            threading.Thread(target=self._tick, daemon=True).start()

    def _accept(self):
        while not self._stop.is_set():
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            self._count += 1
            name = "client %d" % self._count

            def run(s=sock, n=name):
                try:
                    serve_connection(self.world, s, self.other, n)
                finally:
                    s.close()

            threading.Thread(target=run, daemon=True).start()

    def _tick(self):
        while not self._stop.wait(0.05):
            self.world.advance()

    def stop(self):
        self._stop.set()
        self.listener.close()
