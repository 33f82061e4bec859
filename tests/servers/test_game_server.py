#!/usr/bin/env python3
"""Checks the fake game server's codec on frames worked out by hand, and its script over a socket."""

import json
import os
import socket
import struct
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_server as gs  # noqa: E402
import game_records as gr  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "client"))
import child_processes  # noqa: E402


class ChecksumTest(unittest.TestCase):
    def test_hand_worked_sums(self):
        cases = [
            ([], 0xFFFFFFFF),                      # no words
            ([0], 0xFFFFFFFF),
            ([1], 0xFFFFFFFE),
            ([0xFFFFFFFF], 0x00000000),
            ([0xFFFFFFFF, 1], 0xFFFFFFFE),         # the carry comes back in as 1
            ([0x80000000, 0x80000000], 0xFFFFFFFE),
            ([0xFFFFFFFF, 0xFFFFFFFF], 0x00000000),  # ones' complement "minus zero" stays
            ([0x12345678, 0x9ABCDEF0], 0x530ECA97),
        ]
        for words, want in cases:
            with self.subTest(words=words):
                self.assertEqual(gs.checksum(words), want)

    def test_partial_word_is_not_summed(self):
        self.assertEqual(gs.words_of(b"\x01\0\0\0\x02"), [1])


class SkillUseTest(unittest.TestCase):
    def test_request_fields(self):
        body = struct.pack("<5I", 7, 10, 9, 2, 12) + struct.pack("<2I", 9, 11) + struct.pack("<3I", 1, 300, 200)
        self.assertEqual(gs.skill_request_fields(body),
                         {"caster": 7, "skill": 10, "centre": 9, "targets": [9, 11], "extra": [1, 300, 200],
                          "extra_bytes": 12, "fits": True})
        self.assertFalse(gs.skill_request_fields(body[:-1])["fits"])
        self.assertFalse(gs.skill_request_fields(body[:19])["fits"])
        self.assertEqual(gs.describe_skill_request(0x45001, body), {})

    def test_reply_layout(self):
        body = gs.skill_reply_body({"caster": 1, "skill": 2, "level": 3, "centre": 4, "targets": [5, 6],
                                    "results": [0, 0x20007], "no_cooldown": 1, "moves": [1, 0, 10, 20]})
        self.assertEqual(body.hex(), (struct.pack("<5I", 1, 2, 3, 4, 2) + b"\x01\0\0\0" + struct.pack("<I", 16)
                                      + struct.pack("<8I", 5, 6, 0, 0x20007, 1, 0, 10, 20)).hex())
        lying = gs.skill_reply_body({"targets": [5], "count": 0xFFFFFFFF, "moves_length": 4})
        self.assertEqual(struct.unpack("<I", lying[16:20])[0], 0xFFFFFFFF)
        self.assertEqual(struct.unpack("<I", lying[24:28])[0], 4)
        self.assertEqual(len(lying), 28 + 8)
        f = gs.build_frame({"skill_reply": {"targets": []}})
        self.assertEqual(gs.parse_header(f)["id"], 0x45001)


