"""The demo world server against two socket clients on loopback, on a stepped clock.

The clients read the server's frames with a reader of their own below (magic, length, both
checksums), not with the server's codec, and check walks against the blocked cells of the small
map written here.
"""

import os
import socket
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import demo_world  # noqa: E402

SAMPLE_MAP = os.path.join(HERE, "..", "..", "tools", "vxsample", "world.vxmap")
MAGIC = 0xABCDDCBA
SEED = 7

# A 64 x 48 map around the start cell (20, 20): a wall east of it with a gap, a pond south of it,
# rocks, so that straight walks meet blocked cells often.
MAP_TEXT = """# test map
map 1
size 64 48
blocked 27 6 1 12
blocked 27 22 1 20
water 8 27 16 3 2860b0
blocked 14 12 2 2
blocked 33 30 4 4
blocked 12 0 1 9
tinted 0 0 4 4 c0a060
ground 4 0 4 4 c8a46a
covered 30 10 4 4 14
"""
BLOCKED_RECTS = [(27, 6, 1, 12), (27, 22, 1, 20), (8, 27, 16, 3), (14, 12, 2, 2), (33, 30, 4, 4),
                 (12, 0, 1, 9)]
MAP_W, MAP_H = 64, 48
CHARACTERS = [{"id": 101, "name": "Aldric", "level": 12}, {"id": 102, "name": "Brena", "level": 7},
              {"id": 103, "name": "Corvin", "level": 30}]
MONSTERS = set(range(5001, 5021))
GATHERABLES = set(range(5201, 5206))
PERFORMERS = MONSTERS | {5101} | GATHERABLES | {9001, 9002}
STEPS = [(0, -1), (0, 1), (-1, 0), (1, 0), (1, -1), (-1, 1), (-1, -1), (1, 1)]


def blocked(cx, cy):
    if not (0 <= cx < MAP_W and 0 <= cy < MAP_H):
        return True
    return any(x <= cx < x + w and y <= cy < y + h for x, y, w, h in BLOCKED_RECTS)


def checksum(words):
    s = 0
    for w in words:
        t = s + w
        s = (t & 0xFFFFFFFF) + (t >> 32)
    return ~s & 0xFFFFFFFF


def make_frame(msg_id, body, channel=2):
    head = [MAGIC, 28 + len(body), channel, msg_id, 0]
    n = len(body) // 4
    return struct.pack("<7I", *head, checksum(head), checksum(struct.unpack("<%dI" % n, body[:4 * n]))) + body


def words(body, first=0, count=None):
    n = (len(body) - first) // 4 if count is None else count
    return struct.unpack_from("<%dI" % n, body, first)


def text_at(body, at):
    end = at
    while end + 1 < len(body) and body[end:end + 2] != b"\0\0":
        end += 2
    return body[at:end].decode("utf-16-le")


def chat_body(text, channel=1):
    # surrogatepass: a test may send half a letter outside the first plane on purpose.
    body = struct.pack("<3I", 0, channel, 0) + b"\0" * 64 + text.encode("utf-16-le", "surrogatepass") + b"\0\0"
    return body + b"\0" * (-len(body) % 4)


