#!/usr/bin/env python3
"""Checks the in-game rows of the fake world server on bodies worked out by hand."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_server as gs  # noqa: E402
import world_rows as wr  # noqa: E402


class BuildTest(unittest.TestCase):
    def test_bodies(self):
        cases = [
            ({"numbers": {"object": 7, "value": -10, "source": 9, "pieces": 3, "mode": 1, "style": -1}},
             0x45003, "07000000" "f6ffffff" "09000000" "0301ff00"),
            ({"actions": {"object": 5, "entries": [[4, 1, 2]]}}, 0x42007, "05000000" "01000000" "04000000"
             "01000000" "02000000"),
            ({"actions": {"object": 5, "count": 11}}, 0x42007, "05000000" "0b000000"),
            ({"walk": {"object": 2, "x": 300, "y": -1}}, 0x42004, "02000000" "00000000" "00000000" "2c010000"
             "ffffffff"),
            ({"world_effect": {"kind": 2, "animation": 30003, "object": 8, "layer": 6, "loop": 1}}, 0x4100E,
             "00000000" "02000000" "33750000" "08000000" "06000000" "01000000"),
            ({"world_effect": {"kind": 3, "weather": 2}}, 0x4100E, "00000000" "03000000" "02000000"),
            ({"bubble": {"object": 1, "duration": 500, "text": "Hi"}}, 0x43000, "01000000" "f4010000"
             "48006900" "00000000"),
            ({"bubble": {"object": 1, "duration": 500, "text": "Hi", "terminated": False}}, 0x43000,
             "01000000" "f4010000" "48006900"),
            ({"stop_cooldown": {"player": 3, "skill": 12}, "cut": 4}, 0x45004, "03000000"),
        ]
        for spec, msg_id, body in cases:
            with self.subTest(spec=spec):
                self.assertEqual(wr.build(spec), (msg_id, bytes.fromhex(body)))

    def test_chat_and_records_fill_their_slots(self):
        msg_id, body = wr.build({"chat": {"sender": 4, "channel": 2, "name": "Ann", "text": "yo"}})
        self.assertEqual(msg_id, 0x20000)
        self.assertEqual(struct.unpack("<3I", body[:12]), (4, 2, 0))
        self.assertEqual(body[12:20], "Ann\0".encode("utf-16-le"))
        self.assertEqual(body[76:], "yo\0\0".encode("utf-16-le"))
        msg_id, body = wr.build({"whole_record": {"object": 9, "info": {"58": 100}, "id_word": 8}})
        self.assertEqual((msg_id, len(body)), (0x4200A, 4 + 6488))
        self.assertEqual(struct.unpack("<2I", body[:8]), (9, 8))
        self.assertEqual(struct.unpack("<I", body[4 + 4 * 58:8 + 4 * 58])[0], 100)
        msg_id, body = wr.build({"enter": {"zone": 900, "map": 1, "object": 77}})
        self.assertEqual((msg_id, len(body)), (0x4100C, 12 + 6488))
        self.assertEqual(struct.unpack("<4I", body[:16]), (0, 900, 1, 77))

    def test_other_specs_are_not_rows(self):
        self.assertIsNone(wr.build({"id": 5, "body": ""}))
        self.assertEqual(gs.build_frame({"leave": {}}), gs.frame(0x4100D))


class DecodeTest(unittest.TestCase):
    def test_chat_line_of_one_character_is_110_bytes(self):
        body = struct.pack("<3I", 7, 1, 2) + "Bo".encode("utf-16-le") + b"\0" * 60 + "x".encode("utf-16-le") + b"\0" * 4
        self.assertEqual(len(body) + 28, 110)
        self.assertEqual(wr.decode(0x20000, body),
                         {"actor": 7, "first": 1, "second": 2, "name": "Bo", "text": "x"})
        self.assertIn("error", wr.decode(0x20000, body[:-2]))

    def test_world_messages(self):
        self.assertEqual(wr.decode(0x42004, struct.pack("<3I", 1, 20, 30)), {"player": 1, "x": 20, "y": 30})
        self.assertIn("error", wr.decode(0x42003, struct.pack("<3I", 1, 2, 3)))
        state = struct.pack("<8I", 1, 2, 3, 4, 5, 6, 7, 2) + struct.pack("<2I", 10, 11)
        self.assertEqual(wr.decode(0x42008, state)["ids"], [10, 11])
        self.assertIn("error", wr.decode(0x42008, state[:-4]))
        self.assertIsNone(wr.decode(0x40003, b"\0" * 8))

    def test_logged_frames_carry_their_fields(self):
        reader = gs.FrameReader()
        reader.feed(gs.frame(0x4200E, struct.pack("<2I", 5, 6)))
        entry = reader.take()
        self.assertEqual(entry["decoded"], {"player": 5, "a": 6})


if __name__ == "__main__":
    unittest.main()
