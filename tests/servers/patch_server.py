#!/usr/bin/env python3
"""A patch server for tests: serves the files of a folder over HTTP/1.1 GET, with byte ranges,
one request per connection, and injects faults on request.

    patch_server.py --root DIR --port-file FILE [--faults FILE] [--log FILE] [--port N]

The chosen port is written to --port-file once the server listens. Every request is appended
to --log as one line:  <path> <range start or -> <status> <body bytes sent>

--faults names a JSON file, read again whenever it changes, holding a list of rules:
    {"path": "/x.vxp.txt", "start": 1048576, "times": 1, "fault": "drop", ...}
"path" must equal the request path; "start" (optional) the first byte of the requested range;
"times" is how many requests the rule spoils (default 1, -1 for every one). Faults:
    status        reply with "code" (503, 404, 416, 301 ...) and a short body
    drop          send the head and "after" body bytes, then close
    stall         send the head and "after" body bytes, wait "seconds", then close
    flip          invert the byte at file offset "offset" when the body covers it
    ignore_range  answer a range request with 200 and the whole file
    long_length   announce "extra" more bytes than are sent, then close
    lower_headers write header names in lower case
    long_head     add a header line whose value is "size" bytes long
    no_length     send no Content-Length and close after the body
    bad_status    a status line that is not HTTP/1.x
"""

import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

STATUS_TEXT = {200: "OK", 206: "Partial Content", 301: "Moved Permanently", 404: "Not Found",
               416: "Range Not Satisfiable", 500: "Internal Server Error", 503: "Service Unavailable"}


class Faults:
    def __init__(self, path):
        self.path = path
        self.text = None
        self.rules = []
        self.lock = threading.Lock()

    def take(self, path, start):
        """The first rule that matches this request, with its use counted; None when none."""
        with self.lock:
            self._reload()
            for rule in self.rules:
                if rule.get("path") != path:
                    continue
                if "start" in rule and rule["start"] != start:
                    continue
                left = rule.get("times", 1)
                if left == 0:
                    continue
                if left > 0:
                    rule["times"] = left - 1
                return dict(rule)
            return None

    def _reload(self):
        if not self.path:
            return
        # A rewritten file (even with the same text) starts its rules afresh.
        try:
            st = os.stat(self.path)
            stamp = (st.st_ino, st.st_mtime_ns, st.st_size)
            with open(self.path, "r", encoding="utf-8") as f:
                text = f.read()
        except OSError:
            stamp, text = None, "[]"
        if (stamp, text) != self.text:
            self.text = (stamp, text)
            self.rules = json.loads(text) if text.strip() else []


def parse_range(value):
    """(first, last or None) of a "bytes=a-b" or "bytes=a-" header; None when absent or unusable."""
    if not value:
        return None
    value = value.strip()
    if not value.lower().startswith("bytes="):
        return None
    spec = value[6:].split(",")[0].strip()
    first, _, last = spec.partition("-")
    if not first.isdigit() or (last and not last.isdigit()):
        return None
    return int(first), (int(last) if last else None)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(10)
        data = b""
        while b"\r\n\r\n" not in data:
            try:
                chunk = conn.recv(4096)
            except OSError:
                return
            if not chunk or len(data) > 65536:
                return
            data += chunk
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
        lines = head.split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3 or parts[0] != "GET" or not parts[2].startswith("HTTP/1."):
            self.reply(conn, "-", "-", 400, {}, b"bad request\n", None)
            return
        headers = {}
        for line in lines[1:]:
            name, sep, value = line.partition(":")
            if sep:
                headers[name.strip().lower()] = value.strip()
        path = urllib.parse.unquote(parts[1].split("?", 1)[0])
        wanted = parse_range(headers.get("range"))
        start = wanted[0] if wanted else None
        rule = self.server.faults.take(path, start)
        fault = rule.get("fault") if rule else None

        if fault == "status":
            code = int(rule.get("code", 503))
            self.reply(conn, path, start, code, {}, ("status %d\n" % code).encode(), rule)
            return
        local = os.path.normpath(os.path.join(self.server.root, path.lstrip("/")))
        if not local.startswith(self.server.root) or not os.path.isfile(local):
            self.reply(conn, path, start, 404, {}, b"not found\n", rule)
            return
        with open(local, "rb") as f:
            content = f.read()
        size = len(content)
        extra = {}
        if wanted and fault != "ignore_range":
            first, last = wanted
            if first >= size:
                extra["Content-Range"] = "bytes */%d" % size
                self.reply(conn, path, start, 416, extra, b"", rule)
                return
            last = size - 1 if last is None or last >= size else last
            body = content[first:last + 1]
            extra["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
            code = 206
            offset = first
        else:
            body, code, offset = content, 200, 0
        if fault == "flip":
            at = int(rule["offset"]) - offset
            if 0 <= at < len(body):
                body = body[:at] + bytes([body[at] ^ 0xFF]) + body[at + 1:]
        self.reply(conn, path, start, code, extra, body, rule)

    def reply(self, conn, path, start, code, extra, body, rule):
        fault = rule.get("fault") if rule else None
        status = "HTTP/1.1 %d %s" % (code, STATUS_TEXT.get(code, "Status"))
        if fault == "bad_status":
            status = "ICY %d %s" % (code, STATUS_TEXT.get(code, "Status"))
        fields = [("Server", "test-patch-server"), ("Content-Type", "application/octet-stream")]
        announced = len(body) + (int(rule.get("extra", 1)) if fault == "long_length" else 0)
        if fault != "no_length":
            fields.append(("Content-Length", str(announced)))
        fields += list(extra.items())
        fields.append(("Connection", "close"))
        if fault == "long_head":
            fields.append(("X-Padding", "p" * int(rule.get("size", 9000))))
        if fault == "lower_headers":
            fields = [(n.lower(), v) for n, v in fields]
        head = status + "\r\n" + "".join("%s: %s\r\n" % f for f in fields) + "\r\n"
        sent = body
        if fault in ("drop", "stall"):
            sent = body[:int(rule.get("after", 0))]
        # Logged before sending, so a client that has its reply also finds the line.
        self.server.log_line("%s %s %d %d" % (path, "-" if start is None else start, code, len(sent)))
        try:
            conn.sendall(head.encode("latin-1") + sent)
            if fault == "stall":
                time.sleep(float(rule.get("seconds", 5)))
        except OSError:
            pass
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, root, faults, log):
        super().__init__(address, Handler)
        self.root = os.path.abspath(root)
        self.faults = Faults(faults)
        self.log = log
        self.log_lock = threading.Lock()

    def log_line(self, line):
        if not self.log:
            return
        with self.log_lock, open(self.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--faults")
    p.add_argument("--log")
    p.add_argument("--port", type=int, default=0)
    a = p.parse_args()
    server = Server(("127.0.0.1", a.port), a.root, a.faults, a.log)
    tmp = a.port_file + ".part"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, a.port_file)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
