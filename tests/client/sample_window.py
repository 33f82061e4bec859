#!/usr/bin/env python3
"""The real VEXClient window on the sample installation, typed into and clicked (standard library).

    sample_window.py --vxsample BIN --client BIN --work DIR [unittest arguments]

The door and world servers of tests/client/sample_servers.py run on loopback; vxsample builds the
installation for their ports with the client program in it; the client runs on a private Xvfb
screen and sample_player.py plays a person through the X test extension: a wrong password (the
message box), the right one, the second server, the character list. The pictures of the window at
each step are left in DIR/sample_window/. Then the client is asked to close and must end with 0.
Every process started ends with the test, however it ends (child_processes.py). Skipped without
Xvfb or the X test extension library.
"""

import argparse
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import child_processes  # noqa: E402
import sample_player  # noqa: E402

ARGS = None


class SampleClientCase(unittest.TestCase):
    """The sample's servers, its installation and the client on a private Xvfb, for a test that
    plays at the client's window."""

    prefix = "sample-"

    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        if not ctypes.util.find_library("Xtst"):
            self.skipTest("the X test extension library is not installed")
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix=self.prefix, dir=ARGS.work)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.children = child_processes.Children()
        self.addCleanup(self.children.stop_all)  # runs before the folder goes
        self.servers_log = os.path.join(self.folder, "servers.log")
        self.client_log = os.path.join(self.folder, "client.log")

    def start_servers(self, *extra):
        """Starts sample_servers.py; its (door, world) ports."""
        ports = os.path.join(self.folder, "ports")
        with open(self.servers_log, "w") as log:
            self.children.start([sys.executable, os.path.join(HERE, "sample_servers.py"), "--ports", ports, *extra],
                                stdout=log, stderr=subprocess.STDOUT)
        self.assertTrue(sample_player.wait_until(lambda: os.path.exists(ports), 60), "the servers did not start")
        with open(ports) as f:
            return f.read().split()

    def start_display(self, door, world):
        """Builds the installation and starts Xvfb; the client's environment."""
        self.installation = os.path.join(self.folder, "installation")
        child_processes.run([ARGS.vxsample, self.installation, door, world, "--client", ARGS.client], 120)
        fbdir = os.path.join(self.folder, "screen")
        os.makedirs(fbdir)
        self.display = self.children.start_xvfb(fbdir)
        if self.display is None:
            self.skipTest("Xvfb did not start")
        self.display = ":" + self.display
        self.screen_file = os.path.join(fbdir, "Xvfb_screen0")
        # The X client libraries keep blocks for the life of the process; leaks are checked by the
        # in-process tests.
        return dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                    VX_NO_MESSAGE_BOX="1", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")

    def start_client(self, env):
        # Its output goes to a file: a pipe nobody reads while the person plays could fill and
        # stop the client.
        with open(self.client_log, "ab") as log:
            return self.children.start([os.path.join(self.installation, "VEXClient")], cwd=self.installation,
                                       env=env, stdout=log, stderr=subprocess.STDOUT)

    def report(self, failures):
        """The failures with the servers' log and the end of the client's output."""
        return ("; ".join(failures) + "\nservers:\n" + child_processes.output_of(self.servers_log) +
                "client output:\n" + child_processes.output_of(self.client_log)[-4000:])

    def close_client(self, client, answer_leave=False):
        """Asks the client to close (answering its quit window with Leave in the world); it must
        end by itself with 0."""
        client.send_signal(signal.SIGTERM)
        if answer_leave:
            sample_player.leave(self.display, client.pid)
        code = child_processes.wait(client, 60)
        if code is None:
            self.fail("the client did not close\n" + self.report([]))
        self.assertEqual(code, 0, self.report([]))


class SampleWindow(SampleClientCase):
    def test_a_person_reaches_the_character_list(self):
        door, world = self.start_servers()
        env = self.start_display(door, world)
        shots = os.path.join(ARGS.work, "sample_window")
        shutil.rmtree(shots, ignore_errors=True)
        client = self.start_client(env)
        failures = sample_player.play(self.display, self.screen_file, shots, self.servers_log,
                                      say=lambda text: None, pid=client.pid)
        if failures:
            self.fail(self.report(failures))
        self.close_client(client)
        with open(self.servers_log) as f:
            log = f.read()
        self.assertIn("logon of 'demo' refused", log)
        self.assertIn("demo logged on", log)
        self.assertIn("character list sent", log)
        for name in ("1-logon.png", "2-wrong-password.png", "3-servers.png", "4-characters.png"):
            self.assertTrue(os.path.exists(os.path.join(shots, name)), name)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vxsample", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
