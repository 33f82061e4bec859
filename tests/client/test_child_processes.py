#!/usr/bin/env python3
"""child_processes.py: what a test starts does not outlive it (standard library only)."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import child_processes  # noqa: E402


def gone(pid):
    """No such process, or a zombie nobody waits for."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2] == "Z"


def gone_within(pid, limit_s=10):
    deadline = time.monotonic() + limit_s
    while not gone(pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def read_pid(path, limit_s=30):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        try:
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return int(text)
        except OSError:
            pass
        time.sleep(0.01)
    raise AssertionError("no process id in " + path)


class ChildProcesses(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="children-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])

    def test_stop_ends_what_the_child_started_too(self):
        cases = [("answers SIGTERM", 'sleep 300 & echo $! > "$0"; wait'),
                 ("ignores SIGTERM", 'trap "" TERM; sleep 300 & echo $! > "$0"; wait')]
        for name, script in cases:
            with self.subTest(name):
                pid_file = os.path.join(self.folder, name.replace(" ", "-"))
                child = child_processes.start(["/bin/sh", "-c", script, pid_file])
                background = read_pid(pid_file)
                child_processes.stop(child, grace_s=0.3)
                self.assertIsNotNone(child.returncode)
                self.assertTrue(gone_within(background), "the shell's background process lives on")

    def test_a_test_killed_outright_takes_its_children_with_it(self):
        pid_file = os.path.join(self.folder, "child")
        # The middle process plays a test that a runner kills with SIGKILL on a time-out.
        test = subprocess.Popen([sys.executable, "-c", "import sys, time\n"
                                 "sys.path.insert(0, sys.argv[1])\n"
                                 "import child_processes\n"
                                 "p = child_processes.start(['sleep', '300'])\n"
                                 "open(sys.argv[2], 'w').write('%d\\n' % p.pid)\n"
                                 "time.sleep(300)\n", HERE, pid_file])
        try:
            child = read_pid(pid_file)
        finally:
            test.kill()
            test.wait()
        self.assertTrue(gone_within(child), "the child of a killed test lives on")

    def test_wait_gives_the_exit_code_and_leaves_the_rest_of_the_group(self):
        pid_file = os.path.join(self.folder, "left")
        child = child_processes.start(["/bin/sh", "-c", 'sleep 300 & echo $! > "$0"; exit 7', pid_file])
        self.assertEqual(child_processes.wait(child, 30), 7)
        background = read_pid(pid_file)
        self.assertFalse(gone(background))
        self.assertEqual(child_processes.stop(child), 7)
        self.assertTrue(gone_within(background))


if __name__ == "__main__":
    unittest.main()
