#!/usr/bin/env python3
"""A fake door or world server for the client's tests, written from the wire format.

    game_server.py --port-file FILE --script FILE --log FILE [--port N]

It listens on 127.0.0.1 (port 0 by default: the system chooses) and writes the port to
--port-file once it listens. Connections are served one after another, in the order they
arrive. Every frame the client sends is checked (magic, length, both checksums) and recorded
as one JSON line in --log; so are bytes that are no frame, each "expect" step and the close.

--script is a JSON file {"connections": [[step, ...], [step, ...], ...]}: list i holds the
steps for the i-th connection; connections past the list are recorded and never answered.
After its last step a connection is read and recorded until the client closes it. Steps:

    {"expect": ID}             wait for the next frame, record whether its message id is ID
    {"send": FRAME}            send one frame (below)
    {"garbage": "HEX"}         send raw bytes
    {"sleep_ms": N}            stay silent for N ms
    {"close": true}            close the connection now

FRAME is {"id": N, "channel": C (default 2), "body": "HEX"} or one of the builders
{"server_list": {"result": R (default LOGON_RESULT_OK), "servers": [{"id", "name", "address"}]}}
{"param_table": {"table": T, "word2": W, "rows": [{"a", "b", "c", "d", "e", "f", "g", "text"}]}}
{"batch": {"messages": [FRAME, ...], "compressed": false}}  id 4 (id 5, zlib, when compressed)
{"script_message": {"event": E, "values": [[V, 5], [V, "text"], ...]}}  0x44000
{"notice": {"id": 0x41007 or 0x41009, "value": W}}  a one-word message
{"record": {"id": N, "column": 0 player or 1 non-player, "object": ID, "info": {"WORD": VALUE}}}
(a game record coded by game_records.py; "pattern": true fills its words with
game_records.pattern instead of "info")
and the in-game rows of world_rows.py, each under its own key with named fields: "chat",
"enter", "leave", "world_effect", "target", "walk", "remove", "replace_effect", "actions",
"whole_record", "skill_effect", "bubble", "record_words", "numbers", "stop_cooldown" (with
"cut": N to take N bytes off the body). The client's in-game messages (chat, 0x42000-0x4200e,
0x41003, 0x41012) are logged with their fields under "decoded".
or {"skill_reply": {"caster", "skill", "level", "centre", "targets": [ID, ...], "results": [CODE, ...],
 "no_cooldown": 0, "moves": [WORD, ...], "count": N, "moves_length": M}}  0x45001 ("count" and
"moves_length" override the fields that tell n and m, for replies that lie about them)

A logged 0x45000 frame also carries "skill_use": {"caster", "skill", "centre", "targets",
"extra": [WORD, ...], "fits": whether the body is exactly 20 + 4n + m bytes}.

    game_server.py --build-frames SPECS FILE

writes the frame of each FRAME spec in the JSON list SPECS, one hex line each, in order.

    game_server.py --record-vectors FILE

writes, for every game record and both columns, the pattern's info words and the frame that
carries them, one line each: "ID COLUMN OBJECT SENT FRAMEHEX WORD:VALUE WORD:VALUE ...".
with these optional faults: "bad_header_sum", "bad_body_sum" (true), "length" (a length field
other than the real one), "split" (list of piece sizes sent as separate writes) with "gap_ms".
"""

import argparse
import json
import os
import socket
import struct
import sys
import time
import zlib

import game_records
import world_rows

MAGIC = 0xABCDDCBA
MAGIC_BYTES = struct.pack("<I", MAGIC)
HEADER_SIZE = 28
MAX_FRAME = 16384
MASK = 0xFFFFFFFF

# Message ids of the logon road.
MSG_LINK_CLOSED = 3
MSG_LOGON = 0x30000
MSG_SERVER_LIST = 0x30001
MSG_ASK_CHARACTERS = 0x4100A
MSG_PARAM_TABLE = 0x4100B
MSG_FAREWELL = 2

# The word 0 of the server list reply that tells a good logon; the client hands it to its
# script unread, so any value would do. Kept here, in one place.
LOGON_RESULT_OK = 1

SERVER_ENTRY_SIZE = 152
NAME_CHARS = 32
PARAM_ROWS_OFFSET = 1040
PARAM_ROW_SIZE = 92


