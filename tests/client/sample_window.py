#!/usr/bin/env python3
"""The real VEXClient window on the sample installation, typed into and clicked (standard library).

    sample_window.py --vxsample BIN --client BIN --work DIR [unittest arguments]

The door and world servers of tests/client/sample_servers.py run on loopback; vxsample builds the
installation for their ports with the client program in it; the client runs on a private Xvfb
screen and sample_player.py plays a person through the X test extension: a wrong password (the
message box), the right one, the second server, the character list. The pictures of the window at
each step are left in DIR/sample_window/. Then the client is asked to close and must end with 0.
Skipped without Xvfb or the X test extension library.
"""

import argparse
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sample_player  # noqa: E402

ARGS = None


def start_xvfb(fbdir):
    """(process, display number) of a fresh Xvfb, or (None, None)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-fbdir", fbdir, "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.time() + 20
    while time.time() < deadline and not number.endswith(b"\n"):
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip():
        server.terminate()
        server.wait()
        return None, None
    return server, number.decode().strip()


class SampleWindow(unittest.TestCase):
    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        if not ctypes.util.find_library("Xtst"):
            self.skipTest("the X test extension library is not installed")
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="sample-", dir=ARGS.work)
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

    def test_a_person_reaches_the_character_list(self):
        ports = os.path.join(self.folder, "ports")
        servers_log = os.path.join(self.folder, "servers.log")
        with open(servers_log, "w") as log:
            self.processes.append(subprocess.Popen([sys.executable, os.path.join(HERE, "sample_servers.py"),
                                                    "--ports", ports], stdout=log, stderr=subprocess.STDOUT))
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
        shots = os.path.join(ARGS.work, "sample_window")
        shutil.rmtree(shots, ignore_errors=True)
        failures = ["not played"]
        # On a heavily loaded machine the first connection to a fresh server can be refused; the
        # program is started again before the run counts as failed.
        for attempt in range(2):
            client = subprocess.Popen([os.path.join(installation, "VEXClient")], cwd=installation, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.processes.append(client)
            failures = sample_player.play(":" + number, os.path.join(fbdir, "Xvfb_screen0"), shots, servers_log,
                                          say=lambda text: None)
            if not failures or client.poll() is None:
                break
        if failures:
            client.kill()
            _, err = client.communicate()
            with open(servers_log) as f:
                self.fail("; ".join(failures) + "\nservers:\n" + f.read() + "client stderr:\n" +
                          err.decode(errors="replace"))
        client.send_signal(signal.SIGTERM)
        try:
            _, err = client.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            client.kill()
            _, err = client.communicate()
            self.fail("the client did not close")
        self.assertEqual(client.returncode, 0, err.decode(errors="replace"))
        with open(servers_log) as f:
            log = f.read()
        self.assertIn("logon of 'demo' refused", log)
        self.assertIn("demo logged on", log)
        self.assertIn("character list sent", log)
        for name in ("1-logon.png", "2-wrong-password.png", "3-servers.png", "4-characters.png"):
            self.assertTrue(os.path.exists(os.path.join(shots, name)), name)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vxsample", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
