"""The demo's door and world servers (sample_servers.py, run as the demo runs them) against
socket clients on loopback: what a server cannot read costs the one message, never the
connection.

The clients cut and check the servers' frames with the reader of test_demo_world.py.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import child_processes  # noqa: E402
from test_demo_world import Client, chat_body, is_chat, words  # noqa: E402

LOGON, SERVER_LIST = 0x30000, 0x30001
CHOOSE_CHARACTER, ENTER = 0x41008, 0x4100C
CHAT = 0x20000
# Half a letter outside the first plane (a lone high surrogate), as a chat line or a logon box
# could hold it once Backspace had taken the other half.
HALF_LETTER = "\ud83d"


def wide(text):
    return text.encode("utf-16-le", "surrogatepass")


def logon_body(account, password):
    slot = lambda text: (wide(text) + b"\0" * 64)[:62] + b"\0\0"  # noqa: E731
    return slot(account) + slot(password) + struct.pack("<I", 0x20000)


def wait_until(condition, limit_s):
    deadline = time.monotonic() + limit_s
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class SampleServersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sample-servers-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        children = child_processes.Children()
        self.addCleanup(children.stop_all)
        self.log = os.path.join(self.folder, "servers.log")
        ports = os.path.join(self.folder, "ports")
        with open(self.log, "w") as log:
            children.start([sys.executable, os.path.join(HERE, "sample_servers.py"), "--ports", ports],
                           stdout=log, stderr=subprocess.STDOUT)
        self.assertTrue(wait_until(lambda: os.path.exists(ports), 60), "the servers did not start")
        with open(ports) as f:
            self.door, self.world = map(int, f.read().split())

    def connect(self, port):
        c = Client(port)
        self.addCleanup(c.close)
        return c

    def logged(self, text):
        return wait_until(lambda: text in child_processes.output_of(self.log), 10)

    def test_a_message_that_cannot_be_read_is_refused_and_the_connection_served_on(self):
        # (where, the unreadable message, the good one after it on the same connection, what
        # answers each: None for no answer).
        def enter():
            c = self.connect(self.world)
            c.send(CHOOSE_CHARACTER, struct.pack("<3I", 12, 102, 1))
            c.until(lambda i, b: i == ENTER)
            return c

        server_list = lambda i, b: i == SERVER_LIST  # noqa: E731
        cases = [
            ("door", lambda: self.connect(self.door),
             (LOGON, logon_body("de" + HALF_LETTER + "mo", "vexmoor"), 4, server_list, (2, 0)),
             (LOGON, logon_body("demo", "vexmoor"), 4, server_list, (1, 2))),
            ("world", enter,
             (CHAT, chat_body("bad " + HALF_LETTER), 3, None, None),
             (CHAT, chat_body("good after it"), 3, is_chat("good after it"), None)),
        ]
        for where, connect, bad, good in cases:
            with self.subTest(where):
                c = connect()
                for msg_id, body, channel, answer, result in (bad, good):
                    c.send(msg_id, body, channel)
                    if answer is not None:
                        taken = c.until(answer)
                        if result is not None:  # the logon's result and the count of servers
                            self.assertEqual(words(taken[-1][2], 0, 2), result)
                        # The unreadable chat line was not passed on.
                        self.assertEqual([b for i, _, b in taken if i == CHAT and b[76:].startswith(wide("bad "))], [])
                self.assertTrue(self.logged("message 0x%x refused, it cannot be read" % bad[0]),
                                child_processes.output_of(self.log))


if __name__ == "__main__":
    unittest.main()
