#!/usr/bin/env python3
"""VEXClient and VEXUpdater started on damaged copies of the sample installation (standard
library only).

    damaged_installation.py --vxsample BIN --client BIN --updater BIN --work DIR [unittest arguments]

The sample installation is built once with vxsample; each case copies it, takes away or spoils
one file or folder (or more) and starts the program from the copy on SDL's dummy drivers, as a
person would. A program that cannot start must end by itself with a failure status, its "Error"
box (on standard error here) naming each missing or damaged file with its path and the reason.
The control cases run on: the whole installation, and a user's file that cannot be read (said,
but only a first start's loss).
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import child_processes  # noqa: E402

ARGS = None
SAMPLE = None  # the whole installation, built once

NO_FILE = "No such file or directory"
DENIED = "Permission denied"


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    else:
        os.remove(path)


def empty(path):
    open(path, "wb").close()


def unreadable(path):
    os.chmod(path, 0)


def garbage(path):
    # Bytes that are there to read but are no page, script, font or settings.
    with open(path, "wb") as f:
        f.write(bytes(range(7, 250)) * 3)


def no_event(path):
    with open(path, "w") as f:
        f.write("// a script file without one event\r\n")


def a_folder(path):
    os.makedirs(path)


def spoilt(path):
    # Random bytes, as long as the file was, the same every run.
    size = os.path.getsize(path)
    with open(path, "wb") as f:
        f.write(random.Random(7).randbytes(size))


def cut_to_300(path):
    os.truncate(path, 300)


LOGON_PAGE = "resource/ui/00001.s02"
SCRIPT = "resource/script/VEXClient.s13"
TEXT_FONT = "resource/font/00001.fnt"
CONFIG = "VEXClient.s04"
UPDATER_PAGE = "UpdateTool/resource/ui/00009.s02"

# (name, program, [(file, damage)], arguments, [(what is named, file, reason)]); an empty list of
# faults: the program runs on.
CLIENT_CASES = [
    ("logon page deleted", "client", [(LOGON_PAGE, remove)], [], [("The logon page", LOGON_PAGE, NO_FILE)]),
    ("logon page emptied", "client", [(LOGON_PAGE, empty)], [], [("The logon page", LOGON_PAGE, "the file is empty")]),
    ("logon page unreadable", "client", [(LOGON_PAGE, unreadable)], [], [("The logon page", LOGON_PAGE, DENIED)]),
    ("logon page spoilt", "client", [(LOGON_PAGE, garbage)], [], [("The logon page", LOGON_PAGE, "not a page file")]),
    ("script deleted", "client", [(SCRIPT, remove)], [], [("The client script", SCRIPT, NO_FILE)]),
    ("script emptied", "client", [(SCRIPT, empty)], [], [("The client script", SCRIPT, "the file is empty")]),
    ("script without events", "client", [(SCRIPT, no_event)], [], [("The client script", SCRIPT, "it holds no event")]),
    ("text font deleted", "client", [(TEXT_FONT, remove)], [], [("The text font", TEXT_FONT, NO_FILE)]),
    ("text font spoilt", "client", [(TEXT_FONT, garbage)], [], [("The text font", TEXT_FONT, "not a font file")]),
    ("configuration deleted", "client", [(CONFIG, remove)], [], [("The configuration", CONFIG, NO_FILE)]),
    ("configuration unreadable", "client", [(CONFIG, unreadable)], [], [("The configuration", CONFIG, DENIED)]),
    ("configuration spoilt", "client", [(CONFIG, garbage)], [],
     [("The configuration", CONFIG, "names no door server")]),
    ("page, script and font deleted", "client", [(LOGON_PAGE, remove), (SCRIPT, remove), (TEXT_FONT, remove)], [],
     [("The logon page", LOGON_PAGE, NO_FILE), ("The client script", SCRIPT, NO_FILE),
      ("The text font", TEXT_FONT, NO_FILE)]),
    ("whole", "client", [], [], []),
]
UPDATER_CASES = [
    ("updater folder deleted", "updater", [("UpdateTool", remove)], [],
     [("The updater's folder", "UpdateTool", NO_FILE)]),
    ("updater page deleted", "updater", [(UPDATER_PAGE, remove)], [], [("The updater's page", UPDATER_PAGE, NO_FILE)]),
    ("updater page emptied", "updater", [(UPDATER_PAGE, empty)], [],
     [("The updater's page", UPDATER_PAGE, "the file is empty")]),
    # The copy the first instance starts reads the page itself.
    ("updater page spoilt, the copy", "updater", [(UPDATER_PAGE, garbage)], ["*_*"],
     [("The updater's page", UPDATER_PAGE, "not a page file")]),
    ("updater page deleted, the copy", "updater", [(UPDATER_PAGE, remove)], ["*_*"],
     [("The updater's page", UPDATER_PAGE, NO_FILE)]),
]

# Files the client runs on without, each named once on standard error and in "debug.txt" beside
# the program: (name, file, damage, the line's words before the path, reason and consequence).
LOGON_BACKGROUND = "resource/ui/20001.s01"
LOGON_MUSIC = "resource/sound/00001.s03"
STRING_TABLE = "resource/string/ClientStringResource.s04"
NAMED_CASES = [
    ("logon background spoilt", LOGON_BACKGROUND, spoilt, "damaged picture", "not a picture file; it is not drawn"),
    ("logon background emptied", LOGON_BACKGROUND, empty, "damaged picture", "the file is empty; it is not drawn"),
    ("logon music cut", LOGON_MUSIC, cut_to_300, "damaged sound",
     "an Ogg stream whose Vorbis headers do not decode (cut short or spoilt); it is not played"),
    ("string table spoilt", STRING_TABLE, spoilt, "damaged string table",
     "it holds no string; its texts are not shown"),
]

START_LIMIT_S = 120  # a refused start ends long before; this only bounds a hang
RUNS_ON_S = 3


class DamagedInstallation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global SAMPLE
        os.makedirs(ARGS.work, exist_ok=True)
        if SAMPLE is None:
            SAMPLE = tempfile.mkdtemp(prefix="sample-", dir=ARGS.work)
            child_processes.run([ARGS.vxsample, SAMPLE, "7000", "7001", "--client", ARGS.client,
                                 "--updater", ARGS.updater], limit_s=300)

    @classmethod
    def tearDownClass(cls):
        global SAMPLE
        if SAMPLE:
            shutil.rmtree(SAMPLE, ignore_errors=True)
            SAMPLE = None

    def copy(self):
        folder = tempfile.mkdtemp(prefix="damaged-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        installation = os.path.join(folder, "installation")
        shutil.copytree(SAMPLE, installation, symlinks=True)
        return folder, installation

    def run_case(self, name, program, damages, arguments, faults, said=None, copied=None):
        folder, installation = copied or self.copy()
        for relative, damage in damages:
            damage(os.path.join(installation, relative))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", VX_NO_MESSAGE_BOX="1",
                   XDG_RUNTIME_DIR=folder)  # the updater's lock is this case's own
        output = os.path.join(folder, "stderr.log")
        binary = os.path.join(installation, "VEXClient" if program == "client" else "VEXUpdater")
        with open(output, "wb") as err:
            process = child_processes.start([binary] + arguments, cwd=folder, env=env,
                                            stdout=subprocess.DEVNULL, stderr=err)
        try:
            if not faults:
                # Runs on past its start (a line it says at the start tells when that is).
                deadline = time.monotonic() + START_LIMIT_S
                while said and time.monotonic() < deadline and said not in child_processes.output_of(output) \
                        and child_processes.wait(process, 0.2) is None:
                    pass
                code = child_processes.wait(process, RUNS_ON_S)
                err = child_processes.output_of(output)
                self.assertIsNone(code, "ended by itself (%s):\n%s" % (code, err))
                self.assertNotIn("[Error]", err)
                return err
            code = child_processes.wait(process, START_LIMIT_S)
        finally:
            child_processes.stop(process)
        err = child_processes.output_of(output)
        self.assertIsNotNone(code, "still running:\n" + err)
        self.assertEqual(code, 1, err)
        self.assertIn("[Error] ", err)
        for what, relative, reason in faults:
            path = os.path.join(os.path.realpath(installation), relative)
            self.assertIn("%s cannot be read: %s: %s." % (what, path, reason)
                          if reason != "names no door server" else "%s %s names no door server" % (what, path), err)
        return err

    def run_table(self, cases):
        for case in cases:
            if case[2] and case[2][0][1] is unreadable and os.geteuid() == 0:
                continue  # root reads any file
            with self.subTest(case=case[0]):
                self.run_case(*case)

    def test_the_client_names_what_it_cannot_start_without(self):
        self.run_table(CLIENT_CASES)

    def test_the_updater_names_what_it_cannot_start_without(self):
        self.run_table(UPDATER_CASES)

    def test_a_user_file_that_cannot_be_read_is_said(self):
        said = "VEXClientUser.s04: it is a folder; its settings are not used"
        err = self.run_case("user file a folder", "client", [("VEXClientUser.s04", a_folder)], [], [], said)
        self.assertIn(said, err)


    def test_damaged_files_are_named_once_and_the_client_runs_on(self):
        for name, relative, damage, what, why in NAMED_CASES:
            with self.subTest(case=name):
                folder, installation = self.copy()
                if not os.path.exists(os.path.join(installation, relative)):
                    self.skipTest("%s is not in the sample (built without oggenc)" % relative)
                line = "VEXClient: %s %s: %s\n" % (
                    what, os.path.join(os.path.realpath(installation), relative), why)
                err = self.run_case(name, "client", [(relative, damage)], [], [], line.strip(), copied=(folder, installation))
                self.assertEqual(err.count(line), 1, err)
                with open(os.path.join(installation, "debug.txt")) as log:
                    self.assertEqual(log.read(), line)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vxsample", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--updater", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
