#!/usr/bin/env python3
"""Every tool under tools/ run as a person runs it from a terminal (standard library only).

    tool_command_lines.py --bin-dir DIR --source DIR --work DIR [unittest arguments]

--bin-dir holds the built tools (the build tree's tools/ folder). Each tool, in a fresh empty
working folder:
  --help              its usage on standard output, status 0, nothing on standard error;
  an unknown option   its usage on standard error, a failure status, nothing on standard output;
  neither creates anything;
  a relative folder   the tool's work done under the working folder (names relative to it).
vxpack's --level outside 0 to 9 is refused with the usage and status 2, and no pack is written.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import child_processes  # noqa: E402

ARGS = None

PAGE = 'Page:1;1024X768;"Logon"\n\tLabel:11;100,100,300,30;Attr:3;\n\t.Title:Vexmoor\n'

# Stands in for the encoder: vxsound only needs an Ogg file where it asked for one.
FAKE_OGGENC = """#!/bin/sh
while [ $# -gt 0 ]; do
  if [ "$1" = "-o" ]; then out="$2"; fi
  shift
done
printf 'OggS from the stand-in' > "$out"
"""


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def bin_path(name):
    return os.path.join(ARGS.bin_dir, name)


def python_tool(name):
    return [sys.executable, os.path.join(ARGS.source, "tools", "cipher_tables", name)]


# Each tool: its command, then the relative-folder run: a step that prepares the working folder
# (or None), the arguments, and the files that must exist afterwards (relative to it).
def tools():
    return [
        ("vxres", [bin_path("vxres/vxres")],
         lambda: (write("in/strings.txt", "strings out/00001.s04 plain\n  string 1 hello\nend\n"),
                  os.makedirs("in/out")),
         ["in/strings.txt"], ["in/out/00001.s04"]),
        ("vxpage", [bin_path("vxpage/vxpage")],
         lambda: (write("in/page.txt", PAGE), os.makedirs("out")),
         ["in/page.txt", "out/00001.s02"], ["out/00001.s02"]),
        ("vxpage --binary", [bin_path("vxpage/vxpage"), "--binary"],
         lambda: (write("in/page.txt", PAGE), os.makedirs("out")),
         ["in/page.txt", "out/00001.s02"], ["out/00001.s02"]),
        ("vxmap", [bin_path("vxmap/vxmap")], None,
         ["--default", "m4"], ["m4/resource/map/00001/00001.s14", "m4/resource/zonemap/00001.s01"]),
        ("vxpack", [bin_path("vxpack/vxpack")],
         lambda: (write("tree/data/a.txt", "some bytes\n"), os.makedirs("out")),
         ["tree", "out/pack"], ["out/pack.vxp", "out/pack.vxs"]),
        ("vxupdatetool", [bin_path("vxupdatetool/vxupdatetool")], None,
         ["inst"], ["inst/UpdateTool/resource/ui/00009.s02", "inst/UpdateTool/resource/font/00001.fnt"]),
        ("vxsample", [bin_path("vxsample/vxsample")], None,
         ["sample", "7000", "7001"],
         ["sample/VEXClient.s04", "sample/resource/ui/00001.s02", "sample/resource/map/00001/00001.s14",
          "sample/UpdateTool/resource/ui/00009.s02"]),
        ("vxsound", [bin_path("vxsample/vxsound")],
         lambda: write("oggenc", FAKE_OGGENC, 0o755),
         ["./oggenc", "sounds"], ["sounds/00001.s03"]),
        ("vxupdate-console", [bin_path("vxupdate-console/vxupdate-console")],
         lambda: os.makedirs("inst"),
         # No server.ini: the run ends as a failure that says so, but with the folder found.
         ["--folder", "inst", "--lock", "lock"], None),
        ("make_cipher_tables.py", python_tool("make_cipher_tables.py"), lambda: os.makedirs("out"),
         ["out/tables.cpp"], ["out/tables.cpp"]),
        ("container_fixture.py", python_tool("container_fixture.py"), lambda: os.makedirs("out"),
         ["out/lines.s04", "one", "two"], ["out/lines.s04"]),
    ]


class ToolCommandLines(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARGS.work, exist_ok=True)

    def run_in_empty_folder(self, argv, prepare=None):
        folder = tempfile.mkdtemp(prefix="tool-", dir=ARGS.work)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        if prepare:
            here = os.getcwd()
            os.chdir(folder)
            try:
                prepare()
            finally:
                os.chdir(here)
        before = set(os.listdir(folder))
        process = child_processes.start(argv, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=300)
        finally:
            child_processes.stop(process)
        created = sorted(set(os.listdir(folder)) - before)
        return folder, process.returncode, out.decode(errors="replace"), err.decode(errors="replace"), created

    def test_help_prints_the_usage_on_standard_output(self):
        for name, command, _, _, _ in tools():
            with self.subTest(tool=name):
                _, code, out, err, created = self.run_in_empty_folder(command + ["--help"])
                self.assertEqual(code, 0, err)
                self.assertIn("usage", out.lower())
                self.assertEqual(err, "")
                self.assertEqual(created, [], "--help created files")

    def test_an_unknown_option_is_refused_with_the_usage(self):
        for name, command, _, _, _ in tools():
            with self.subTest(tool=name):
                _, code, out, err, created = self.run_in_empty_folder(command + ["--no-such-option", "x", "y"])
                self.assertNotEqual(code, 0, out)
                self.assertIn("no-such-option", err)
                self.assertIn("usage", err.lower())
                self.assertEqual(out, "")
                self.assertEqual(created, [], "a refused command line created files")

    def test_a_folder_relative_to_where_the_tool_runs(self):
        for name, command, prepare, arguments, expected in tools():
            with self.subTest(tool=name):
                folder, code, out, err, _ = self.run_in_empty_folder(command + arguments, prepare)
                if expected is None:
                    # The console updater: the folder is found and read; without server.ini the
                    # run fails and says why.
                    self.assertEqual(code, 1, out + err)
                    self.assertIn("Can not find server info", out)
                    self.assertNotIn("no such folder", err)
                    continue
                self.assertEqual(code, 0, out + err)
                for path in expected:
                    self.assertTrue(os.path.isfile(os.path.join(folder, path)), path + " is missing; " + err)

    def test_vxpack_refuses_a_level_outside_0_to_9(self):
        for level in ("12", "-3", "abc"):
            with self.subTest(level=level):
                folder, code, out, err, _ = self.run_in_empty_folder(
                    [bin_path("vxpack/vxpack"), "--level", level, "tree", "out/pack"],
                    lambda: (write("tree/data/a.txt", "some bytes\n"), os.makedirs("out")))
                self.assertEqual(code, 2, out + err)
                self.assertIn("--level", err)
                self.assertIn("usage", err.lower())
                self.assertEqual(out, "")
                self.assertEqual(os.listdir(os.path.join(folder, "out")), [], "a refused level wrote a pack")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    # The tools run in folders of their own.
    ARGS.bin_dir, ARGS.source, ARGS.work = (os.path.abspath(p) for p in (ARGS.bin_dir, ARGS.source, ARGS.work))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
