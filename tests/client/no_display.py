#!/usr/bin/env python3
"""VEXClient and VEXUpdater started where no display can be opened (standard library only).

    no_display.py --client BIN --updater BIN --vxsample BIN --work DIR [unittest arguments]

Each case copies a program into a scratch installation and starts it as a person would, with
SDL_VIDEODRIVER unset: with no DISPLAY, with a DISPLAY that names an X display nobody serves, and
(where Xvfb runs) with one that names a screen the server does not have.
A window program must end by itself within seconds (it tries the display for about two), with a
failure status and a line that names the display; it must leave nothing running (the updater's
".tmp" copy above all) and its single-instance lock free, so that a second start says the same
and not that an updater is already running. The old behaviour ran on unseen for ever, so a case
gives the program a minute of real time before it counts as hanging.

With an Xvfb screen (skipped when missing) and SDL_VIDEODRIVER unset, both programs still show
their window there, in the sample installation (vxsample).
"""

import argparse
import ctypes
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import child_processes  # noqa: E402
import sample_player  # noqa: E402  (libX11 through ctypes)

ARGS = None

# A hang is a minute without an end: the programs give up on a display after about two seconds.
HANG_S = 60


def unused_display_number():
    """An X display number with no server: no socket file, no lock file, no abstract socket."""
    try:
        with open("/proc/net/unix") as f:
            sockets = f.read()
    except OSError:
        sockets = ""
    for number in range(93, 500):
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        if re.search(r"@/tmp/\.X11-unix/X%d\b" % number, sockets):
            continue
        return number
    raise AssertionError("no unused X display number")


def processes_under(folder):
    """Process ids of the programs that run from folder (their program file lies in it)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % name)
        except OSError:
            continue
        if exe.startswith(folder + os.sep):
            found.append(int(name))
    return found


def kill_all_under(folder):
    for pid in processes_under(folder):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def lock_is_free(path):
    """True when nobody holds the lock file (missing counts as free)."""
    try:
        fd = os.open(path, os.O_RDWR)
    except FileNotFoundError:
        return True
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def environment(folder, display):
    """The environment of a person's terminal with no video driver chosen; display None: unset."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VX_NO_MESSAGE_BOX")}
    if display is not None:
        env["DISPLAY"] = display
    env["SDL_AUDIODRIVER"] = "dummy"
    # SDL's desktop-bus connection outlives a video start that failed; the exit status must be the
    # program's own. Our code's leaks are checked by the in-process tests.
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    env["XDG_RUNTIME_DIR"] = folder  # the updater's own lock, and no desktop session's sockets
    return env