class FrameTest(unittest.TestCase):
    def test_farewell_frame_bytes(self):
        # 0xABCDDCBA + 28 + 0 + 2 + 0 = 0xABCDDCD8; its complement 0x54322327 is the header sum.
        want = bytes.fromhex("badccdab" "1c000000" "00000000" "02000000" "00000000" "27233254" "ffffffff")
        self.assertEqual(gs.frame(gs.MSG_FAREWELL, channel=0), want)

    def test_one_word_frame_bytes(self):
        # 0xABCDDCBA + 0x20 + 2 + 0x41012 = 0xABD1ECEE -> 0x542E1311; body sum ~5.
        want = bytes.fromhex("badccdab" "20000000" "02000000" "12100400" "00000000" "11132e54" "faffffff" "05000000")
        self.assertEqual(gs.frame(0x41012, struct.pack("<I", 5)), want)

    def test_header_sum_of_a_good_header_is_zero(self):
        h = gs.parse_header(gs.frame(0x30001, b"\1\2\3\4\5"))
        self.assertTrue(h["header_sum_ok"])
        self.assertEqual(h["length"], 33)
        self.assertEqual(h["body_sum"], ~0x04030201 & 0xFFFFFFFF)
        self.assertFalse(gs.parse_header(gs.frame(1, bad_header_sum=True))["header_sum_ok"])

    def test_server_list_layout(self):
        body = gs.server_list_body([{"id": 7, "name": "Ab", "address": "127.0.0.1"}], result=9)
        self.assertEqual(len(body), 8 + 152)
        self.assertEqual(body[:8], bytes.fromhex("09000000" "01000000"))
        self.assertEqual(body[8:12], bytes.fromhex("07000000"))
        self.assertEqual(body[8 + 24:8 + 30], "Ab\0".encode("utf-16-le"))
        self.assertEqual(gs.read_wide(body[8 + 88:8 + 152]), "127.0.0.1")

    def test_param_table_layout(self):
        body = gs.param_table_body(1, [{"a": 1, "b": 2, "g": 7, "text": "Hero"}], word2=5)
        self.assertEqual(len(body), 1040 + 92)
        self.assertEqual(body[:12], bytes.fromhex("01000000" "01000000" "05000000"))
        row = body[1040:]
        self.assertEqual(struct.unpack("<7I", row[:28]), (1, 2, 0, 0, 0, 0, 7))
        self.assertEqual(gs.read_wide(row[28:]), "Hero")

    def test_logon_fields(self):
        body = gs.wide_slot("me") + gs.wide_slot("pw") + struct.pack("<I", 0x20000)
        self.assertEqual(gs.logon_fields(body), ("me", "pw", 0x20000))


class BatchTest(unittest.TestCase):
    def test_batch_of_two_by_hand(self):
        f = gs.build_frame({"batch": {"messages": [{"notice": {"id": 0x41007, "value": 9}},
                                                   {"id": 0x4101B}]}})
        self.assertEqual(f[12:16], bytes.fromhex("04000000"))
        self.assertEqual(f[28:], bytes.fromhex("04000000" "07100400" "09000000"
                                               "00000000" "1b100400"))

    def test_compressed_batch_inflates_to_the_plain_body(self):
        spec = {"messages": [{"notice": {"id": 0x41009, "value": 2}}]}
        plain = gs.build_frame({"batch": spec})
        packed = gs.build_frame({"batch": dict(spec, compressed=True)})
        self.assertEqual(packed[12:16], bytes.fromhex("05000000"))
        self.assertEqual(zlib.decompress(packed[28:]), plain[28:])

    def test_script_message_by_hand(self):
        f = gs.build_frame({"script_message": {"event": 500, "values": [[40, 77], [41, "abc"]]}})
        self.assertEqual(f[28:], bytes.fromhex("f4010000" "02000000"
                                               "02000000" "28000000" "01000000" "4d000000"
                                               "03000000" "29000000" "02000000" "610062006300" "0000"))


