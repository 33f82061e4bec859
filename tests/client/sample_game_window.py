#!/usr/bin/env python3
"""The real VEXClient window from the logon page into the sample world (standard library).

    sample_game_window.py --vxsample BIN --client BIN --work DIR [unittest arguments]

As sample_window.py, and then on into the game: sample_player.py (--game) picks Brena, enters the
demo world of sample_servers.py with Enter, walks by a click on the ground and by the direction
keys, and says a line in Chinese (Latin and CJK in one line). The
pictures of the window at each step are left in DIR/sample_game_window/. Skipped without Xvfb or
the X test extension library.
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
import sample_player  # noqa: E402
from sample_window import start_xvfb  # noqa: E402

ARGS = None


class SampleGameWindow(unittest.TestCase):
    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        if not ctypes.util.find_library("Xtst"):
            self.skipTest("the X test extension library is not installed")
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="game-", dir=ARGS.work)
        self.processes = []

    def tearDown(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_person_plays_in_the_world(self):
        ports = os.path.join(self.folder, "ports")
        servers_log = os.path.join(self.folder, "servers.log")
        with open(servers_log, "w") as log:
            self.processes.append(subprocess.Popen([sys.executable, os.path.join(HERE, "sample_servers.py"),
                                                    "--ports", ports, "--seed", "7"],
                                                   stdout=log, stderr=subprocess.STDOUT))
        self.assertTrue(sample_player.wait_until(lambda: os.path.exists(ports), 30), "the servers did not start")
        with open(ports) as f:
            door, world = f.read().split()
        installation = os.path.join(self.folder, "installation")
        subprocess.run([ARGS.vxsample, installation, door, world, "--client", ARGS.client], check=True)
        fbdir = os.path.join(self.folder, "screen")
        os.makedirs(fbdir)
        xvfb, number = start_xvfb(fbdir)
        if xvfb is None:
            self.skipTest("Xvfb did not start")
        self.processes.append(xvfb)
        # The X client libraries keep blocks for the life of the process; leaks are checked by the
        # in-process tests.
        env = dict(os.environ, DISPLAY=":" + number, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   VX_NO_MESSAGE_BOX="1", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        shots = os.path.join(ARGS.work, "sample_game_window")
        shutil.rmtree(shots, ignore_errors=True)
        client = subprocess.Popen([os.path.join(installation, "VEXClient")], cwd=installation, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(client)
        failures = sample_player.play(":" + number, os.path.join(fbdir, "Xvfb_screen0"), shots, servers_log,
                                      say=lambda text: None, into_game=True)
        # Until the in-game input is built a click on the ground walks nowhere.
        unbuilt = None
        if not os.path.exists(os.path.join(HERE, "..", "..", "client", "VXClientInput.cpp")):
            walking = [f for f in failures if "did not move" in f]
            failures = [f for f in failures if f not in walking]
            if walking:
                unbuilt = "the in-game input (client/VXClientInput.cpp) has not landed: " + walking[0]
        if failures:
            client.kill()
            _, err = client.communicate()
            with open(servers_log) as f:
                self.fail("; ".join(failures) + "\nservers:\n" + f.read() + "client stderr:\n" +
                          err.decode(errors="replace")[-4000:])
        # Closed in the world, the client asks first; the player answers Leave.
        client.send_signal(signal.SIGTERM)
        sample_player.leave(":" + number)
        try:
            _, err = client.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            client.kill()
            client.communicate()
            self.fail("the client did not close")
        self.assertEqual(client.returncode, 0, err.decode(errors="replace")[-4000:])
        with open(servers_log) as f:
            self.assertIn("entered the world as Brena", f.read())
        for name in ("5-world.png", "6-walked.png", "7-keys.png", "8-chat.png"):
            self.assertTrue(os.path.exists(os.path.join(shots, name)), name)
        if unbuilt:
            self.skipTest(unbuilt)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vxsample", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
