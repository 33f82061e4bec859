#!/usr/bin/env python3
"""The VEXClient program itself, run as a player would start it (standard library only).

    vexclient_program.py --client BIN --vxpage BIN --vxres BIN --work DIR [unittest arguments]

Each test makes a tiny installation with the tools (page 1 made by vxpage, its pictures by vxres,
the DejaVu fonts, a client script whose answer to page 1's opening event is SaveScreen, the
door server in VEXClient.s04), copies
the program into it and starts it there. The screenshot the client saves tells that page 1 was
drawn; then the client is asked to close (SIGTERM, which SDL turns into a close request) and must
end by itself with exit code 0, having saved its option files.

The first test runs on SDL's dummy video and audio drivers. The second runs on a real X server
(Xvfb, skipped when missing) and keeps what the real window showed as client_xvfb.png in --work.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import child_processes  # noqa: E402

ARGS = None

BACKGROUND = (24, 40, 96)
BUTTON = (232, 144, 32)

PAGE = """// logon
Page:1;1024X768;"Logon"
.PageInitScript:SendEvt(1,100)
\tAnimation:10;0,0,1024,768;Attr:3;
\t.bgAnimation:20001
\t\tLabel:11;412,300,200,30;Attr:3;TxtColor:(255,255,255);
\t\t.TxtFont:1
\t\t.Title:Vexmoor
\t\tAniButton:12;452,360,120,30;Attr:3;TxtColor:(255,255,255);
\t\t.bgAnimation:20002
\t\t.Title:Enter
"""

SCRIPT = "[EVENT]\r\n1,100\r\n[START]\r\nCALL SaveScreen\r\n[END]\r\n"


def png_bytes(width, height, pixel):
    """An 8-bit RGB PNG of pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows)))
            + chunk(b"IEND", b""))


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG, all five filters."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "only 8-bit RGB(A) here"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line[i] for i in range(stride) if channels == 3 or i % 4 != 3))
        previous = line
    return width, height, rows


def pixel_of(image, x, y):
    row = image[2][y]
    return tuple(row[x * 3:x * 3 + 3])


def near(a, b, slack=12):
    # The display keeps 5-6-5 pixels.
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def make_installation(folder):
    os.makedirs(os.path.join(folder, "resource", "ui"))
    os.makedirs(os.path.join(folder, "resource", "script"))
    os.makedirs(os.path.join(folder, "resource", "font"))
    pictures = os.path.join(folder, "pictures")
    os.makedirs(pictures)

    def background(x, y):
        if x < 4 or y < 4 or x >= 1020 or y >= 764:
            return (200, 200, 220)
        return BACKGROUND

    def button(x, y):
        return (255, 255, 255) if x in (0, 119) or y in (0, 29) else BUTTON

    # A UI frame's picture is its stored bytes less 8: each PNG carries 8 bytes after it.
    with open(os.path.join(pictures, "bg.png"), "wb") as f:
        f.write(png_bytes(1024, 768, background) + bytes(8))
    with open(os.path.join(pictures, "button.png"), "wb") as f:
        f.write(png_bytes(120, 30, button) + bytes(8))
    description = os.path.join(folder, "pictures.txt")
    with open(description, "w") as f:
        f.write("animation resource/ui/20001.s01\n  frame pictures/bg.png 1000 0 0\nend\n"
                "animation resource/ui/20002.s01\n  frame pictures/button.png 1000 0 0\nend\n")
    child_processes.run([ARGS.vxres, description])
    page_text = os.path.join(folder, "page1.txt")
    with open(page_text, "w") as f:
        f.write(PAGE)
    child_processes.run([ARGS.vxpage, page_text, os.path.join(folder, "resource", "ui", "00001.s02")])
    with open(os.path.join(folder, "resource", "script", "VEXClient.s13"), "w", newline="") as f:
        f.write(SCRIPT)
    # The client does not start without a door server to go to; nothing connects here.
    with open(os.path.join(folder, "VEXClient.s04"), "w") as f:
        f.write("[1]\nDOORSERVERADDRESS = 127.0.0.1\nDOORSERVERPORT = 9\n[END]\n")
    faces = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"]
    for i, face in enumerate(faces):
        source = os.path.join("/usr/share/fonts/truetype/dejavu", face)
        if os.path.exists(source):
            shutil.copy(source, os.path.join(folder, "resource", "font", "%05d.fnt" % (i + 1)))
    program = os.path.join(folder, "VEXClient")
    shutil.copy(ARGS.client, program)
    return program


def wait_for_screenshot(folder, process, limit_s=60):
    shots = os.path.join(folder, "Screenshot")
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return None
        if os.path.isdir(shots):
            names = sorted(n for n in os.listdir(shots) if n.endswith(".png"))
            if names:
                path = os.path.join(shots, names[0])
                time.sleep(0.2)  # written through a rename, so whole once it is there
                return path
        time.sleep(0.05)
    return None


