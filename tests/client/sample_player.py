#!/usr/bin/env python3
"""Plays a person at the real VEXClient window on an X screen (standard library only).

    sample_player.py --display :N --screen FILE --shots DIR [--servers-log FILE] [--game] [--pid PID]
    sample_player.py --display :N --leave [--pid PID]

The client runs on the sample installation (tools/vxsample) on X display :N, an Xvfb screen whose
framebuffer is FILE (Xvfb -fbdir). Through the X test extension the player types the demo account
with a wrong password first (the message box is answered), then the right one, picks the second
world server and waits for the character list, keeping a PNG of the window at each step in DIR.
The controls' rectangles are those of the sample pages (tools/vxsample/VXSampleBuilder.cpp).
The account name is typed without a click (it has the focus), Tab goes on to the password and Enter
logs on. With --game the player goes on into the world: picks the second character (Brena), enters
with Enter, walks by a click on the ground and by the direction keys (F11 turns key walking on),
says a line in Chinese, targets the nearest monster by a click on the middle of its picture (found
on the screen by its colour; it walks up beside one first when none is within reach, and clicks a
part the player's picture leaves clear when the two overlap), uses Firebolt from the quick bar on
it and keeps a picture of the world at each step, the last one showing the target box, the hit's
number over the monster's head and the slot cooling down. Exit code 0 when the character list
(with --game: the world) was reached; a fight picture not caught is said, not counted.
With --leave the player answers the window the client shows when it is closed in the world: Leave.
With --pid the window played is that of the client's process (else any 1024 x 768 window shown).
"""

import argparse
import ctypes
import os
import re
import struct
import sys
import time
import zlib

WIDTH, HEIGHT = 1024, 768

# Centres of the sample pages' controls, in window coordinates.
ACCOUNT = (512, 292)       # editor 101: 352,278 320x28
PASSWORD = (512, 352)      # editor 102: 352,338 320x28
LOGON = (512, 436)         # button 103: 452,420 120x32
MESSAGE_OK = (511, 443)    # the message box's OK button, centred under its text
LIST_ROW = (352, 210 + 14)  # list 201/701: 312,210 400x300, rows 28 high
ROW_HEIGHT = 28
LIST_BUTTON = (512, 556)   # buttons 202/702: 452,540 120x32
LEAVE = (432, 388)         # the game page's quit window, button 50051: 372,372 120x32
CHAT_LINE = (156, 716)     # the game page's chat editor 1050: 8,704 296x24
CHAT_VIEW = (8, 556, 400, 140)  # the chat view 30040
# What the player says in the world: Latin and Chinese in one line.
CHAT_TEXT = "Gr\u00fc\u00dfe \u4f60\u597d\u4e16\u754c"

# The fight: the quick bar's Firebolt slot (grid item 30032: 362,718 36x36) and the target box
# (384,8 256x56, hidden until something is locked).
FIREBOLT_SLOT = (380, 736)
FIREBOLT_ICON = (364, 720, 32, 32)
TARGET_BOX = (384, 8, 256, 56)
TARGET_BOX_EDGE = (210, 150, 160)
# Where the world shows through: the page's panels and buttons are left out of the search.
PANELS = [(8, 8, 264, 70), TARGET_BOX, (824, 8, 192, 128), (212, 90, 600, 60), (8, 556, 424, 172),
          (312, 712, 404, 48), (896, 632, 120, 32), (896, 708, 120, 32)]
# Firebolt reaches 8 cells (16 x 8 pixels) from the caster's feet to the target's; well inside it,
# as the monster walks on.
REACH = (96, 44)

# Colours of the sample pictures (the screen keeps 5-6-5 pixels, hence the slack).
LOGON_PANEL_EDGE = (150, 170, 225)   # panel border of page 1 at x 312
MESSAGE_BOX_EDGE = (230, 170, 180)   # the message box's border