class Client:
    """A socket client that cuts and checks the server's frames itself."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.data = b""
        self.frames = []  # (id, channel, body) in arrival order, not yet taken

    def send(self, msg_id, body, channel=2):
        self.sock.sendall(make_frame(msg_id, body, channel))

    def _cut(self):
        while len(self.data) >= 28:
            magic, length, channel, msg_id, _, head_sum, body_sum = struct.unpack_from("<7I", self.data)
            assert magic == MAGIC, "stream lost its frames"
            assert checksum(struct.unpack_from("<6I", self.data)) == 0, "bad header sum"
            assert 28 <= length <= 16384
            if len(self.data) < length:
                return
            body = self.data[28:length]
            assert checksum(words(body)) == body_sum, "bad body sum in 0x%x" % msg_id
            self.frames.append((msg_id, channel, body))
            self.data = self.data[length:]

    def until(self, pred):
        """Takes frames up to and including the first for which pred(id, body) holds."""
        taken = []
        while True:
            while self.frames:
                f = self.frames.pop(0)
                taken.append(f)
                if pred(f[0], f[2]):
                    return taken
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AssertionError("server closed; frames so far: %s" % [hex(i) for i, _, _ in taken])
            self.data += chunk
            self._cut()

    def chat(self, text, channel=1):
        self.send(0x20000, chat_body(text, channel), channel=3)

    def close(self):
        self.sock.close()


def is_chat(text):
    return lambda i, b: i == 0x20000 and text_at(b, 76) == text


def about(msg_id, obj_id):
    return lambda i, b: i == msg_id and words(b, 0, 1)[0] == obj_id


def of(frames, msg_id, obj_id):
    """Bodies of the frames of one id about one object."""
    return [b for i, _, b in frames if i == msg_id and words(b, 0, 1)[0] == obj_id]


def number(body):
    """0x45003: (object, value, source)."""
    return struct.unpack_from("<IiI", body)


def centre(cell):
    return cell[0] * 16 + 8, cell[1] * 8 + 4


def free_cell_near(cell, least=1):
    """The first free cell at least `least` cells away, ring by ring."""
    for ring in range(least, 40):
        for dy in range(-ring, ring + 1):
            for dx in range(-ring, ring + 1):
                c = (cell[0] + dx, cell[1] + dy)
                if max(abs(dx), abs(dy)) == ring and not blocked(*c):
                    return c
    raise AssertionError("no free cell near %s" % (cell,))


# Level 1 costs of the sample's skill set (its ConsumeMP lines), written here apart from the server.
COSTS = {1: 10, 2: 8, 4: 25, 7: 40, 8: 5, 9999: 0}


class DemoWorldTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        path = os.path.join(self.folder.name, "test.vxmap")
        with open(path, "w") as f:
            f.write(MAP_TEXT)
        self.clock = demo_world.SteppedClock(1000)
        self.world = demo_world.DemoWorld(demo_world.ZoneMap.load(path), CHARACTERS, SEED, self.clock)
        self.server = demo_world.WorldServer(self.world, ticking=False)
        self.clients = []
        self.syncs = 0

    def tearDown(self):
        for c in self.clients:
            c.close()
        self.server.stop()
        self.folder.cleanup()

    def enter(self, player):
        c = Client(self.server.port)
        self.clients.append(c)
        c.send(0x41008, struct.pack("<3I", 12, player, 1))
        return c, c.until(lambda i, b: i == 0x4100C)[-1][2]

    def step(self, ms, *clients):
        """Moves the clock and the world on, then syncs."""
        self.clock.step(ms)
        self.world.advance()
        return self.sync(*clients)

    def sync(self, *clients):
        """Waits on each client for the echo of a chat line sent now: everything the server sent
        before has arrived; answers those frames, client by client."""
        self.syncs += 1
        text = "sync %d" % self.syncs
        clients[0].chat(text)
        return [c.until(is_chat(text))[:-1] for c in clients]

    def appear(self, client, count):
        got = {}
        while len(got) < count:
            for i, _, b in client.until(lambda i, b: i == 0x40000):
                if i == 0x40000:
                    got[words(b, 0, 1)[0]] = b
        return got

    def test_entering_gives_the_record_and_the_zone_performers(self):
        c, enter = self.enter(102)
        self.assertEqual(len(enter), 12 + 6488)
        self.assertEqual(words(enter, 4, 2), (1, 1))  # zone, map
        info = words(enter, 12)
        self.assertEqual(info[0], 102)
        self.assertEqual(text_at(enter, 12 + 8), "Brena")
        cell = (info[64] // 16, info[65] // 8)
        self.assertLessEqual(max(abs(cell[0] - 20), abs(cell[1] - 20)), 2)
        self.assertFalse(blocked(*cell))

        got = self.appear(c, 28)
        self.assertEqual(set(got), PERFORMERS)
        for obj_id, body in got.items():
            w = words(body)
            self.assertEqual(len(body), 444 - 28)
            info = w[2:]  # record words 0-101
            kind, animation = {5101: (7, 2100), 9001: (0, 1000), 9002: (0, 1000)}.get(
                obj_id, (4, 2200) if obj_id in GATHERABLES else (2 if (obj_id - 5001) % 5 == 0 else 0, 2000))
            with self.subTest(obj_id=obj_id):
                self.assertEqual(w[1], 0 if obj_id > 9000 else 1)  # player or non-player
                self.assertEqual((info[36], info[38]), (kind, animation))
                self.assertEqual(info[0], obj_id)
                self.assertGreater(info[58], 0)
                self.assertFalse(blocked(info[64] // 16, info[65] // 8))

    def test_two_clients_see_each_other_move_and_chat(self):
        a, _ = self.enter(101)
        self.appear(a, 28)
        b, _ = self.enter(103)
        seen_by_b = self.appear(b, 29)
        self.assertIn(101, seen_by_b)
        self.assertIn(103, self.appear(a, 1))  # A is told of B

        a.send(0x42004, struct.pack("<3I", 101, 400, 200))
        move = b.until(lambda i, body: i == 0x42004 and words(body, 0, 1)[0] == 101)[-1][2]
        self.assertEqual(words(move, 12, 2), (400, 200))

        a.chat("hello", channel=2)
        seen = {}
        for c in (a, b):
            seen[c] = c.until(is_chat("hello"))
            line = seen[c][-1]
            self.assertEqual(line[1], 3)  # chat channel of the frame
            self.assertEqual(words(line[2], 0, 2), (101, 2))
            self.assertEqual(text_at(line[2], 12), "Aldric")
        bubble = b.until(lambda i, body: i == 0x43000)[-1][2]
        self.assertEqual(words(bubble, 0, 1)[0], 101)
        self.assertEqual(text_at(bubble, 8), "hello")
        # The mover is not sent its own move back (it would stop its walk), nor its own bubble.
        self.assertEqual([i for i, _, body in seen[a] if i in (0x42004, 0x43000) and words(body, 0, 1)[0] == 101],
                         [])

        # A click on the trader: (the player, the trader), as the client sends it. The greeting
        # comes to the clicker alone, as the trader's chat line and a bubble over it.
        a.send(0x4200E, struct.pack("<2I", 101, 5101))
        seen_a, seen_b = self.sync(a, b)
        lines = [(words(body, 0, 2), text_at(body, 12), text_at(body, 76)) for i, _, body in seen_a if i == 0x20000]
        bubbles = [(words(body, 0, 1)[0], text_at(body, 8)) for i, _, body in seen_a if i == 0x43000]
        self.assertEqual(len(lines), 1)
        (speaker, channel), name, said = lines[0]
        self.assertEqual((speaker, channel, name), (5101, 0, "Merrit the Trader"))
        self.assertTrue(said)
        self.assertEqual(bubbles, [(5101, said)])
        self.assertEqual([i for i, _, body in seen_b if i in (0x20000, 0x43000)], [])

        a.send(0x41003, struct.pack("<I", 101))
        gone = b.until(lambda i, body: i == 0x42005)[-1][2]
        self.assertEqual(words(gone, 0, 1)[0], 101)

    def test_the_others_walk_a_player_to_its_destination(self):
        a, enter = self.enter(101)
        self.appear(a, 28)
        b, _ = self.enter(103)
        self.appear(b, 29)
        self.appear(a, 1)
        x0, y0 = start = words(enter, 12 + 4 * 64, 2)
        click = (x0 + 5, y0 + 98)  # a pixel in the cell 12 rows south
        arrived = (x0, y0 + 100)  # that cell's centre, where the walk ends
        key_walk = [(x0 + 40, y0 + 100), (x0 + 90, y0 + 100)]
        back = (x0, y0)
        # What A's client sends, and what B is told: (from, to) of the move passed on, or nothing.
        steps = [
            ("the click", 0x42004, click, (start, click)),
            ("its place on the way", 0x42004, (x0, y0 + 40), ((x0, y0 + 40), click)),
            ("a state frame on the way", 0x42008, (x0, y0 + 56), None),
            ("its place a little aside", 0x42004, (x0 - 10, y0 + 80), ((x0 - 10, y0 + 80), click)),
            ("a state frame at the end", 0x42008, arrived, None),
            ("the same place again: it stopped, short of the click", 0x42008, arrived, (arrived, arrived)),
            ("a direction-key walk passes its latest point", 0x42004, key_walk[0], (arrived, key_walk[0])),
            ("and the next", 0x42004, key_walk[1], (arrived, key_walk[1])),
            ("a click back behind it", 0x42004, back, (arrived, back)),
            ("its place on the way back", 0x42004, (x0 + 10, y0 + 50), ((x0 + 10, y0 + 50), back)),
            ("standing at the click", 0x42008, back, None),
            ("twice: nothing to correct", 0x42008, back, None),
            ("then any point is a new order", 0x42004, (x0, y0 + 8), (back, (x0, y0 + 8))),
        ]
        for name, msg_id, (x, y), told in steps:
            with self.subTest(name):
                if msg_id == 0x42004:
                    a.send(msg_id, struct.pack("<3I", 101, x, y))
                else:
                    a.send(msg_id, struct.pack("<8I", 101, x, y, 0, 0, 0, 0, 0))
                if told is None:
                    moves = [body for i, _, body in self.sync(a, b)[1] if i == 0x42004]
                    self.assertEqual(moves, [])
                else:
                    move = b.until(lambda i, body: i == 0x42004)[-1][2]
                    self.assertEqual(words(move, 0, 5), (101,) + told[0] + told[1])

    def test_a_move_outside_the_map_is_put_back(self):
        a, enter = self.enter(101)
        x, y = words(enter, 12 + 4 * 64, 2)
        a.send(0x42004, struct.pack("<3I", 101, MAP_W * 16 + 5, 100))
        back = a.until(lambda i, body: i == 0x40013)[-1][2]
        self.assertEqual(words(back, 0, 3), (101, x, y))

    def use_skill(self, client, caster, skill, target):
        client.send(0x45000, struct.pack("<6I", caster, skill, target, 1, 0, target))
        reply = client.until(lambda i, body: i == 0x45001)[-1][2]
        head = struct.unpack_from("<5IB3xI", reply)
        self.assertEqual(head[:5], (caster, skill, 1, target, 1))
        self.assertEqual((head[5], head[6]), (0, 0))  # cooldown shown, no displacement list
        self.assertEqual(words(reply, 28, 1)[0], target)
        self.assertEqual(len(reply), 28 + 8)
        return words(reply, 32, 1)[0]

    def test_skills_hurt_kill_and_the_monster_returns_after_ten_seconds(self):
        a, _ = self.enter(102)
        life = {k: words(v, 8 + 4 * 58, 1)[0] for k, v in self.appear(a, 28).items()}
        b, _ = self.enter(101)
        self.appear(b, 29)

        # A skill the monster cannot take: a gatherable is no target for Firebolt.
        self.assertEqual(self.use_skill(a, 102, 2, 5201), 0x2000A)
        left, hits, misses = life[5001], 0, 0
        while left > 0:
            result = self.use_skill(a, 102, 2, 5001)
            self.assertIn(result, (0, 0x20007))
            if result:
                misses += 1
                continue
            hits += 1
            frames = a.until(lambda i, body: i == 0x40018)
            number = [body for i, _, body in frames if i == 0x45003][-1]
            value = struct.unpack_from("<I3i", number)[1]
            self.assertEqual(struct.unpack_from("<3I3b", number)[::2][:2], (5001, 102))
            self.assertTrue(-36 <= value <= -1, value)
            new_life = words(frames[-1][2], 4, 1)[0]
            self.assertEqual(new_life, max(0, left + value))
            left = new_life
            self.assertLess(hits + misses, 40)
        # Both clients see it fall: posture 3 (still active, word 57), then the fallen action.
        for c in (a, b):
            seen = c.until(about(0x42007, 5001))
            # (Its first 0x40005, when it turned on the caster, may come before.)
            self.assertEqual([i for i, _, body in seen if i in (0x40005, 0x42007) and words(body, 0, 1)[0] == 5001][-2:],
                             [0x40005, 0x42007])
            self.assertEqual(words(of(seen, 0x40005, 5001)[-1], 8, 5)[::4], (3, 1))
            self.assertEqual(words(seen[-1][2], 0, 3), (5001, 1, 13))  # one entry: action 13
        self.assertEqual(self.use_skill(a, 102, 2, 5001), 0x20003)

        def about_it(frames):
            return [i for i, _, body in frames if i in (0x42005, 0x40000, 0x40002) and words(body, 0, 1)[0] == 5001]

        # A client that comes meanwhile meets it lying: its record carries posture and action.
        c, _ = self.enter(103)
        info = words(self.appear(c, 30)[5001], 8)
        self.assertEqual((info[53], info[69]), (3, 13))

        lain_a, lain_b, lain_c = self.step(3900, a, b, c)
        self.assertEqual([about_it(f) for f in (lain_a, lain_b, lain_c)], [[], [], []])
        gone = self.step(100, a, b, c)
        self.assertEqual([about_it(f) for f in gone], [[0x42005]] * 3)

        # Gone: neither a client entering nor a state frame brings it back before its return.
        c.send(0x41003, struct.pack("<I", 103))
        c2, _ = self.enter(103)
        self.assertNotIn(5001, self.appear(c2, 29))
        self.clock.step(3000)
        a.send(0x42008, struct.pack("<8I", 102, 300, 160, 0, MAP_W * 16 - 1, 0, MAP_H * 8 - 1, 0))
        self.assertEqual(about_it(self.sync(a)[0]), [])

        before = self.step(2999, a, b, c2)
        self.assertEqual([about_it(f) for f in before], [[], [], []])
        after = self.step(1, a, b, c2)
        self.assertEqual([about_it(f) for f in after], [[0x40000]] * 3)
        record = of(after[0], 0x40000, 5001)[0]
        info = words(record, 8)
        self.assertEqual((info[53], info[58], info[69]), (1, life[5001], 0))

    def test_knock_back_moves_are_passed_on_to_the_others(self):
        a, _ = self.enter(101)
        self.appear(a, 28)
        b, _ = self.enter(102)
        self.appear(b, 29)
        free, wall = (30 * 16 + 3, 20 * 8 + 2), (27 * 16 + 8, 10 * 8 + 4)
        extra = struct.pack("<9I", 2, 5002, *free, 7, 2, 5003, *wall)  # 7: a stray word, skipped
        a.send(0x45000, struct.pack("<7I", 101, 11, 5002, 2, len(extra), 5002, 5003) + extra)
        reply = b.until(lambda i, body: i == 0x45001)[-1][2]
        self.assertEqual(words(reply, 16, 1)[0], 2)
        self.assertEqual(words(reply, 24, 1)[0], 20)
        self.assertEqual(words(reply, 44), (2, 1, 5002) + free)  # the move onto the wall is dropped

    def stand(self, client, player, cell):
        """Puts the player on a cell through its state frame (no rectangle, no list), and waits
        until the server has it (the world may be stepped next)."""
        client.send(0x42008, struct.pack("<8I", player, *centre(cell), 0, 0, 0, 0, 0))
        self.sync(client)

    def cast(self, client, caster, skill, targets, centre_id=None):
        """Sends a skill use; answers the frames up to its reply and the reply's result words."""
        if centre_id is None:
            centre_id = targets[0] if targets else caster
        client.send(0x45000, struct.pack("<5I", caster, skill, centre_id, len(targets), 0) +
                    struct.pack("<%dI" % len(targets), *targets))
        frames = client.until(lambda i, b: i == 0x45001)
        reply = frames[-1][2]
        n = words(reply, 16, 1)[0]
        return frames, words(reply, 28, n), words(reply, 28 + 4 * n, n)

    def test_skills_spend_power_and_a_caster_short_of_it_is_refused(self):
        a, _ = self.enter(102)
        self.appear(a, 28)
        b, _ = self.enter(101)
        self.appear(b, 29)
        power = 300
        # (skill, targets, power spent, results): a heal on oneself at full life, a ward, a
        # firebolt on a gatherable and on players (refused by the target: nothing spent), a quake
        # on no one, the plain attack.
        cases = [(1, [102], COSTS[1], (0,)), (8, [5001], COSTS[8], (0,)), (2, [5201], 0, (0x2000A,)),
                 (2, [101, 9001], 0, (0x2000A, 0x2000A)), (4, [], COSTS[4], ()), (9999, [5101], 0, (0x2000A,))]
        cases += [(4, [], COSTS[4], ())] * 10 + [(8, [5002], COSTS[8], (0,))]  # down to 5: short of a meteor rain
        for skill, targets, spent, want in cases:
            with self.subTest(skill=skill, targets=targets, power=power):
                frames, _, results = self.cast(a, 102, skill, targets)
                self.assertEqual(results, want)
                power -= spent
                seen = b.until(about(0x45001, 102))
                for got in (frames, seen):  # the caster's client and the other one
                    self.assertEqual([words(r, 4, 2) for r in of(got, 0x40018, 102)], [(270, power)] if spent else [])
                self.sync(a, b)  # (a heal's life record follows its reply)
        self.assertEqual(power, 5)

        # Short of power: one result, 0x20005, to the caster alone; a ward (5) still goes out.
        for skill, targets, want in [(7, [5001], 0x20005), (2, [5001], 0x20005), (8, [5002], 0)]:
            with self.subTest(skill=skill):
                frames, ids, results = self.cast(a, 102, skill, targets)
                self.assertEqual(results, (want,))
                if want:
                    self.assertEqual(ids, (targets[0] if targets else 102,))
                    self.assertEqual(of(frames, 0x40018, 102), [])
        seen_by_b = self.sync(a, b)[1]
        self.assertEqual([words(body, 4, 1)[0] for i, _, body in seen_by_b if i == 0x45001], [8])
        self.assertEqual([words(body, 8, 1)[0] for i, _, body in seen_by_b if i == 0x40018], [0])

        # Power comes back a twentieth of the most every 5 s.
        got = self.step(5000, a)[0]
        self.assertEqual([words(r, 8, 1)[0] for r in of(got, 0x40018, 102)], [15])

    def test_meteor_rain_is_aimed_at_a_monster_and_strikes_someone(self):
        logged = []
        self.world.log = logged.append
        a, _ = self.enter(102)
        self.appear(a, 28)
        b, _ = self.enter(101)
        self.appear(b, 29)
        self.sync(a, b)
        # (centre, targets, result): aimed at a friend (another player, a walker, the trader), a
        # gatherable or nothing, or naming no one, it is refused to the caster alone, who spends
        # nothing; around a monster it strikes.
        cases = [(101, [5001], 0x20009), (9001, [5001], 0x20009), (5101, [5001, 5002], 0x20009),
                 (5201, [5001], 0x2000A), (0, [], 0x20003), (4242, [5001], 0x20003), (5001, [], 0x20003)]
        for centre_id, targets, want in cases:
            with self.subTest(centre=centre_id, targets=targets):
                del logged[:]
                frames, ids, results = self.cast(a, 102, 7, targets, centre_id=centre_id)
                self.assertEqual((ids, results), ((centre_id or 102,), (want,)))
                self.assertEqual(of(frames, 0x40018, 102), [])
                self.assertEqual([t for t in logged if " used skill " in t], ["Brena used skill 7: refused, 0x%x" % want])
                seen_a, seen_b = self.sync(a, b)
                self.assertEqual([i for i, _, _ in seen_a + seen_b if i in (0x45001, 0x45003, 0x40018)], [])
        frames, ids, results = self.cast(a, 102, 7, [5002, 5001], centre_id=5001)
        self.assertEqual(ids, (5002, 5001))
        self.assertTrue(set(results) <= {0, 0x20007}, results)
        self.assertEqual([words(r, 4, 2) for r in of(frames, 0x40018, 102)], [(270, 300 - COSTS[7])])
        self.assertEqual(words(b.until(about(0x45001, 102))[-1][2], 28, 2), (5002, 5001))  # every client sees it

    def test_every_skill_use_is_logged(self):
        logged = []
        self.world.log = logged.append
        a, _ = self.enter(102)
        self.appear(a, 28)
        # (skill, targets, what the log says): on a target, on no one, and refused once the
        # power is spent (300 - 10 leaves eleven quakes of 25).
        cases = [(1, [102], "Brena used skill 1 on 102: hit, life +40"),
                 (4, [], "Brena used skill 4 on no one (around 102)"),
                 (9999, [0], "Brena used skill 9999 on 0: no target, life +0")]
        cases += [(4, [], "Brena used skill 4 on no one (around 102)")] * 10
        cases += [(4, [], "Brena used skill 4: refused, 0x20005")]
        for skill, targets, line in cases:
            with self.subTest(skill=skill, targets=targets):
                del logged[:]
                self.cast(a, 102, skill, targets, centre_id=targets[0] if targets else 102)
                self.assertEqual([t for t in logged if " used skill " in t], [line])

    def test_friendly_skills_show_what_they_do(self):
        a, _ = self.enter(102)
        self.appear(a, 28)
        b, _ = self.enter(101)
        self.appear(b, 29)
        self.sync(a, b)
        # (skill, target, the number over its head, the chat line (name, text) each client reads):
        # the heals show their whole value also at full life; the buffs are told to the caster
        # and to the player they land on, under the skill's name.
        blessed = ("Blessing", "Wenna is blessed by Brena.")
        cleansed = ("Cleanse", "Brena is cleansed.")
        warded = ("Ward", "Aldric is warded by Brena.")
        full = {102: 270, 101: 320, 9001: 300, 5101: 240}
        cases = [(1, 102, 40, None, None), (3, 9001, 30, None, None), (3, 101, 30, None, None),
                 (3, 5101, 30, None, None), (5, 9001, None, blessed, None), (6, 102, None, cleansed, None),
                 (8, 101, None, warded, warded), (5, 5101, None, ("Blessing", "Merrit the Trader is blessed by Brena."), None),
                 (3, 5001, None, None, None), (8, 5002, None, None, None)]  # foes: nothing
        for skill, target, value, line_a, line_b in cases:
            with self.subTest(skill=skill, target=target):
                frames, ids, results = self.cast(a, 102, skill, [target])
                self.assertEqual((ids, results), ((target,), (0,)))
                seen_a, seen_b = self.sync(a, b)
                seen_a = frames + seen_a
                for seen in (seen_a, seen_b):
                    shown = [number(body) for body in of(seen, 0x45003, target)]
                    self.assertEqual(shown, [(target, value, 102)] if value else [])
                    if value:  # then the life record: all of it, as nobody was hurt
                        self.assertEqual(words(of(seen, 0x40018, target)[-1], 4, 1)[0], full[target])
                for seen, line in ((seen_a, line_a), (seen_b, line_b)):
                    said = [(text_at(body, 12), text_at(body, 76)) for i, _, body in seen
                            if i == 0x20000 and not text_at(body, 76).startswith("sync ")]
                    self.assertEqual(said, [line] if line else [])

        # The plain attack with nothing targeted names no one: the reply says there is no target.
        # On a gatherable it starts the gathering: a plain success, nothing for the client to say.
        _, ids, results = self.cast(a, 102, 9999, [0])
        self.assertEqual((ids, results), ((0,), (0x20003,)))
        _, ids, results = self.cast(a, 102, 9999, [5201])
        self.assertEqual((ids, results), ((5201,), (0,)))

    def provoke(self, client, player, monster, plain=False):
        """Hits the monster until a hit lands (a firebolt, or the plain attack on the target)."""
        if plain:
            client.send(0x42003, struct.pack("<2I", player, monster))
        for _ in range(20):
            if plain:
                client.send(0x4200C, struct.pack("<2I", player, 0))
                taken = self.sync(client)[0]
                if of(taken, 0x45003, monster):
                    return taken
            else:
                frames, _, results = self.cast(client, player, 2, [monster])
                if results == (0,):
                    return frames + client.until(about(0x40005, monster))
        self.fail("no hit landed in 20 tries")

    def strikes(self, frames, monster, player):
        """(value, new life) of each strike of the monster at the player in the frames."""
        out = []
        for i, _, body in frames:
            if i == 0x42007 and words(body, 0, 1)[0] == monster:
                self.assertEqual(words(body, 4, 2), (1, 6))  # one action: a strike
            elif i == 0x45003 and number(body)[::2] == (player, monster):
                out.append([number(body)[1], None])
            elif i == 0x40018 and words(body, 0, 1)[0] == player and out and out[-1][1] is None:
                out[-1][1] = words(body, 4, 1)[0]
        return [tuple(s) for s in out]

    def test_a_monster_hit_strikes_back_while_the_player_stays_near(self):
        a, _ = self.enter(102)
        where = {k: words(v, 8 + 4 * 64, 2) for k, v in self.appear(a, 28).items()}
        b, _ = self.enter(101)
        self.appear(b, 29)
        monster = 5001
        home = (where[monster][0] // 16, where[monster][1] // 8)
        self.stand(a, 102, free_cell_near(home))
        taken = self.provoke(a, 102, monster)
        state = of(taken, 0x40005, monster)
        self.assertEqual([words(s, 8, 4)[2] for s in state], [102])  # it turns on the player

        life = 270
        for ms, count in [(1900, 0), (100, 1), (2000, 1), (2000, 1)]:
            seen_a, seen_b = self.step(ms, a, b)
            got = self.strikes(seen_a, monster, 102)
            self.assertEqual(len(got), count, (ms, got))
            self.assertEqual(self.strikes(seen_b, monster, 102), got)  # the others see it too
            for value, new_life in got:
                self.assertTrue(-(8 + 2 * 8) <= value <= -(4 + 2), value)
                self.assertEqual(new_life, life + value)
                life = new_life
            # It fights where it stands.
            self.assertEqual(of(seen_a, 0x42004, monster), [])

        # Out of its reach it gives up, and walks again a few seconds later.
        self.stand(a, 102, free_cell_near(home, 11))
        seen = self.step(2000, a)[0]
        self.assertEqual(self.strikes(seen, monster, 102), [])
        seen = self.step(3000, a)[0]
        self.assertEqual(self.strikes(seen, monster, 102), [])
        self.assertEqual(len(of(seen, 0x42004, monster)), 1)

    def fall(self, a, b, where, monster):
        """Stands Brena (102, life 270) by the monster, hits it once with the plain attack and
        steps 2 s at a time until its strikes have taken all her life."""
        home = (where[monster][0] // 16, where[monster][1] // 8)
        self.stand(a, 102, free_cell_near(home))
        self.provoke(a, 102, monster, plain=True)
        life = 270
        for _ in range(60):
            seen_a, seen_b = self.step(2000, a, b)
            for value, new_life in self.strikes(seen_a, monster, 102):
                self.assertEqual(new_life, max(0, life + value))
                life = new_life
            if life == 0:
                return seen_a, seen_b
        self.fail("still alive at %d" % life)

    def test_a_player_without_life_falls_and_comes_back_at_the_start_after_ten_seconds(self):
        a, _ = self.enter(102)
        where = {k: words(v, 8 + 4 * 64, 2) for k, v in self.appear(a, 28).items()}
        b, _ = self.enter(101)
        self.appear(b, 29)
        monster = 5003
        seen_fall = self.fall(a, b, where, monster)
        for seen in seen_fall:
            # Posture 3 and not active (words 53 and 57), then the fallen action (13), in turn.
            self.assertEqual([words(s, 8, 5)[::4] for s in of(seen, 0x40005, 102)], [(3, 0)])
            self.assertEqual([words(s, 4, 2) for s in of(seen, 0x42007, 102)], [(1, 13)])
            order = [i for i, _, body in seen if i in (0x40005, 0x42007) and words(body, 0, 1)[0] == 102]
            self.assertEqual(order, [0x40005, 0x42007])
        # The fallen player alone is told, on the system channel.
        told = [(seen, [(words(body, 0, 2), text_at(body, 76)) for i, _, body in seen
                        if i == 0x20000 and words(body, 4, 1)[0] == 7 and "fallen" in text_at(body, 76)])
                for seen in seen_fall]
        self.assertEqual(told[0][1], [((0, 7), "You have fallen. You will stand again at the start in ten seconds.")])
        self.assertEqual(told[1][1], [])
        # A client that meets her now sees her fallen: her record carries posture, active and action.
        c, _ = self.enter(103)
        record = of(c.until(about(0x40000, 102)), 0x40000, 102)[0]
        info = words(record, 8)
        self.assertEqual((info[53], info[57], info[69]), (3, 0, 13))

        # Fallen: a skill is refused (0x2000b), moves, strikes and gathering are not answered, and
        # the monster strikes no more.
        _, _, results = self.cast(a, 102, 2, [monster])
        self.assertEqual(results, (0x2000B,))
        _, _, results = self.cast(a, 102, 9999, [monster])
        self.assertEqual(results, (0x20012,))  # the plain attack's own status text
        for msg_id, body in [(0x42004, struct.pack("<3I", 102, 800, 300)), (0x4200C, struct.pack("<2I", 102, 0)),
                             (0x4200D, struct.pack("<I", 102)), (0x42009, struct.pack("<3I", 102, 800, 300))]:
            a.send(msg_id, body)
        seen_a, seen_b = self.step(9999, a, b)
        for seen in (seen_a, seen_b):
            # (The sync lines are the player's own chat, and bubbles for the other client.)
            about_player = [hex(i) for i, _, body in seen if words(body, 0, 1)[0] == 102]
            self.assertEqual([i for i in about_player if i not in ("0x20000", "0x43000")], [])
        self.assertEqual(self.strikes(seen_a, monster, 102), [])

        # Back on its feet at the start cell with full life and power, for everyone.
        for seen in self.step(1, a, b):
            self.assertEqual([i for i, _, body in seen if words(body, 0, 1)[0] == 102 and i not in (0x20000, 0x43000)],
                             [0x40005, 0x40018, 0x40013])
            self.assertEqual(words(of(seen, 0x40005, 102)[0], 8, 5), (1, 0, 0, 1, 1))  # posture .. active
            self.assertEqual(words(of(seen, 0x40018, 102)[0], 4, 2), (270, 300))
            self.assertEqual(words(of(seen, 0x40013, 102)[0], 4, 2), centre((20, 20)))
        frames, _, results = self.cast(a, 102, 8, [monster])
        self.assertEqual(results, (0,))

    def test_a_test_harness_fells_a_character_at_once_as_a_last_strike_does(self):
        a, _ = self.enter(102)
        self.appear(a, 28)
        b, _ = self.enter(101)
        self.appear(b, 29)
        for name, felled in [("Corvin", False), ("Brena", True), ("Brena", False)]:  # not in, standing, lying
            self.assertEqual(self.world.fell(name), felled, name)
        seen_a, seen_b = self.sync(a, b)
        for seen in (seen_a, seen_b):
            self.assertEqual([words(s, 8, 5)[::4] for s in of(seen, 0x40005, 102)], [(3, 0)])
            self.assertEqual([words(s, 4, 2) for s in of(seen, 0x42007, 102)], [(1, 13)])
            self.assertEqual([words(s, 4, 1) for s in of(seen, 0x40018, 102)], [(0,)])
        told = [text_at(body, 76) for i, _, body in seen_a if i == 0x20000 and words(body, 4, 1)[0] == 7]
        self.assertEqual(told, ["You have fallen. You will stand again at the start in ten seconds."])
        _, _, results = self.cast(a, 102, 2, [5003])
        self.assertEqual(results, (0x2000B,))
        seen_a, = self.step(10000, a)
        self.assertEqual(words(of(seen_a, 0x40018, 102)[0], 4, 2), (270, 300))  # stands again

    def test_a_character_that_left_fallen_enters_standing_at_the_start(self):
        a, _ = self.enter(102)
        where = {k: words(v, 8 + 4 * 64, 2) for k, v in self.appear(a, 28).items()}
        b, _ = self.enter(101)
        self.appear(b, 29)
        self.fall(a, b, where, 5004)
        a.send(0x41003, struct.pack("<I", 102))
        b.until(about(0x42005, 102))
        a.send(0x41008, struct.pack("<3I", 12, 102, 1))
        info = words(a.until(lambda i, body: i == 0x4100C)[-1][2], 12)
        self.assertEqual((info[53], info[58], info[60]), (1, 270, 300))
        self.assertEqual((info[64], info[65]), centre((20, 20)))
        # The return planned at the fall is dropped.
        seen = self.step(10000, a, b)[1]
        self.assertEqual([i for i, _, body in seen if words(body, 0, 1)[0] == 102 and i in (0x40005, 0x40013)], [])

    def test_a_character_entered_again_elsewhere_sends_the_first_client_back_saying_why(self):
        a, _ = self.enter(102)
        self.appear(a, 28)
        b, _ = self.enter(102)
        taken = a.until(lambda i, body: i == 0x4100D)
        # Before the leave message, the script message: event 5004 with global #214, the reason.
        said = [body for i, _, body in taken if i == 0x44000]
        self.assertEqual(len(said), 1)
        self.assertEqual(words(said[0], 0, 2), (5004, 1))
        self.assertEqual(words(said[0], 8, 2), (3, 214))
        self.assertEqual(text_at(said[0], 20), "Brena has entered the world from another client.")

    def test_gathering_is_answered_on_the_system_channel(self):
        a, _ = self.enter(102)
        frames = a.until(about(0x40000, 9002))
        where = {words(b, 0, 1)[0]: words(b, 8 + 4 * 64, 2) for i, _, b in frames if i == 0x40000}
        for k, obj in enumerate(sorted(GATHERABLES)):
            with self.subTest(obj=obj):
                record = of(frames, 0x40000, obj)[0]
                self.assertFalse(words(record, 8 + 4 * 35, 1)[0] & 1)  # not in the players' camp
                details = of(frames, 0x40002, obj)
                self.assertEqual(len(details), 1)
                self.assertEqual(len(details[0]), 212 - 28)
                self.assertEqual(words(details[0], 8, 1)[0], 14 + k)  # its gathering kind, word 432
        b, _ = self.enter(101)
        self.appear(b, 29)
        leaf = (where[5201][0] // 16, where[5201][1] // 8)
        cases = [(0, leaf, "There is nothing here to gather."),
                 (5001, leaf, "There is nothing here to gather."),
                 (5201, free_cell_near(leaf, 11), "Silverleaf is too far away to gather."),
                 (5201, free_cell_near(leaf), "You gather some Silverleaf.")]
        for target, cell, line in cases:
            with self.subTest(target=target, cell=cell):
                a.send(0x42003, struct.pack("<2I", 102, target))
                self.stand(a, 102, cell)
                a.send(0x4200D, struct.pack("<I", 102))
                seen_a, seen_b = self.sync(a, b)
                lines = [(words(body, 0, 2), text_at(body, 12), text_at(body, 76))
                         for i, _, body in seen_a if i == 0x20000]
                self.assertEqual(lines, [((0, 7), "System", line)])
                self.assertEqual([i for i, _, body in seen_b if i == 0x20000 and words(body, 4, 1)[0] == 7], [])

    def test_malformed_messages_are_dropped_and_the_link_lives_on(self):
        c = Client(self.server.port)
        self.clients.append(c)
        before = [(0x41008, b"\0" * 4), (0x41008, struct.pack("<3I", 12, 999, 1)),
                  (0x42004, struct.pack("<3I", 101, 100, 100)), (0x45000, struct.pack("<6I", 101, 2, 5001, 1, 0, 5001))]
        for msg_id, body in before:
            c.send(msg_id, body)
        c.sock.sendall(b"\x01\x02\x03not a frame")
        c.send(0x41008, struct.pack("<3I", 12, 101, 1))
        taken = c.until(lambda i, b: i == 0x4100C)
        self.assertEqual([i for i, _, _ in taken], [0x4100C])
        self.appear(c, 28)
        after = [(0x45000, struct.pack("<5I", 101, 2, 5001, 1000, 0)),      # more targets than room
                 (0x45000, struct.pack("<2I", 101, 2)),                      # cut short
                 (0x45000, struct.pack("<6I", 101, 2, 5001, 3, 0, 5001)),    # 3 targets, 1 given
                 (0x45000, struct.pack("<6I", 102, 2, 5001, 1, 0, 5001)),    # someone else's skill
                 (0x42008, struct.pack("<8I", 101, 300, 160, 0, 900, 0, 300, 50)),  # ids missing
                 (0x42004, struct.pack("<I", 101)),
                 (0x20000, struct.pack("<3I", 0, 1, 0)),
                 (0x20000, struct.pack("<3I", 0, 1, 0) + b"\0" * 68),         # an empty text
                 (0x4200E, struct.pack("<2I", 101, 5001)),                    # not a trader
                 (0x4200E, struct.pack("<I", 101)),                           # names nothing
                 (0x4200E, struct.pack("<2I", 5101, 101)),                    # the trader first
                 (0x42009, struct.pack("<3I", 101, 300, 160)),                # has no answer
                 (0x42003, b"")]
        for msg_id, body in after:
            c.send(msg_id, body)
        frames = self.sync(c)[0]
        self.assertEqual([i for i, _, _ in frames if i != 0x42004], [])

    def test_walks_keep_off_blocked_cells_and_the_timers_keep_time(self):
        a, _ = self.enter(103)
        where = {k: (words(v, 8 + 4 * 64, 2)) for k, v in self.appear(a, 28).items()}
        walks, weather, bulletins, talk = 0, [], [], 0
        moved = set()
        for second in range(1, 301):
            for msg_id, channel, body in self.step(1000, a)[0]:
                if msg_id == 0x42004:
                    obj, fx, fy, tx, ty = words(body, 0, 5)
                    self.assertEqual((fx, fy), where[obj], obj)
                    self.assert_straight_free(obj, (fx, fy), (tx, ty))
                    where[obj] = (tx, ty)
                    walks += 1
                    moved.add(obj)
                elif msg_id == 0x40000:
                    obj = words(body, 0, 1)[0]
                    where[obj] = words(body, 8 + 4 * 64, 2)
                elif msg_id == 0x4100E:
                    self.assertEqual(words(body, 4, 1)[0], 3)
                    weather.append((second, words(body, 8, 1)[0]))
                elif msg_id == 0x20000 and words(body, 4, 1)[0] == demo_world.CHANNEL_SYSTEM:
                    self.assertEqual(words(body, 0, 1)[0], 0)
                    self.assertTrue(text_at(body, 76))
                    bulletins.append(second)
                elif msg_id == 0x20000 and words(body, 0, 1)[0] in (9001, 9002):
                    talk += 1
        self.assertGreater(walks, 500)
        self.assertEqual(moved, MONSTERS | {9001, 9002})
        self.assertEqual([s for s, _ in weather], [60, 120, 180, 240, 300])
        for (_, old), (_, new) in zip([(0, 0)] + weather, weather):
            self.assertNotEqual(old, new)
            self.assertIn(new, (0, 1, 2))
        self.assertEqual(bulletins, list(range(30, 301, 30)))
        self.assertGreater(talk, 4)

    def assert_straight_free(self, obj, start, end):
        (fx, fy), (tx, ty) = start, end
        self.assertEqual(((fx - 8) % 16, (fy - 4) % 8, (tx - 8) % 16, (ty - 4) % 8), (0, 0, 0, 0))
        x, y, ex, ey = fx // 16, fy // 8, tx // 16, ty // 8
        dx, dy = ex - x, ey - y
        self.assertTrue(dx == 0 or dy == 0 or abs(dx) == abs(dy), (obj, start, end))
        sx, sy = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
        self.assertNotEqual((sx, sy), (0, 0))
        while (x, y) != (ex, ey):
            # A diagonal step may not cut the corner of a blocked cell either.
            if sx and sy:
                self.assertFalse(blocked(x + sx, y) or blocked(x, y + sy), (obj, start, end, x, y))
            x, y = x + sx, y + sy
            self.assertFalse(blocked(x, y), (obj, start, end, x, y))

    def test_the_state_frame_brings_back_dropped_performers(self):
        a, _ = self.enter(101)
        where = {k: words(v, 8 + 4 * 64, 2) for k, v in self.appear(a, 28).items()}
        # A client that dropped everything but the trader, with a loaded map that holds the
        # whole zone except its last column of pixels... and more than 3 s after entering.
        self.clock.step(3000)
        a.send(0x42008, struct.pack("<9I", 101, 300, 160, 0, MAP_W * 16 - 1, 0, MAP_H * 8 - 1, 1, 5101))
        got = self.appear(a, 27)
        self.assertEqual(set(got), PERFORMERS - {5101})
        # Asked again at once: nothing is sent twice within 3 s; a narrow map gets only its own.
        # (The world is not advanced meanwhile, so the monster stays where it is.)
        x, y = where[5001]
        a.send(0x42008, struct.pack("<8I", 101, 300, 160, x - 1, x + 1, y - 1, y + 1, 0))
        self.assertEqual([f for f in self.sync(a)[0] if f[0] == 0x40000], [])
        self.clock.step(3000)
        a.send(0x42008, struct.pack("<8I", 101, 300, 160, x - 1, x + 1, y - 1, y + 1, 0))
        frames = self.sync(a)[0]
        self.assertEqual([words(f[2], 0, 1)[0] for f in frames if f[0] == 0x40000], [5001])


class ZoneMapTest(unittest.TestCase):
    def test_the_default_map_reads_its_size_and_walls(self):
        path = os.path.join(HERE, "..", "..", "tools", "vxmap", "default.vxmap")
        zone = demo_world.ZoneMap.load(path)
        self.assertEqual((zone.width, zone.height), (200, 150))
        cases = [((40, 0), True), ((41, 59), True), ((40, 60), False), ((39, 0), False),
                 ((129, 71), True), ((115, 55), False), ((199, 149), False), ((200, 0), True),
                 ((-1, 5), True), ((0, 150), True)]
        for cell, want in cases:
            with self.subTest(cell=cell):
                self.assertEqual(zone.blocked(*cell), want)

    @unittest.skipUnless(os.path.exists(SAMPLE_MAP), "the sample world's map is not in the tree")
    def test_the_sample_world_has_room_for_everyone(self):
        zone = demo_world.ZoneMap.load(SAMPLE_MAP)
        world = demo_world.DemoWorld(zone, CHARACTERS, SEED, demo_world.SteppedClock())
        cells = [p.cell for p in world.performers.values()]
        self.assertEqual(len(cells), 28)
        self.assertEqual(len(set(cells)), 28)
        self.assertFalse(any(zone.blocked(*c) for c in cells))
        self.assertFalse(zone.blocked(20, 20))

    def test_bad_descriptions_are_refused(self):
        for text in ["blocked 1 2 3 4\n", "size 10\n", "size 10 x\n", "size 0 5\n"]:
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    demo_world.ZoneMap.parse(text)


if __name__ == "__main__":
    unittest.main()