def checksum(words):
    """End-around-carry sum of 32-bit words, complemented, one word at a time."""
    s = 0
    for w in words:
        t = s + (w & MASK)
        s = (t & MASK) + (t >> 32)
    return ~s & MASK


def words_of(data):
    """The whole little-endian words of data (a trailing part word is left out)."""
    n = len(data) // 4
    return list(struct.unpack("<%dI" % n, data[:4 * n]))


def frame(msg_id, body=b"", channel=2, reserved=0, length=None, bad_header_sum=False, bad_body_sum=False):
    """A whole frame with both checksums (optionally spoiled) and an optional false length."""
    real = HEADER_SIZE + len(body)
    head = [MAGIC, real if length is None else length, channel, msg_id, reserved]
    head_sum = checksum(head)
    body_sum = checksum(words_of(body))
    if bad_header_sum:
        head_sum ^= 1
    if bad_body_sum:
        body_sum ^= 1
    return struct.pack("<7I", *head, head_sum, body_sum) + body


def parse_header(data):
    """The seven header words as a dict, with whether the header sum comes out 0."""
    if len(data) < HEADER_SIZE:
        raise ValueError("short header")
    w = struct.unpack("<7I", data[:HEADER_SIZE])
    return {"magic": w[0], "length": w[1], "channel": w[2], "id": w[3], "reserved": w[4],
            "header_sum": w[5], "body_sum": w[6], "header_sum_ok": checksum(w[:6]) == 0}


def wide_slot(text, chars=NAME_CHARS):
    """A NUL-terminated UTF-16 text in a slot of chars characters (cut to leave the NUL)."""
    data = text.encode("utf-16-le")[:2 * (chars - 1)]
    return data + b"\0" * (2 * chars - len(data))


def read_wide(data):
    """A NUL-terminated UTF-16 text from the start of data."""
    end = 0
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[:end].decode("utf-16-le")


def server_list_body(servers, result=LOGON_RESULT_OK):
    body = struct.pack("<II", result, len(servers))
    for s in servers:
        entry = struct.pack("<I", s["id"]) + b"\0" * 20 + wide_slot(s["name"]) + wide_slot(s["address"])
        assert len(entry) == SERVER_ENTRY_SIZE
        body += entry
    return body