class Screen:
    """The Xvfb framebuffer dump (XWD, 32 bits a pixel), read a pixel or the window at a time."""

    def __init__(self, path):
        self.path = path

    def _load(self):
        with open(self.path, "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        order = ">"
        if fields[1] != 7:
            fields = struct.unpack("<25I", data[:100])
            order = "<"
        self.width, self.height, self.stride = fields[4], fields[5], fields[12]
        byte_order = fields[7]
        self.at = fields[0] + fields[19] * 12
        self.masks = fields[14:17]
        self.pixel_order = "<" if byte_order == 0 else ">"
        self.shifts = [(m & -m).bit_length() - 1 for m in self.masks]
        return data

    def snapshot(self):
        """The whole screen once, for reading many pixels of one moment."""
        return self._load()

    def pixel(self, x, y, data=None):
        data = data or self._load()
        v = struct.unpack_from(self.pixel_order + "I", data, self.at + y * self.stride + x * 4)[0]
        return tuple((v >> s) & 255 for s in self.shifts)

    def find(self, left, top, ranges, data):
        """The window's pixels (window coordinates) whose channels all lie in ranges ((low, high)
        for red, green and blue), found by a byte pattern rather than pixel by pixel so that a
        whole window is searched many times a second."""
        classes = [b"."] * 4
        for (low, high), shift in zip(ranges, self.shifts):
            at = shift // 8 if self.pixel_order == "<" else 3 - shift // 8
            classes[at] = b"[" + re.escape(bytes([low])) + b"-" + re.escape(bytes([high])) + b"]"
        pattern = re.compile(b"(?=" + b"".join(classes) + b")", re.DOTALL)
        found = []
        for y in range(HEIGHT):
            start = self.at + (top + y) * self.stride + left * 4
            row = data[start:start + WIDTH * 4]
            found += [(m.start() // 4, y) for m in pattern.finditer(row) if m.start() % 4 == 0]
        return found

    def save_png(self, left, top, path, data=None):
        """The window's picture as a PNG: of the screen now, or of a snapshot taken before."""
        data = data or self._load()
        rows = bytearray()
        for y in range(top, top + HEIGHT):
            rows.append(0)
            line = struct.unpack_from(self.pixel_order + "%dI" % WIDTH, data, self.at + y * self.stride + left * 4)
            for v in line:
                rows.extend((v >> s) & 255 for s in self.shifts)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def near(a, b, slack=14):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("window_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
# Errors of a request on a window that has gone or is not shown (yet).
BAD_WINDOW, BAD_MATCH, BAD_DRAWABLE = 3, 8, 9
IS_VIEWABLE = 2
XA_CARDINAL = 6
# How long a window that went is looked for again before the run counts as failed.
WINDOW_LIMIT_S = 60


class WindowLost(Exception):
    pass


_KEPT_HANDLERS = []


class XInput:
    """Pointer and keys through the X test extension (libX11 and libXtst by ctypes).

    The client's window is the viewable 1024 x 768 top-level window of its process (_NET_WM_PID),
    when its process id is known. The window system may replace a window (a renderer that needs
    another kind of window makes a new one), so errors on a window are kept by an error handler
    of our own instead of ending this process, and the window is looked for again."""

    def __init__(self, display, pid=None):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [X_ERROR_HANDLER]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.errors = []
        # Xlib's own handler ends the process on any error; ours keeps the error for the caller.
        # The handler object lives as long as this one (Xlib holds only its address).
        self._handler = X_ERROR_HANDLER(self._on_error)
        x.XSetErrorHandler(self._handler)
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise OSError("cannot open display " + display)
        self.root = x.XDefaultRootWindow(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.pid = pid
        self.window = None
        self.left = self.top = 0

    def _on_error(self, _display, event):
        e = event.contents
        self.errors.append((e.error_code, e.request_code, e.resourceid))
        return 0

    def _sync_errors(self):
        """Waits for the server to answer every request sent; the errors they raised."""
        self.x11.XSync(self.dpy, 0)
        errors, self.errors = self.errors, []
        return errors

    def close(self):
        self.x11.XCloseDisplay(self.dpy)
        _KEPT_HANDLERS.append(self._handler)  # Xlib keeps its address after the display closes

    def _attributes(self, w):
        a = XWindowAttributes()
        return a if self.x11.XGetWindowAttributes(self.dpy, w, ctypes.byref(a)) else None

    def _window_pid(self, w):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x11.XGetWindowProperty(self.dpy, w, self.pid_atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(kind),
                                       ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(rest),
                                       ctypes.byref(data)) != 0:
            return None
        pid = None
        if data.value:
            if fmt.value == 32 and count.value == 1:
                pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]  # 32-bit items come as longs
            self.x11.XFree(data)
        return pid

    def _is_client_window(self, w):
        a = self._attributes(w)
        if a is None or a.map_state != IS_VIEWABLE or (a.width, a.height) != (WIDTH, HEIGHT):
            return False
        return self.pid is None or self._window_pid(w) == self.pid

    def find_window(self):
        """The client's viewable top-level window and its place on the screen; False when none."""
        root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        found = None
        if self.x11.XQueryTree(self.dpy, self.root, ctypes.byref(root_ret), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            # Bottom to top: the last one found is the one on top.
            for i in range(count.value):
                if self._is_client_window(children[i]):
                    found = children[i]
            if children:
                self.x11.XFree(children)
        if found is None:
            self._sync_errors()  # windows that went while they were looked at
            return False
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        ok = self.x11.XTranslateCoordinates(self.dpy, found, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                            ctypes.byref(child))
        if self._sync_errors() or not ok:
            return False
        self.window, self.left, self.top = found, x.value, y.value
        return True

    def ensure_window(self):
        """Finds the window again when it went or was hidden; WindowLost after WINDOW_LIMIT_S."""
        if self.window is not None and self._is_client_window(self.window) and not self._sync_errors():
            return
        self.window = None
        if not wait_until(self.find_window, WINDOW_LIMIT_S):
            raise WindowLost("the client's window went and did not come back")

    def _on_window(self, request):
        """Sends request(window) and retries it on a window found again while the window it was
        sent to is gone or not viewable."""
        deadline = time.monotonic() + WINDOW_LIMIT_S
        while True:
            self.ensure_window()
            request(self.window)
            lost = [e for e in self._sync_errors() if e[0] in (BAD_WINDOW, BAD_MATCH, BAD_DRAWABLE)]
            if not lost:
                return
            if time.monotonic() > deadline:
                raise WindowLost("requests on the client's window kept failing: %s" % lost)
            self.window = None

    def click(self, point):
        self.ensure_window()
        x, y = point
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, self.left + x, self.top + y, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.15)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.1)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.3)

    def key(self, keysym_name, hold_s=0.0):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(keysym_name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        if hold_s:
            self.x11.XFlush(self.dpy)
            time.sleep(hold_s)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.06)

    def focus(self):
        # Without a window manager the keyboard goes where the focus is set (revert to parent).
        self._on_window(lambda w: self.x11.XSetInputFocus(self.dpy, w, 2, 0))

    def type(self, text):
        self.focus()
        for ch in text:
            self.key(ch)
        time.sleep(0.3)


def wait_until(condition, limit_s, step_s=0.1):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step_s)
    return False


def play(display, screen_file, shots, servers_log=None, say=print, into_game=False, pid=None):
    """Plays the road at the window of process pid (any client window when None); returns a
    list of failures (empty on success)."""
    os.makedirs(shots, exist_ok=True)
    screen = Screen(screen_file)
    x = XInput(display, pid)
    try:
        return play_road(x, screen, shots, servers_log, say, into_game)
    except WindowLost as e:
        return [str(e)]
    finally:
        x.close()


def play_road(x, screen, shots, servers_log, say, into_game):
    failures = []
    # The first input waits for the window to be shown (mapped and viewable).
    if not wait_until(x.find_window, 60):
        return ["the client's window did not appear"]
    at = lambda p, data=None: screen.pixel(x.left + p[0], x.top + p[1], data)
    if not wait_until(lambda: near(at((312, 300)), LOGON_PANEL_EDGE), 60):
        return ["page 1 was not drawn (pixel %s)" % (at((312, 300)),)]
    time.sleep(0.5)
    keep = lambda name, data=None: screen.save_png(x.left, x.top, os.path.join(shots, name), data)

    # The account name has the focus: no click before typing; Tab goes on to the password and
    # Enter logs on.
    x.type("demo")
    x.key("Tab")
    x.type("wrong")
    keep("1-logon.png")
    x.key("Return")
    say("sample player: logged on with a wrong password")
    if not wait_until(lambda: near(at((302, 380)), MESSAGE_BOX_EDGE), 60):
        failures.append("no message box after the wrong password (pixel %s)" % (at((302, 380)),))
    time.sleep(0.3)
    keep("2-wrong-password.png")
    x.click(MESSAGE_OK)
    if not wait_until(lambda: not near(at((302, 380)), MESSAGE_BOX_EDGE), 60):
        failures.append("the message box did not close")

    x.click(PASSWORD)
    x.focus()
    for _ in range(len("wrong")):
        x.key("BackSpace")
    x.type("vexmoor")
    x.key("Return")
    say("sample player: logged on as demo")
    # Page 2's panel starts at x 272, where page 1 shows the background.
    page2 = lambda: near(at((272, 300)), LOGON_PANEL_EDGE)
    if not wait_until(page2, 60):
        return failures + ["the server page did not open"]
    time.sleep(0.8)
    keep("3-servers.png")
    x.click((LIST_ROW[0], LIST_ROW[1] + ROW_HEIGHT))
    x.click(LIST_BUTTON)
    say("sample player: chose the second server")

    def characters_sent():
        if not servers_log:
            return True
        try:
            with open(servers_log) as f:
                return "character list sent" in f.read()
        except OSError:
            return False

    if not wait_until(characters_sent, 60):
        return failures + ["the world server never sent the character list"]
    time.sleep(1.0)
    keep("4-characters.png")
    # The names are drawn in the first three rows: some bright text pixels in each.
    shown = screen.snapshot()
    for row in range(3):
        y0 = 210 + row * ROW_HEIGHT
        bright = sum(1 for yy in range(y0 + 4, y0 + 20) for xx in range(314, 400, 2)
                     if sum(at((xx, yy), shown)) > 360)
        if bright < 5:
            failures.append("row %d of the character list shows no name" % row)
    say("sample player: the character list is shown")
    if into_game and not failures:
        failures += play_in_world(x, at, keep, say)
        if not failures:
            # The fight's picture depends on catching a number shown for under a second and on
            # where the monsters wander: a miss is tried once more, then said, not counted as the
            # road failing (ctest's sample_game_window asks for the picture).
            missed = play_fight(x, screen, at, keep, say, servers_log)
            if missed:
                say("sample player: fight picture not caught (%s); fights once more" % "; ".join(missed))
                missed = play_fight(x, screen, at, keep, say, servers_log)
            for m in missed:
                say("sample player: fight picture not caught: " + m)
    return failures


def type_unicode(x, text):
    """Types any text: each character goes on a spare key code of its own first. Returns the codes
    used, to be given back with free_key_codes once the client has taken the keys (it reads the
    mapping when it takes the change, which may be after the next change on a busy machine)."""
    x11 = x.x11
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(x.dpy, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    table = x11.XGetKeyboardMapping(x.dpy, low.value, count, ctypes.byref(per))
    spare = [low.value + i for i in range(count - 1, -1, -1)
             if all(table[i * per.value + k] == 0 for k in range(per.value))]
    x11.XFree(table)
    characters = sorted(set(text))
    if len(spare) < len(characters):
        raise OSError("not enough spare key codes to type %r" % text)
    codes = dict(zip(characters, spare))
    for ch, code in codes.items():
        sym = ord(ch) if 0x20 <= ord(ch) <= 0xFF else 0x01000000 | ord(ch)
        # The same symbol with and without Shift, or a lone capital would be typed in lower case.
        x11.XChangeKeyboardMapping(x.dpy, code, 2, (ctypes.c_ulong * 2)(sym, sym), 1)
    x11.XSync(x.dpy, 0)
    time.sleep(0.5)
    x.focus()
    for ch in text:
        x.xtst.XTestFakeKeyEvent(x.dpy, codes[ch], 1, 0)
        x.xtst.XTestFakeKeyEvent(x.dpy, codes[ch], 0, 0)
        x11.XSync(x.dpy, 0)
        time.sleep(0.06)
    time.sleep(0.3)
    return list(codes.values())


def free_key_codes(x, codes):
    for code in codes:
        x.x11.XChangeKeyboardMapping(x.dpy, code, 2, (ctypes.c_ulong * 2)(0, 0), 1)
    x.x11.XSync(x.dpy, 0)


def play_in_world(x, at, keep, say):
    """Enters the world with the second character and walks; failures (empty on success)."""
    x.click((LIST_ROW[0], LIST_ROW[1] + ROW_HEIGHT))
    x.focus()
    x.key("Return")
    say("sample player: entered the world as Brena with Enter")
    # The character page's panel edge goes when the game page and the zone replace it.
    if not wait_until(lambda: not near(at((272, 300)), LOGON_PANEL_EDGE), 60):
        return ["the world did not open after Enter"]
    time.sleep(3.0)  # the performers arrive and the pieces around the view stream in
    keep("5-world.png")
    before = [at((px, py)) for px, py in ((400, 300), (620, 300), (400, 460), (620, 460))]
    # A click on open ground east of the start: the view follows the walk, so the ground moves.
    # A monster that wandered under the pointer is selected instead; then the next point is tried.
    moved = False
    for point in ((512 + 240, 384), (512 + 240, 384 + 150), (512 + 120, 384 + 250)):
        x.click(point)
        say("sample player: walks east by a click on the ground")
        moved = wait_until(lambda: [at((px, py)) for px, py in ((400, 300), (620, 300), (400, 460), (620, 460))]
                           != before, 10)
        if moved:
            break
    time.sleep(2.0)
    keep("6-walked.png")
    failures = [] if moved else ["the view did not move after a click on the ground"]
    # F11 turns key walking on; a held direction key walks, its release stops.
    x.focus()
    x.key("F11")
    x.key("Down", hold_s=1.5)
    time.sleep(1.0)
    keep("7-keys.png")
    x.key("F11")
    say("sample player: walked south with the direction keys")
    # A line in Latin and Chinese: the server says it back into the chat view, and a bubble over
    # the player's head shows it.
    view = lambda: [at((px, py)) for px in range(CHAT_VIEW[0] + 4, CHAT_VIEW[0] + CHAT_VIEW[2], 6)
                    for py in range(CHAT_VIEW[1] + 4, CHAT_VIEW[1] + CHAT_VIEW[3], 4)]
    before = view()
    x.click(CHAT_LINE)
    codes = type_unicode(x, CHAT_TEXT)
    x.key("Return")
    say("sample player: said a line in Chinese")
    if not wait_until(lambda: view() != before, 30):
        failures.append("the chat view did not show the line said")
    free_key_codes(x, codes)
    time.sleep(0.5)
    keep("8-chat.png")
    return failures


def is_monster_red(p):
    """A pixel of the sample's monster figure (b83030), under the world's tints."""
    r, g, b = p
    return r >= 70 and g * 20 <= r * 9 and b * 20 <= r * 9


def is_player_blue(p):
    """A pixel of the sample's player figure (3878d0), under the world's tints."""
    r, g, b = p
    return b >= 110 and b * 10 >= r * 25 and b * 10 >= g * 12 and g * 10 >= r * 15


def in_panel(px, py):
    return any(l <= px < l + w and t <= py < t + h for l, t, w, h in PANELS)


def figures_on_screen(at, data, colour, size, step=3):
    """The drawn pictures of the figures of one colour the screen shows: the bounding box (left,
    top, right, bottom) of each patch of that colour about one figure's size (w, h)."""
    cells = set()
    for gy in range(0, HEIGHT, step):
        for gx in range(0, WIDTH, step):
            if not in_panel(gx, gy) and colour(at((gx, gy), data)):
                cells.add((gx, gy))
    found = []
    while cells:
        first = cells.pop()
        todo, patch = [first], [first]
        while todo:
            cx, cy = todo.pop()
            for dx in (-step, 0, step):
                for dy in (-step, 0, step):
                    n = (cx + dx, cy + dy)
                    if n in cells:
                        cells.remove(n)
                        todo.append(n)
                        patch.append(n)
        xs, ys = [c[0] for c in patch], [c[1] for c in patch]
        box = (min(xs), min(ys), max(xs) + step, max(ys) + step)
        # Two figures that overlap are one patch too wide or tall to click between; the lake is
        # far bigger than the player's figure.
        if len(patch) >= 40 and box[2] - box[0] <= size[0] + 12 and box[3] - box[1] <= size[1] + 12:
            found.append(box)
    return found


def monsters_on_screen(at, data):
    return figures_on_screen(at, data, is_monster_red, (56, 44))


def actor_box_on_screen(at, data):
    """The box of the player's figure nearest the middle of the view (the view follows the
    actor), or None."""
    boxes = figures_on_screen(at, data, is_player_blue, (40, 72))
    if not boxes:
        return None
    return min(boxes, key=lambda b: abs((b[0] + b[2]) // 2 - WIDTH // 2) + abs((b[1] + b[3]) // 2 - HEIGHT // 2))


def actor_on_screen(at, data):
    """The feet (bottom middle) of the player's figure."""
    box = actor_box_on_screen(at, data)
    return ((box[0] + box[2]) // 2, box[3]) if box else None


def brightness(at, rect, data):
    left, top, w, h = rect
    return sum(sum(at((px, py), data)) for py in range(top, top + h, 2) for px in range(left, left + w, 2))


def target_box_shown(at, data=None):
    left, top, w, h = TARGET_BOX
    return all(near(at(p, data), TARGET_BOX_EDGE, 24) for p in ((left, top + 20), (left, top + 40),
                                                                 (left + w - 1, top + 30)))


# A hit's number: white blocks tinted by the plain hit's colour (0x00009B, red only), so pure dark
# red; nothing else on the sample's screen has no green and no blue.
DIGIT_INK = ((90, 175), (0, 12), (0, 12))


def number_over_a_monster(screen, x, at, before_ink, now):
    """The new ink of a hit's number standing over a monster's picture in a snapshot: how many
    pixels, and their bounding box (None when there are none or they are over no monster)."""
    ink = [p for p in screen.find(x.left, x.top, DIGIT_INK, now) if p not in before_ink and not in_panel(*p)]
    if not ink:
        return 0, None
    left, top = min(p[0] for p in ink), min(p[1] for p in ink)
    right, bottom = max(p[0] for p in ink) + 1, max(p[1] for p in ink) + 1
    # The digits start on the picture's top edge and rise: the monster is just below them.
    red = sum(1 for py in range(bottom, min(HEIGHT, bottom + 64), 2)
              for px in range(max(0, left - 20), min(WIDTH, right + 20), 2) if is_monster_red(at((px, py), now)))
    return (len(ink), (left, top, right, bottom)) if red >= 10 else (0, None)


def server_lines(servers_log, after):
    """The servers' log lines written after the first `after` characters, and where it ends."""
    if not servers_log:
        return [], after
    try:
        with open(servers_log) as f:
            text = f.read()
    except OSError:
        return [], after
    return text[after:].splitlines(), len(text)


# The ring the client puts under a locked performer that shares no side with the player (a
# friend's is green).
HOSTILE_RING = (255, 60, 60)


def hostile_ring_under(at, box, data=None):
    """Whether the hostile target ring lies under a figure's picture."""
    left, _, right, bottom = box
    return sum(1 for py in range(bottom - 12, min(HEIGHT, bottom + 16), 2)
               for px in range(max(0, left - 8), min(WIDTH, right + 8), 2)
               if near(at((px, py), data), HOSTILE_RING, 40)) >= 6


def overlaps(a, b, margin=4):
    return a[0] < b[2] + margin and b[0] < a[2] + margin and a[1] < b[3] + margin and b[1] < a[3] + margin


def lock_monster(x, screen, at, say):
    """Locks the monster nearest the player by a click on the middle of its picture, walking up
    beside one first when none is within Firebolt's reach; its picture's box, or None. A click
    where a monster's picture overlaps the player's would lock the player: the player steps away
    from such a monster first."""
    for attempt in range(16):
        shown = screen.snapshot()
        actor_box = actor_box_on_screen(at, shown)
        actor = feet(actor_box) if actor_box else (WIDTH // 2, HEIGHT // 2 + 36)
        boxes = monsters_on_screen(at, shown)
        if not boxes:
            say("sample player: no monster in view; walks on")
            walk(x, screen, at, (actor[0] + 200, actor[1] - 100), boxes)
            continue
        box = min(boxes, key=lambda b: abs(feet(b)[0] - actor[0]) + 2 * abs(feet(b)[1] - actor[1]))
        point = clear_point(box, actor_box)
        if point is None:
            say("sample player: steps away from the monster at %s over its picture" % (feet(box),))
            away = 64 if actor[0] >= feet(box)[0] else -64
            walk(x, screen, at, (actor[0] + away, actor[1]), boxes, (actor[0] - away, actor[1]))
            continue
        if not within_reach(actor, box):
            walk_up_to(x, screen, at, actor, box, boxes, say)
            continue
        x.click(point)
        say("sample player: clicked a monster's picture at %s (its box %s)" % (point, box))

        def ringed():
            now = screen.snapshot()
            return any(hostile_ring_under(at, b, now) for b in monsters_on_screen(at, now))

        if wait_until(lambda: target_box_shown(at), 5) and wait_until(ringed, 2):
            return box
        say("sample player: the click locked no monster")
    return None


def clear_point(box, actor_box):
    """Where to click a monster's picture: its middle, or when the player's picture covers that,
    the middle of the widest part of it the player's leaves clear; None when too little is clear."""
    left, top, right, bottom = box
    middle = ((left + right) // 2, (top + bottom) // 2)
    if not actor_box or not overlaps(box, actor_box):
        return middle
    parts = [((left, top, actor_box[0] - 4, bottom), 12), ((actor_box[2] + 4, top, right, bottom), 12),
             ((left, top, right, actor_box[1] - 4), 10)]
    clear = [(p[2] - p[0] if need == 12 else p[3] - p[1], p) for p, need in parts
             if (p[2] - p[0] if need == 12 else p[3] - p[1]) >= need]
    if not clear:
        return None
    _, (l, t, r, b) = max(clear)
    return ((l + r) // 2, (t + b) // 2)


def feet(box):
    return ((box[0] + box[2]) // 2, box[3])


def within_reach(actor, box):
    fx, fy = feet(box)
    return abs(fx - actor[0]) <= REACH[0] and abs(fy - actor[1]) <= REACH[1]


def walk(x, screen, at, spot, boxes, other=None):
    """Walks by a click on the ground at spot (else at other, when spot is on a panel or on a
    monster's picture, where a click would lock it), and waits until the player stands again."""
    def clear(p):
        return p is not None and 8 <= p[0] < WIDTH - 8 and 8 <= p[1] < HEIGHT - 8 and not in_panel(*p) and \
            not any(b[0] - 4 <= p[0] < b[2] + 4 and b[1] - 4 <= p[1] < b[3] + 4 for b in boxes)

    if not clear(spot):
        spot = other if clear(other) else (WIDTH // 2 + 96, HEIGHT // 2 - 64)
    x.click(spot)
    # The view follows the player: it stands once its figure stays put on two looks in a row.
    last, still = None, 0
    deadline = time.monotonic() + 6.0
    time.sleep(0.4)
    while time.monotonic() < deadline and still < 2:
        now = actor_on_screen(at, screen.snapshot())
        still = still + 1 if now is not None and now == last else 0
        last = now
        time.sleep(0.3)


def walk_up_to(x, screen, at, actor, box, boxes, say):
    """Walks to the ground four cells beside a monster, on the player's side: near enough for
    Firebolt, and far enough that the two pictures do not overlap."""
    fx, fy = feet(box)
    side = -64 if actor[0] < fx else 64
    say("sample player: walks up beside the monster at %s from %s" % ((fx, fy), actor))
    walk(x, screen, at, (fx + side, fy), boxes, (fx - side, fy))


def play_fight(x, screen, at, keep, say, servers_log=None):
    """Targets a monster by a click on the middle of its picture and uses Firebolt on it from the
    quick bar; keeps a picture showing the target box, the number over its head and the slot
    cooling down."""
    locked = lock_monster(x, screen, at, say)
    if locked is None:
        return ["no monster could be targeted by a click on its picture"]
    time.sleep(0.5)
    keep("9-target.png")

    # Firebolt from the quick bar, again after its cooldown when the server says it missed (one
    # use in eight) or the monster walked out of reach (walked after first) or fell (another is
    # locked); the picture kept is the one that shows most of a number over a monster's head
    # while the target box is up and the slot is still veiled.
    seen = {"number": 0, "cooling": False, "target": False, "server": "nothing"}
    log_at = server_lines(servers_log, 0)[1]
    for attempt in range(10):
        before = screen.snapshot()
        boxes = monsters_on_screen(at, before)
        if not target_box_shown(at, before) or not any(hostile_ring_under(at, b, before) for b in boxes):
            say("sample player: no monster is locked; locks one")
            locked = lock_monster(x, screen, at, say)
            if locked is None:
                break
            continue
        actor = actor_on_screen(at, before)
        if boxes:
            locked = min(boxes, key=lambda b: abs(b[0] - locked[0]) + abs(b[1] - locked[1]))
            if actor and not within_reach(actor, locked):
                walk_up_to(x, screen, at, actor, locked, boxes, say)
                continue
        ready = brightness(at, FIREBOLT_ICON, before)
        before_ink = set(screen.find(x.left, x.top, DIGIT_INK, before))
        log_at = server_lines(servers_log, log_at)[1]
        x.click(FIREBOLT_SLOT)
        say("sample player: used Firebolt from the quick bar")
        best, best_count = None, 0
        # The bolt flies to the target before the number rises: look for a while after the click.
        deadline = time.monotonic() + 3.0
        while time.monotonic() < deadline:
            now = screen.snapshot()
            cooling = brightness(at, FIREBOLT_ICON, now) * 10 < ready * 8
            boxed = target_box_shown(at, now)
            count, _ = number_over_a_monster(screen, x, at, before_ink, now)
            seen["number"] = max(seen["number"], count)
            seen["cooling"] = seen["cooling"] or cooling
            seen["target"] = seen["target"] or boxed
            if cooling and boxed and count > best_count:
                best, best_count = now, count
            time.sleep(0.02)
        lines, log_at = server_lines(servers_log, log_at)
        uses = [line for line in lines if " used skill " in line]
        seen["server"] = uses[-1].strip() if uses else "nothing (the client did not send the use)"
        say("sample player: the server says: %s" % seen["server"])
        if best is not None and best_count >= 12:
            keep("10-fight.png", best)
            say("sample player: the hit's number, the target box and the cooling slot are in one picture")
            return []
        time.sleep(1.0)  # the cooldown runs out
    return ["no picture showed a number over a monster's head while the target box was up and the "
            "slot cooled (most number pixels seen %(number)d, slot seen cooling %(cooling)s, target box "
            "seen %(target)s, the server's last word on a use: %(server)s)" % seen]


def leave(display, pid=None):
    """Answers the quit window of a client closed in the world with Leave; False without a window."""
    x = XInput(display, pid)
    try:
        if not wait_until(x.find_window, 10):
            return False
        time.sleep(1.5)  # the close request reaches the client and its window opens
        x.click(LEAVE)
        return True
    except WindowLost:
        return False
    finally:
        x.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--screen")
    parser.add_argument("--shots")
    parser.add_argument("--servers-log")
    parser.add_argument("--game", action="store_true", help="go on into the world")
    parser.add_argument("--leave", action="store_true", help="answer the quit window with Leave")
    parser.add_argument("--pid", type=int, help="the client's process id (its window is the one played)")
    args = parser.parse_args()
    if args.leave:
        return 0 if leave(args.display, args.pid) else 1
    if not args.screen or not args.shots:
        parser.error("--screen and --shots are needed to play")
    failures = play(args.display, args.screen, args.shots, args.servers_log, into_game=args.game, pid=args.pid)
    for f in failures:
        print("sample player: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
