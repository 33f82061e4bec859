#!/usr/bin/env python3
"""The door and world servers of the sample installation, for the demo and the window test.

    sample_servers.py --ports FILE [--account NAME --password TEXT] [--map FILE] [--seed N]
                      [--control FILE] [--still]

Both listen on 127.0.0.1 at ports the system picks; once they listen, FILE holds "DOOR WORLD".
The door knows one account: its logon gets a good result and two world servers (both this world
server); any other logon gets result 2 and no servers. The world server answers the character
list request with three characters; choosing one enters the demo world of demo_world.py, whose
blocked cells come from --map (the sample's tools/vxsample/world.vxmap by default, else the
default tools/vxmap map) and whose every random choice comes from --seed. Every connection is
served on a thread of its own until the client closes it; one line is printed for each step of
the road. A message either server cannot read (a text that is no UTF-16) is refused alone, with a
line that says so, and the connection is served on; the door answers such a logon as a wrong one. Frames are made and checked by tests/servers/game_server.py (written from the wire
format).

With --control, a third listener on 127.0.0.1 takes a test harness's orders, and FILE holds its
port (written before the ports file). It is no part of the game: the client is never told of it,
and the demo starts the servers without it. One order a connection, a line, answered by a line:
"fell NAME" fells that character in the world at once, as a monster's last strike does ("ok", or
why not). With --still no monster nor other player walks: the world moves on the wall's clock, so
a test whose walks are found around the performers, with frames slowed by a loaded machine, would
otherwise meet them elsewhere each run.
"""

import argparse
import os
import socket
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
import demo_world  # noqa: E402
import game_server as wire  # noqa: E402

SAMPLE_MAP = os.path.join(HERE, "..", "..", "tools", "vxsample", "world.vxmap")
DEFAULT_MAP = os.path.join(HERE, "..", "..", "tools", "vxmap", "default.vxmap")

LOGON_REFUSED = 2
SERVERS = [{"id": 11, "name": "Vexmoor East", "address": "127.0.0.1"},
           {"id": 12, "name": "Vexmoor West", "address": "127.0.0.1"}]
CHARACTERS = [{"a": 101, "b": 12, "text": "Aldric"},
              {"a": 102, "b": 7, "text": "Brena"},
              {"a": 103, "b": 30, "text": "Corvin"}]
CHARACTER_TABLE = 1

_print_lock = threading.Lock()


def say(text):
    with _print_lock:
        print("sample servers: " + text, flush=True)


def answer_logon(sock, body, account, password):
    name, secret, _ = wire.logon_fields(body)
    if name == account and secret == password:
        say("%s logged on; two world servers sent" % name)
        sock.sendall(wire.frame(wire.MSG_SERVER_LIST, wire.server_list_body(SERVERS)))
    else:
        say("logon of %r refused" % name)
        sock.sendall(wire.frame(wire.MSG_SERVER_LIST, wire.server_list_body([], LOGON_REFUSED)))


def serve_door(sock, account, password):
    for msg_id, body in demo_world.frames_of(sock):
        if msg_id == wire.MSG_LOGON and len(body) >= 132:
            # A logon whose name or password cannot be read is refused as a wrong one is, so the
            # person is told and may try again on the same connection.
            if not demo_world.refusing_what_cannot_be_read(
                    say, "door", msg_id, lambda: answer_logon(sock, body, account, password)):
                sock.sendall(wire.frame(wire.MSG_SERVER_LIST, wire.server_list_body([], LOGON_REFUSED)))


def answer_character_list(session, msg_id, body):
    """What the world leaves: the character list of the sample installation."""
    if msg_id == wire.MSG_ASK_CHARACTERS:
        say("character list sent (%s)" % ", ".join(c["text"] for c in CHARACTERS))
        session.send(wire.frame(wire.MSG_PARAM_TABLE,
                                wire.param_table_body(CHARACTER_TABLE, CHARACTERS, len(CHARACTERS))))


def make_world(map_path, seed, still=False):
    zone = demo_world.ZoneMap.load(map_path)
    characters = [{"id": c["a"], "name": c["text"], "level": c["b"]} for c in CHARACTERS]
    return demo_world.DemoWorld(zone, characters, seed=seed, log=say, still=still)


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


def serve_control(sock, world):
    """One order of a test harness: a line in, a line out."""
    sock.settimeout(60)
    with sock.makefile("rb") as f:
        try:
            words = f.readline(1024).decode("utf-8", "replace").split(None, 1)
        except OSError:
            return
    if len(words) == 2 and words[0] == "fell":
        name = words[1].strip()
        answer = "ok" if world.fell(name) else "%s is not standing in the world" % name
    else:
        answer = "unknown order"
    say("control: %s: %s" % (" ".join(words), answer))
    try:
        sock.sendall((answer + "\n").encode("utf-8"))
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ports", required=True)
    parser.add_argument("--account", default="demo")
    parser.add_argument("--password", default="vexmoor")
    parser.add_argument("--map", help="zone description (default: the sample's world.vxmap)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--control", help="file for the port of a test harness's orders")
    parser.add_argument("--still", action="store_true",
                        help="no monster nor other player walks (for a test whose walks must meet the same world)")
    args = parser.parse_args()
    map_path = args.map
    if map_path is None:
        map_path = SAMPLE_MAP if os.path.exists(SAMPLE_MAP) else DEFAULT_MAP
    try:
        world = make_world(map_path, args.seed, args.still)
    except (OSError, ValueError) as e:
        print("sample servers: cannot read the map %s: %s" % (map_path, e), file=sys.stderr)
        return 2
    say("world on %s, seed %d" % (os.path.normpath(map_path), args.seed))
    door = listen()
    world_server = demo_world.WorldServer(world, other=answer_character_list)
    if args.control:
        control = listen()
        threading.Thread(target=accept_forever, args=(control, lambda s: serve_control(s, world)),
                         daemon=True).start()
        with open(args.control + ".part", "w") as f:
            f.write("%d\n" % control.getsockname()[1])
        os.replace(args.control + ".part", args.control)
    tmp = args.ports + ".part"
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (door.getsockname()[1], world_server.port))
    os.replace(tmp, args.ports)
    try:
        accept_forever(door, lambda s: serve_door(s, args.account, args.password))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