class ProgramsWithoutADisplay(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="installation-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.children = child_processes.Children()
        self.addCleanup(self.children.stop_all)
        self.groups = []
        self.addCleanup(self.end_groups)

    def install(self, program):
        path = os.path.join(self.folder, os.path.basename(program))
        if not os.path.exists(path):
            shutil.copy(program, path)
        return path

    def run_program(self, argv, env, name):
        """Starts the program and waits up to HANG_S for it to end: its exit code (minus the signal
        that ended it; None when it runs on) and its output."""
        output = os.path.join(self.folder, name + ".log")
        with open(output, "wb") as log:
            process = self.children.start(argv, cwd=self.folder, env=env, stdout=log, stderr=subprocess.STDOUT)
        code = child_processes.wait(process, HANG_S)
        if code is not None:
            process.wait()  # reaped, so that only what it started is looked for
            # Its group stays while anything it started runs: ended after the checks.
            self.groups.append(process.pid)
        return code, child_processes.output_of(output)

    def xvfb_screen(self, screen):
        """A DISPLAY naming the given screen of a private Xvfb; None without Xvfb."""
        if not shutil.which("Xvfb"):
            return None
        servers = child_processes.Children()  # apart from the programs, which each case stops
        self.addCleanup(servers.stop_all)
        fbdir = tempfile.mkdtemp(prefix="xvfb-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, fbdir, ignore_errors=True)
        number = servers.start_xvfb(fbdir)
        return None if number is None else ":%s.%d" % (number, screen)

    def end_groups(self):
        while self.groups:
            try:
                os.killpg(self.groups.pop(), signal.SIGKILL)
            except OSError:
                pass
        kill_all_under(self.folder)

    def test_no_usable_display_ends_with_a_line_and_a_failure_status(self):
        unused = ":%d" % unused_display_number()
        cases = [
            # program, arguments, DISPLAY, what the line must name
            ("client", [], None, "DISPLAY is not set"),
            ("client", [], unused, '"%s"' % unused),
            ("updater", [], None, "DISPLAY is not set"),
            ("updater", [], unused, '"%s"' % unused),
            # The updater's copy itself (the marker), as its first instance starts it.
            ("updater", ["*_*"], unused, '"%s"' % unused),
        ]
        # A display whose server runs but has no such screen (Xvfb has screen 0 alone).
        no_screen = self.xvfb_screen(7)
        if no_screen:
            cases += [("client", [], no_screen, '"%s"' % no_screen), ("updater", [], no_screen, '"%s"' % no_screen)]
        for kind, arguments, display, names in cases:
            with self.subTest(program=kind, arguments=arguments, display=display):
                try:
                    self.check_ends(kind, arguments, display, names)
                finally:  # a failed case leaves nothing running for the next one either
                    self.children.stop_all()
                    self.end_groups()

    def check_ends(self, kind, arguments, display, names):
        program = self.install(ARGS.client if kind == "client" else ARGS.updater)
        env = environment(self.folder, display)
        lock = os.path.join(self.folder, "Vexmoor.lock")
        for attempt in (1, 2):  # the second start must meet no lock left held
            code, output = self.run_program([program] + arguments, env, "%s-%d" % (kind, attempt))
            if code is None:
                self.fail("%s did not end within %d s: it runs on with no window; output:\n%s"
                          % (kind, HANG_S, output))
            self.assertGreater(code, 0, "a failure status is wanted; output:\n" + output)
            self.assertIn("cannot open", output)
            self.assertIn(names, output)
            self.assertNotIn("already running", output)
            self.assertEqual(processes_under(self.folder), [], "something it started runs on; output:\n" + output)
            self.assertTrue(lock_is_free(lock), "the updater's lock is still held")
            self.children.stop_all()
            self.end_groups()


class ProgramsOnXvfb(unittest.TestCase):
    """With a real screen and no video driver chosen, both programs still show their window."""

    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="installation-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.children = child_processes.Children()
        self.addCleanup(self.children.stop_all)
        self.addCleanup(kill_all_under, self.folder)
        fbdir = tempfile.mkdtemp(prefix="xvfb-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, fbdir, ignore_errors=True)
        number = self.children.start_xvfb(fbdir)
        if number is None:
            self.skipTest("Xvfb did not start")
        self.display = ":" + number
        self.x = sample_player.XInput(self.display)
        self.addCleanup(self.x.close)

    def window_sizes(self):
        """Sizes of the viewable top-level windows on the screen."""
        x = self.x
        root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        sizes = []
        if x.x11.XQueryTree(x.dpy, x.root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                            ctypes.byref(count)):
            for i in range(count.value):
                a = x._attributes(children[i])
                if a is not None and a.map_state == sample_player.IS_VIEWABLE:
                    sizes.append((a.width, a.height))
            if children:
                x.x11.XFree(children)
        x._sync_errors()  # windows that went while they were looked at
        return sizes

    def wait_for_window(self, size, output):
        deadline = time.monotonic() + HANG_S
        while time.monotonic() < deadline:
            if size in self.window_sizes():
                return
            time.sleep(0.2)
        self.fail("no %d x %d window on %s; output:\n%s" % (size + (self.display, child_processes.output_of(output))))

    def test_both_programs_show_their_window(self):
        env = dict(environment(self.folder, self.display), VX_NO_MESSAGE_BOX="1")
        # A whole installation: neither program starts without what it needs.
        child_processes.run([ARGS.vxsample, self.folder, "7000", "7001"])
        for kind, program, size in (("client", ARGS.client, (1024, 768)), ("updater", ARGS.updater, (640, 480))):
            with self.subTest(program=kind):
                path = os.path.join(self.folder, os.path.basename(program))
                shutil.copy(program, path)
                output = os.path.join(self.folder, kind + ".log")
                with open(output, "wb") as log:
                    process = self.children.start([path], cwd=self.folder, env=env, stdout=log,
                                                  stderr=subprocess.STDOUT)
                try:
                    if kind == "updater":
                        # The first instance starts its copy and ends; the copy shows the window.
                        code = child_processes.wait(process, HANG_S)
                        self.assertEqual(code, 0, child_processes.output_of(output))
                    self.wait_for_window(size, output)
                finally:
                    child_processes.stop(process)  # its group: the updater's copy too
                    self.children.processes.remove(process)
                    kill_all_under(self.folder)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--vxsample", required=True)
    parser.add_argument("--updater", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    unittest.main(argv=[sys.argv[0]] + rest)