class ReaderTest(unittest.TestCase):
    def records(self, data, pieces=1):
        r = gs.FrameReader()
        out = []
        step = max(1, len(data) // pieces)
        for i in range(0, len(data), step):
            r.feed(data[i:i + step])
            while True:
                item = r.take()
                if item is None:
                    break
                if out and item["event"] == "garbage" == out[-1]["event"]:
                    out[-1]["hex"] += item["hex"]  # one run of junk, however it arrived
                else:
                    out.append(item)
        return out

    def test_garbage_then_frame_split_in_pieces(self):
        data = b"xyz" + gs.frame(0x4100A, struct.pack("<II", 3, 1))
        out = self.records(data, pieces=7)
        self.assertEqual([o["event"] for o in out], ["garbage", "frame"])
        self.assertEqual(out[0]["hex"], b"xyz".hex())
        self.assertTrue(out[1]["ok"])
        self.assertEqual(out[1]["id"], 0x4100A)

    def test_bad_sums(self):
        out = self.records(gs.frame(5, b"abcd", bad_body_sum=True) + gs.frame(6, bad_header_sum=True) + gs.frame(7))
        self.assertEqual(out[0]["event"], "frame")
        self.assertFalse(out[0]["ok"])
        self.assertEqual(out[1]["event"], "bad_header")
        self.assertEqual(out[-1]["id"], 7)


class RecordTest(unittest.TestCase):
    def test_lengths_cover_every_carried_word(self):
        for msg_id in gr.record_ids():
            for column in (gr.PLAYER, gr.NPC):
                words = gr.layout(msg_id, column)
                if words is None:
                    continue
                top = max(words) + 1
                with self.subTest(id=hex(msg_id), column=column):
                    if msg_id == 0x40018:
                        self.assertLessEqual(28 + 4 * top, gr.frame_length(msg_id, column))
                    else:
                        self.assertEqual(28 + 4 * top, gr.frame_length(msg_id, column))
                    self.assertEqual(len(set(words.values())), len(words))

    def test_life_record_by_hand(self):
        info = {58: 100, 60: 50, 442: 7, 452: 9}
        self.assertEqual(gr.encode_body(0x40018, gr.PLAYER, 5, info), struct.pack("<5I", 5, 100, 50, 7, 9))
        self.assertEqual(gr.encode_body(0x40018, gr.NPC, 5, info), struct.pack("<5I", 5, 100, 50, 0, 0))

    def test_typed_profile_by_hand(self):
        body = gr.encode_body(0x40002, gr.NPC, 9, {432: 1, 475: 2})
        self.assertEqual(len(body), 212 - 28)
        self.assertEqual(struct.unpack("<3I", body[:12]), (9, 1, 1))
        self.assertEqual(struct.unpack("<I", body[-4:])[0], 2)

    def test_every_record_round_trips(self):
        for v in gs.record_vectors():
            data = bytes.fromhex(v["frame"])
            h = gs.parse_header(data)
            self.assertTrue(h["header_sum_ok"])
            obj, typ, info = gr.decode_body(v["id"], v["column"], data[28:])
            self.assertEqual(obj, v["object"])
            self.assertEqual(sorted([k, x] for k, x in info.items()), v["info"])
            if gr.is_typed(v["id"]):
                self.assertEqual(typ, v["column"])

    def test_players_only_records_have_no_npc_layout(self):
        for msg_id in (0x40004, 0x40008, 0x4000a, 0x4000c, 0x4000e, 0x40017, 0x4001a, 0x4001b,
                       0x4001c, 0x4001f, 0x40020, 0x40021, 0x400010, 0x400012):
            self.assertIsNone(gr.layout(msg_id, gr.NPC))


class ServerTest(unittest.TestCase):
    def test_script_answers_and_records(self):
        with tempfile.TemporaryDirectory() as d:
            script = {"connections": [[{"expect": gs.MSG_LOGON},
                                       {"send": {"server_list": {"servers": [{"id": 1, "name": "A", "address": "h"}]},
                                                 "split": [5, 30], "gap_ms": 5}}]]}
            with open(os.path.join(d, "script.json"), "w") as f:
                json.dump(script, f)
            port_file, log = os.path.join(d, "port"), os.path.join(d, "log")
            proc = child_processes.start([sys.executable, gs.__file__, "--port-file", port_file,
                                          "--script", os.path.join(d, "script.json"), "--log", log])
            try:
                for _ in range(1000):
                    if os.path.exists(port_file):
                        break
                    time.sleep(0.01)
                with open(port_file) as f:
                    port = int(f.read())
                c = socket.create_connection(("127.0.0.1", port), timeout=10)
                body = gs.wide_slot("me") + gs.wide_slot("pw") + struct.pack("<I", 0x20000)
                c.sendall(gs.frame(gs.MSG_LOGON, body, channel=4))
                reply = b""
                while len(reply) < 28 + 8 + 152:
                    chunk = c.recv(4096)
                    self.assertTrue(chunk)
                    reply += chunk
                h = gs.parse_header(reply)
                self.assertEqual((h["id"], h["length"], h["header_sum_ok"]), (gs.MSG_SERVER_LIST, 188, True))
                c.sendall(gs.frame(gs.MSG_FAREWELL, channel=0))
                c.close()
                entries = []
                for _ in range(1000):
                    with open(log) as f:
                        entries = [json.loads(line) for line in f]
                    if entries and entries[-1]["event"] == "closed":
                        break
                    time.sleep(0.01)
                events = [e["event"] for e in entries]
                self.assertEqual(events, ["accepted", "frame", "expect", "frame", "closed"])
                self.assertTrue(entries[2]["match"])
                self.assertEqual(gs.logon_fields(bytes.fromhex(entries[1]["body"])), ("me", "pw", 0x20000))
                self.assertEqual(entries[3]["id"], gs.MSG_FAREWELL)
            finally:
                child_processes.stop(proc)


if __name__ == "__main__":
    unittest.main()
