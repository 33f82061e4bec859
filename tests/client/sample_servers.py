#!/usr/bin/env python3
"""The door and world servers of the sample installation, for the demo and the window test.

    sample_servers.py --ports FILE [--account NAME --password TEXT]

Both listen on 127.0.0.1 at ports the system picks; once they listen, FILE holds "DOOR WORLD".
The door knows one account: its logon gets a good result and two world servers (both this world
server); any other logon gets result 2 and no servers. The world server answers the character
list request with three characters and records the choice of one. Every connection is served on
a thread of its own until the client closes it; one line is printed for each step of the road.
Frames are made and checked by tests/servers/game_server.py (written from the wire format).
"""

import argparse
import os
import socket
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
import game_server as wire  # noqa: E402

LOGON_REFUSED = 2
SERVERS = [{"id": 11, "name": "Vexmoor East", "address": "127.0.0.1"},
           {"id": 12, "name": "Vexmoor West", "address": "127.0.0.1"}]
CHARACTERS = [{"a": 101, "b": 12, "text": "Aldric"},
              {"a": 102, "b": 7, "text": "Brena"},
              {"a": 103, "b": 30, "text": "Corvin"}]
MSG_CHOOSE_CHARACTER = 0x41008
CHARACTER_TABLE = 1

_print_lock = threading.Lock()


def say(text):
    with _print_lock:
        print("sample servers: " + text, flush=True)


def frames_of(sock):
    """Yields each checked frame the client sends until it closes the connection."""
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


def serve_door(sock, account, password):
    for msg_id, body in frames_of(sock):
        if msg_id == wire.MSG_LOGON and len(body) >= 132:
            name, secret, _ = wire.logon_fields(body)
            if name == account and secret == password:
                say("%s logged on; two world servers sent" % name)
                sock.sendall(wire.frame(wire.MSG_SERVER_LIST, wire.server_list_body(SERVERS)))
            else:
                say("logon of %r refused" % name)
                sock.sendall(wire.frame(wire.MSG_SERVER_LIST, wire.server_list_body([], LOGON_REFUSED)))


def serve_world(sock):
    for msg_id, body in frames_of(sock):
        if msg_id == wire.MSG_ASK_CHARACTERS:
            say("character list sent (%s)" % ", ".join(c["text"] for c in CHARACTERS))
            sock.sendall(wire.frame(wire.MSG_PARAM_TABLE,
                                    wire.param_table_body(CHARACTER_TABLE, CHARACTERS, len(CHARACTERS))))
        elif msg_id == MSG_CHOOSE_CHARACTER and len(body) >= 8:
            server, player = wire.words_of(body[:8])
            names = {c["a"]: c["text"] for c in CHARACTERS}
            say("character %s chosen on server %d (the world itself is not served here)"
                % (names.get(player, player), server))


def listen():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    return listener


def accept_forever(listener, handler):
    while True:
        sock, _ = listener.accept()

        def run(s=sock):
            try:
                handler(s)
            finally:
                s.close()

        threading.Thread(target=run, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ports", required=True)
    parser.add_argument("--account", default="demo")
    parser.add_argument("--password", default="vexmoor")
    args = parser.parse_args()
    door, world = listen(), listen()
    threading.Thread(target=accept_forever, args=(world, serve_world), daemon=True).start()
    tmp = args.ports + ".part"
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (door.getsockname()[1], world.getsockname()[1]))
    os.replace(tmp, args.ports)
    try:
        accept_forever(door, lambda s: serve_door(s, args.account, args.password))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