class VEXClientProgram(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARGS.work, exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="installation-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.children = child_processes.Children()
        self.addCleanup(self.children.stop_all)  # runs before the folder goes
        self.output = os.path.join(self.folder, "client-output.log")

    def start_client(self, program, env):
        # The client's output goes to a file: a pipe nobody reads could fill and stop it.
        with open(self.output, "wb") as log:
            return self.children.start([program], cwd="/", env=env, stdout=log, stderr=subprocess.STDOUT)

    def close_and_wait(self, process, limit_s=60):
        """Asks the client to close; it must end by itself. Its exit code and output."""
        process.send_signal(signal.SIGTERM)
        code = child_processes.wait(process, limit_s)
        if code is None:
            self.fail("the client did not close; output:\n" + child_processes.output_of(self.output))
        return code, child_processes.output_of(self.output)

    def check_screenshot(self, path):
        image = read_png(path)
        self.assertEqual((image[0], image[1]), (1024, 768))
        self.assertTrue(near(pixel_of(image, 20, 20), BACKGROUND), pixel_of(image, 20, 20))
        self.assertTrue(near(pixel_of(image, 462, 385), BUTTON), pixel_of(image, 462, 385))
        return image

    def test_dummy_driver_opens_page_1_then_closes(self):
        program = make_installation(self.folder)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", VX_NO_MESSAGE_BOX="1")
        process = self.start_client(program, env)
        shot = wait_for_screenshot(self.folder, process)
        if shot is None:
            self.fail("no screenshot of page 1; output:\n" + child_processes.output_of(self.output))
        code, err = self.close_and_wait(process)
        self.assertEqual(code, 0, err)
        self.check_screenshot(shot)
        # Deleting the client manager saved the option files.
        self.assertTrue(os.path.exists(os.path.join(self.folder, "VEXClientConfig.s04")))
        self.assertTrue(os.path.exists(os.path.join(self.folder, "VEXClientUser.s04")))

    def test_real_window_under_xvfb(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        fbdir = tempfile.mkdtemp(prefix="xvfb-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, fbdir, ignore_errors=True)
        number = self.children.start_xvfb(fbdir)
        if number is None:
            self.skipTest("Xvfb did not start")
        program = make_installation(self.folder)
        # The X client libraries keep blocks for the life of the process; leaks are checked
        # by the in-process tests.
        env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", VX_NO_MESSAGE_BOX="1",
                   DISPLAY=":" + number, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        process = self.start_client(program, env)
        shot = wait_for_screenshot(self.folder, process)
        if shot is None:
            child_processes.stop(process, signal.SIGKILL)
            self.fail("no screenshot of page 1; output:\n" + child_processes.output_of(self.output))
        image = self.check_screenshot(shot)
        # The frames reach the window some time after the client saved its own picture: on a
        # busy machine that can take seconds.
        deadline = time.monotonic() + 60
        while True:
            screen = read_xwd(os.path.join(fbdir, "Xvfb_screen0"))
            window = find_window(screen, image)
            if window is not None or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        code, err = self.close_and_wait(process)
        self.assertEqual(code, 0, err)
        self.assertIsNotNone(window, "the window's picture is not on the screen")
        with open(os.path.join(ARGS.work, "client_xvfb.png"), "wb") as f:
            f.write(png_bytes(1024, 768, lambda x, y: screen[2][window[1] + y][window[0] + x]))


def read_xwd(path):
    """(width, height, rows of (r, g, b)) of the 32-bit screen dump Xvfb keeps with -fbdir."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    if fields[1] != 7:
        fields = struct.unpack("<25I", data[:100])
    header, width, height = fields[0], fields[4], fields[5]
    byte_order, bits, stride = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    assert bits == 32, "a 32-bit screen is expected"
    at = header + colours * 12

    def shift_of(mask):
        shift = 0
        while mask and not mask & 1:
            mask >>= 1
            shift += 1
        return shift

    shifts = [shift_of(m) for m in masks]
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        line = struct.unpack_from(order + "%dI" % width, data, at + y * stride)
        rows.append([tuple((v >> s) & 255 for s in shifts) for v in line])
    return width, height, rows


def find_window(screen, shot):
    """Where the screenshot's top-left corner lies on the screen: the first place where the
    window's border colour starts a run matching the shot's first row."""
    first = [pixel_of(shot, x, 0) for x in range(0, 1024, 64)]
    for y in range(0, screen[1] - 767):
        row = screen[2][y]
        for x in range(0, screen[0] - 1023):
            if not near(row[x], first[0]):
                continue
            if all(near(row[x + i * 64], first[i]) for i in range(len(first))) and \
               near(screen[2][y + 384][x + 20], pixel_of(shot, 20, 384)) and \
               near(screen[2][y + 385][x + 462], pixel_of(shot, 462, 385)):
                return x, y
    return None


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--vxpage", required=True)
    parser.add_argument("--vxres", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
