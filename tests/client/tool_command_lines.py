#!/usr/bin/env python3
"""Every tool under tools/ run as a person runs it from a terminal (standard library only).

    tool_command_lines.py --bin-dir DIR --source DIR --work DIR [unittest arguments]

--bin-dir holds the built tools (the build tree's tools/ folder). Each tool, in a fresh empty
working folder:
  --help              its usage on standard output, status 0, nothing on standard error;
  an unknown option   its usage on standard error, a failure status, nothing on standard output;
  neither creates anything;
  a relative folder   the tool's work done under the working folder (names relative to it).
Every number a tool takes (vxpack's --level, --chunk and --scramble, vxsample's ports, the console's
--server) is refused when it is out of its range or is no number of its base: the usage and the
tool's usage status, and nothing written.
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


def files_under(folder):
    return [os.path.relpath(os.path.join(root, name), folder)
            for root, dirs, files in os.walk(folder) for name in dirs + files]


def bin_path(name):
    return os.path.join(ARGS.bin_dir, name)


def python_tool(name):
    return [sys.executable, os.path.join(ARGS.source, "tools", "cipher_tables", name)]


# Each tool: its command, then the relative-folder run: a step that prepares the working folder
# (or None), the arguments, and the files that must exist afterwards (relative to it).
def tools():
    return [
        ("vxres", [bin_path("vxres/vxres")],
         # The output's folder is made, as vxmap and vxupdatetool make theirs.
         lambda: write("in/strings.txt", "strings out/00001.s04 plain\n  string 1 hello\nend\n"),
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
        before = set(files_under(folder))
        process = child_processes.start(argv, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=300)
        finally:
            child_processes.stop(process)
        created = sorted(set(files_under(folder)) - before)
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

    def test_every_number_outside_its_range_or_base_is_refused(self):
        for name, command, arguments, prepare, status, extra in number_options():
            for value in BAD_NUMBERS + extra:
                with self.subTest(number=name, value=value):
                    _, code, out, err, created = self.run_in_empty_folder(command + arguments(value), prepare)
                    self.assertEqual(code, status, out + err)
                    self.assertIn("usage", err.lower())
                    self.assertEqual(out, "")
                    self.assertEqual(created, [], "a refused number wrote files")

    def test_vxpack_takes_each_number_up_to_its_edges(self):
        for option, value in (("--level", "0"), ("--level", "9"), ("--chunk", "1"), ("--chunk", "67108864"),
                              ("--scramble", "0"), ("--scramble", "FFFFFFFF"), ("--scramble", "a")):
            with self.subTest(option=option, value=value):
                folder, code, out, err, _ = self.run_in_empty_folder(
                    [bin_path("vxpack/vxpack"), option, value, "tree", "out/pack"], prepare_pack)
                self.assertEqual(code, 0, out + err)
                self.assertTrue(os.path.isfile(os.path.join(folder, "out/pack.vxp")))

    def test_vxres_strings_store_what_their_form_holds(self):
        sys.path.insert(0, os.path.join(ARGS.source, "tools", "cipher_tables"))
        import container_fixture  # an enciphered line, written apart from the C++ cipher
        cipher = container_fixture.Cipher(container_fixture.KEY)
        enciphered = lambda line: cipher.encrypt(container_fixture.padded(line))
        # form, the string's text, the status, then bytes the file holds (None: no file, and the
        # refusal names the string's line).
        cases = [
            ("enciphered", "瀑瀓 falls", 0, enciphered("CONTENT = 瀑瀓 falls\n")),
            ("enciphered", "Café", 0, enciphered("CONTENT = Café\n")),
            ("plain", "Café", 0, b"CONTENT = Caf\xe9\n"),
            ("plain", "瀑瀓 falls", 1, None),
        ]
        for form, text, status, held in cases:
            with self.subTest(form=form, text=text):
                description = "# a table\nstrings deep/out/str.s05 %s\n  string 1 first\n  string 2 %s\nend\n" % (
                    form, text)
                folder, code, out, err, _ = self.run_in_empty_folder(
                    [bin_path("vxres/vxres"), "in.txt"],
                    lambda: open("in.txt", "w", encoding="utf-8").write(description))
                self.assertEqual(code, status, out + err)
                table = os.path.join(folder, "deep/out/str.s05")
                if held is None:
                    self.assertIn("line 4", err)
                    self.assertFalse(os.path.exists(table), "a refused table was written")
                    continue
                with open(table, "rb") as f:
                    self.assertIn(held, f.read())

    def test_vxsample_names_the_programs_it_left_out(self):
        # The programs given, then the programs the installation lacks (named on standard error).
        for given, missing in (([], ["VEXClient", "VEXUpdater"]), (["--client", "stub"], ["VEXUpdater"])):
            with self.subTest(given=given):
                folder, code, out, err, _ = self.run_in_empty_folder(
                    [bin_path("vxsample/vxsample"), "sample", "7000", "7001"] + given,
                    lambda: write("stub", "#!/bin/sh\n", 0o755))
                self.assertEqual(code, 0, out + err)
                for program in ("VEXClient", "VEXUpdater"):
                    said = "the installation has no " + program
                    if program in missing:
                        self.assertIn(said, err)
                        self.assertIn("build/release/" + program, err)
                    else:
                        self.assertNotIn(said, err)
                        self.assertTrue(os.path.isfile(os.path.join(folder, "sample", program)))


def prepare_pack():
    write("tree/data/a.txt", "some bytes\n")
    os.makedirs("out")


def prepare_installation():
    os.makedirs("inst")


# Taken by no number a tool reads: a sign, past 32 bits, no digits, too many digits, a blank, a point.
BAD_NUMBERS = ["-1", "4294967296", "4294967297", "zz", "XYZ", "12345678901234567", " 1", "1.5"]

# Each number: its tool, the arguments around the value, the working folder's preparation, the
# usage status, and values refused at that number's own edges or in its base ("12abc" is hexadecimal).
def number_options():
    return [
        ("vxpack --level", [bin_path("vxpack/vxpack")], lambda v: ["--level", v, "tree", "out/pack"],
         prepare_pack, 2, ["10", "12abc"]),
        ("vxpack --chunk", [bin_path("vxpack/vxpack")], lambda v: ["--chunk", v, "tree", "out/pack"],
         prepare_pack, 2, ["0", "67108865", "12abc"]),
        ("vxpack --scramble", [bin_path("vxpack/vxpack")], lambda v: ["--scramble", v, "tree", "out/pack"],
         prepare_pack, 2, ["100000000", "0x10", "12abg"]),
        ("vxsample door port", [bin_path("vxsample/vxsample")], lambda v: ["sample", v, "7001"], None, 2,
         ["0", "65536", "12abc"]),
        ("vxsample world port", [bin_path("vxsample/vxsample")], lambda v: ["sample", "7000", v], None, 2,
         ["0", "65536", "12abc"]),
        # The console keeps its own status for a refused command line.
        ("vxupdate-console --server", [bin_path("vxupdate-console/vxupdate-console")],
         lambda v: ["--folder", "inst", "--lock", "lock", "--server", v], prepare_installation, 4,
         ["2147483648", "12abc"]),
    ]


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