def param_table_body(table, rows, word2=0, word3=0, text=""):
    head = struct.pack("<4I", table, len(rows), word2, word3) + wide_slot(text, (PARAM_ROWS_OFFSET - 16) // 2)
    body = head
    for r in rows:
        body += struct.pack("<7I", *(r.get(k, 0) & MASK for k in "abcdefg")) + wide_slot(r.get("text", ""))
    return body


MSG_BATCH = 4
MSG_COMPRESSED_BATCH = 5
MSG_SCRIPT_MESSAGE = 0x44000


def batch_body(inner_frames):
    """Inner messages {u32 body length, u32 id, body} from whole frames (their headers dropped)."""
    body = b""
    for f in inner_frames:
        msg_id = struct.unpack("<I", f[12:16])[0]
        inner = f[HEADER_SIZE:]
        body += struct.pack("<II", len(inner), msg_id) + inner
    return body


def value_record(value):
    """(type, words) of a script value: type 2 an integer, type 3 a UTF-16 text padded to words."""
    if isinstance(value, str):
        data = value.encode("utf-16-le") + b"\0\0"
        data += b"\0" * (-len(data) % 4)
        return 3, data
    return 2, struct.pack("<I", value & MASK)


def script_message_body(event, values):
    body = struct.pack("<II", event, len(values))
    for variable, value in values:
        kind, data = value_record(value)
        body += struct.pack("<III", kind, variable, len(data) // 4) + data
    return body


def logon_fields(body):
    """Account name, password and protocol value of a logon frame's body."""
    return read_wide(body[0:64]), read_wide(body[64:128]), struct.unpack("<I", body[128:132])[0]


# ---- skill use: the request 0x45000 and the reply 0x45001 ----

MSG_SKILL_USE = 0x45000
MSG_SKILL_REPLY = 0x45001
SKILL_REQUEST_FIXED = 20  # caster, skill, centre, n, m
SKILL_REPLY_FIXED = 28    # caster, skill, level, centre, n, no-cooldown byte (and 3 spare), m


def skill_request_fields(body):
    """The fields of a 0x45000 body: caster, skill, centre, n target ids, then m extra bytes."""
    if len(body) < SKILL_REQUEST_FIXED:
        return {"fits": False}
    caster, skill, centre, n, m = struct.unpack("<5I", body[:SKILL_REQUEST_FIXED])
    fits = len(body) == SKILL_REQUEST_FIXED + 4 * n + m
    targets = list(struct.unpack("<%dI" % n, body[20:20 + 4 * n])) if fits else []
    extra = body[20 + 4 * n:] if fits else b""
    return {"caster": caster, "skill": skill, "centre": centre, "targets": targets,
            "extra": words_of(extra), "extra_bytes": m, "fits": fits}


def describe_skill_request(msg_id, body):
    """What the log adds to a frame: the decoded request of a 0x45000, else nothing."""
    return {"skill_use": skill_request_fields(body)} if msg_id == MSG_SKILL_USE else {}


def skill_reply_body(spec):
    targets = spec.get("targets", [])
    results = spec.get("results", [0] * len(targets))
    moves = b"".join(struct.pack("<I", w & MASK) for w in spec.get("moves", []))
    body = struct.pack("<5I", spec.get("caster", 0), spec.get("skill", 0), spec.get("level", 1),
                       spec.get("centre", 0), spec.get("count", len(targets)) & MASK)
    body += struct.pack("<B3x", spec.get("no_cooldown", 0))
    body += struct.pack("<I", spec.get("moves_length", len(moves)) & MASK)
    body += b"".join(struct.pack("<I", t & MASK) for t in targets)
    body += b"".join(struct.pack("<I", r & MASK) for r in results)
    return body + moves


def build_frame(spec):
    faults = {k: spec[k] for k in ("length", "bad_header_sum", "bad_body_sum") if k in spec}
    if "skill_reply" in spec:
        return frame(MSG_SKILL_REPLY, skill_reply_body(spec["skill_reply"]), **faults)
    if "server_list" in spec:
        s = spec["server_list"]
        return frame(MSG_SERVER_LIST, server_list_body(s.get("servers", []), s.get("result", LOGON_RESULT_OK)), **faults)
    if "param_table" in spec:
        p = spec["param_table"]
        body = param_table_body(p["table"], p.get("rows", []), p.get("word2", 0), p.get("word3", 0), p.get("text", ""))
        return frame(MSG_PARAM_TABLE, body, **faults)
    if "batch" in spec:
        b = spec["batch"]
        body = batch_body([build_frame(m) for m in b.get("messages", [])])
        if b.get("compressed"):
            return frame(MSG_COMPRESSED_BATCH, zlib.compress(body), **faults)
        return frame(MSG_BATCH, body, **faults)
    if "script_message" in spec:
        m = spec["script_message"]
        return frame(MSG_SCRIPT_MESSAGE, script_message_body(m["event"], m.get("values", [])), **faults)
    if "notice" in spec:
        n = spec["notice"]
        return frame(n["id"], struct.pack("<I", n.get("value", 0) & MASK), **faults)
    if "record" in spec:
        r = spec["record"]
        column, obj = r.get("column", 0), r["object"]
        if r.get("pattern"):
            info = game_records.pattern_info(r["id"], column, obj)
        else:
            info = {int(k): v for k, v in r.get("info", {}).items()}
        return frame(r["id"], game_records.encode_body(r["id"], column, obj, info), **faults)
    row = world_rows.build(spec)
    if row is not None:
        return frame(row[0], row[1], **faults)
    return frame(spec["id"], bytes.fromhex(spec.get("body", "")), spec.get("channel", 2), **faults)


def record_vectors(object_id=0x1234567):
    vectors = []
    for msg_id in game_records.record_ids():
        for column in (game_records.PLAYER, game_records.NPC):
            if game_records.layout(msg_id, column) is None:
                continue
            info = game_records.pattern_info(msg_id, column, object_id)
            body = game_records.encode_body(msg_id, column, object_id, info)
            vectors.append({"id": msg_id, "column": column, "object": object_id,
                            "sent": game_records.is_sent(msg_id),
                            "info": sorted([k, v] for k, v in info.items()),
                            "frame": frame(msg_id, body).hex()})
    return vectors


class FrameReader:
    """Cuts the client's byte stream into checked frames; anything else is reported as garbage."""

    def __init__(self):
        self.data = b""

    def feed(self, data):
        self.data += data

    def take(self):
        """The next record (frame or garbage) or None when more bytes are needed."""
        at = self.data.find(MAGIC_BYTES)
        if at != 0:
            keep = 0 if at > 0 else 3  # a magic may be arriving in pieces
            cut = at if at > 0 else max(0, len(self.data) - keep)
            if cut > 0:
                junk, self.data = self.data[:cut], self.data[cut:]
                return {"event": "garbage", "hex": junk.hex()}
            return None
        if len(self.data) < HEADER_SIZE:
            return None
        h = parse_header(self.data)
        if not h["header_sum_ok"] or not HEADER_SIZE <= h["length"] <= MAX_FRAME:
            junk, self.data = self.data[:4], self.data[4:]
            return {"event": "bad_header", "hex": junk.hex(), **h}
        if len(self.data) < h["length"]:
            return None
        whole, self.data = self.data[:h["length"]], self.data[h["length"]:]
        body = whole[HEADER_SIZE:]
        h["body_sum_ok"] = checksum(words_of(body)) == h["body_sum"]
        h["ok"] = h["body_sum_ok"]
        entry = {"event": "frame", **h, "body": body.hex(), **describe_skill_request(h["id"], body)}
        decoded = world_rows.decode(h["id"], body)
        if decoded is not None:
            entry["decoded"] = decoded
        return entry


class Connection:
    def __init__(self, sock, index, log):
        self.sock = sock
        self.index = index
        self.log = log
        self.reader = FrameReader()
        self.closed = False

    def record(self, entry):
        entry["conn"] = self.index
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def next_record(self):
        """Records and returns the next frame or garbage; None once the client closed."""
        while True:
            item = self.reader.take()
            if item is not None:
                self.record(item)
                return item
            if self.closed:
                return None
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                if self.reader.data:
                    self.record({"event": "garbage", "hex": self.reader.data.hex()})
                    self.reader.data = b""
                self.record({"event": "closed"})
                return None
            self.reader.feed(data)

    def next_frame(self):
        while True:
            item = self.next_record()
            if item is None or item["event"] == "frame":
                return item

    def send(self, data, split=None, gap_ms=0):
        pieces = []
        if split:
            at = 0
            for size in split:
                pieces.append(data[at:at + size])
                at += size
            if at < len(data):
                pieces.append(data[at:])
        else:
            pieces = [data]
        for i, piece in enumerate(pieces):
            if i and gap_ms:
                time.sleep(gap_ms / 1000.0)
            self.sock.sendall(piece)

    def run(self, steps):
        for step in steps:
            if self.closed:
                return
            if "expect" in step:
                got = self.next_frame()
                self.record({"event": "expect", "want": step["expect"], "got": None if got is None else got["id"],
                             "match": got is not None and got["id"] == step["expect"]})
            elif "send" in step:
                spec = step["send"]
                self.send(build_frame(spec), spec.get("split"), spec.get("gap_ms", 0))
            elif "garbage" in step:
                self.send(bytes.fromhex(step["garbage"]))
            elif "sleep_ms" in step:
                time.sleep(step["sleep_ms"] / 1000.0)
            elif step.get("close"):
                self.record({"event": "server_closed"})
                self.sock.close()
                return
        while self.next_record() is not None:
            pass
        self.sock.close()


def serve(listener, script, log):
    connections = script.get("connections", [])
    index = 0
    while True:
        sock, _ = listener.accept()
        sock.settimeout(60)
        conn = Connection(sock, index, log)
        conn.record({"event": "accepted"})
        conn.run(connections[index] if index < len(connections) else [])
        index += 1


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--record-vectors":
        with open(sys.argv[2], "w", encoding="utf-8") as f:
            for v in record_vectors():
                words = " ".join("%d:%d" % (k, x) for k, x in v["info"])
                f.write("%d %d %d %d %s %s\n" % (v["id"], v["column"], v["object"], v["sent"], v["frame"], words))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "--build-frames":
        with open(sys.argv[2], "r", encoding="utf-8") as f:
            specs = json.load(f)
        with open(sys.argv[3], "w", encoding="utf-8") as f:
            for spec in specs:
                f.write(build_frame(spec).hex() + "\n")
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    with open(args.script, "r", encoding="utf-8") as f:
        script = json.load(f)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(8)
    tmp = args.port_file + ".part"
    with open(tmp, "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(tmp, args.port_file)
    with open(args.log, "a", encoding="utf-8") as log:
        try:
            serve(listener, script, log)
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
