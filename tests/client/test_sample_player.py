#!/usr/bin/env python3
"""sample_player.py's hold on the client's window (standard library, Xvfb and libX11).

A second X connection plays the client: it makes top-level windows with a process id, maps,
replaces and destroys them, as the window system does when a renderer needs another kind of
window. Skipped without Xvfb or the X test extension library.
"""

import ctypes
import ctypes.util
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import child_processes  # noqa: E402
import sample_player  # noqa: E402

CLIENT_PID = 4100001
OTHER_PID = 4100002


class FakeClient:
    """Windows of a made-up process on its own connection."""

    def __init__(self, display):
        x = self.x11 = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        for name in ("XMapWindow", "XUnmapWindow", "XDestroyWindow"):
            getattr(x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        self.root = x.XDefaultRootWindow(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def window(self, left, top, pid, mapped=True, size=(sample_player.WIDTH, sample_player.HEIGHT)):
        w = self.x11.XCreateSimpleWindow(self.dpy, self.root, left, top, size[0], size[1], 0, 0, 0)
        value = ctypes.c_ulong(pid)
        self.x11.XChangeProperty(self.dpy, w, self.pid_atom, sample_player.XA_CARDINAL, 32, 0,
                                 ctypes.byref(value), 1)
        if mapped:
            self.x11.XMapWindow(self.dpy, w)
        self.x11.XSync(self.dpy, 0)
        return w

    def map(self, w):
        self.x11.XMapWindow(self.dpy, w)
        self.x11.XSync(self.dpy, 0)

    def destroy(self, w):
        self.x11.XDestroyWindow(self.dpy, w)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class WindowHold(unittest.TestCase):
    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        if not ctypes.util.find_library("Xtst"):
            self.skipTest("the X test extension library is not installed")
        folder = tempfile.mkdtemp(prefix="player-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        children = child_processes.Children()
        self.addCleanup(children.stop_all)
        number = children.start_xvfb(folder)
        if number is None:
            self.skipTest("Xvfb did not start")
        self.client = FakeClient(":" + number)
        self.addCleanup(self.client.close)
        self.player = sample_player.XInput(":" + number, CLIENT_PID)
        self.addCleanup(self.player.close)
        self.addCleanup(setattr, sample_player, "WINDOW_LIMIT_S", sample_player.WINDOW_LIMIT_S)
        sample_player.WINDOW_LIMIT_S = 5

    def test_only_the_clients_shown_window_of_the_right_size_is_played(self):
        c = self.client
        c.window(10, 10, CLIENT_PID, mapped=False)
        c.window(20, 20, OTHER_PID)
        c.window(30, 30, CLIENT_PID, size=(640, 480))
        self.assertFalse(self.player.find_window())
        hidden = c.window(40, 50, CLIENT_PID, mapped=False)
        self.assertFalse(self.player.find_window(), "a window not yet mapped takes no input")
        c.map(hidden)
        self.assertTrue(self.player.find_window())
        self.assertEqual((self.player.window, self.player.left, self.player.top), (hidden, 40, 50))

    def test_a_replaced_window_is_found_again_for_the_next_request(self):
        c = self.client
        first = c.window(0, 0, CLIENT_PID)
        self.assertTrue(self.player.find_window())
        self.assertEqual(self.player.window, first)
        # The window system replaces the window: requests on the first one now fail.
        c.destroy(first)
        second = c.window(100, 60, CLIENT_PID)
        self.player.focus()
        self.assertEqual((self.player.window, self.player.left, self.player.top), (second, 100, 60))
        self.player.click((5, 5))  # played at the new window's place, no error left behind
        self.assertEqual(self.player.errors, [])

    def test_a_window_gone_for_good_ends_the_play_with_a_failure(self):
        c = self.client
        only = c.window(0, 0, CLIENT_PID)
        self.assertTrue(self.player.find_window())
        c.destroy(only)
        with self.assertRaises(sample_player.WindowLost):
            self.player.focus()


if __name__ == "__main__":
    unittest.main()
