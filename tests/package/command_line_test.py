"""The command-line conventions of every program, run as built: --help and --version answer on
standard output with exit 0 (the window's without a display), wrong use goes to standard error
with exit 2, and grendix-scan --restore says where the object went back to.

usage: command_line_test.py BIN_DIR VERSION"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = ""
VERSION = ""
PROGRAMS = ["grendix-scan", "grendix-db", "grendix-release", "grendix-controls", "grendix"]
# The programs that ship a signature database name its version.
WITH_DATABASE = {"grendix-scan", "grendix"}


def scratch_env(home):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), TMPDIR=home, LC_ALL="C")
    return env


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="grendix-cli-")
        self.env = scratch_env(self.home)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_program(self, name, *args, stdout=subprocess.PIPE):
        return subprocess.run([os.path.join(BIN_DIR, name), *args], env=self.env,
                              stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=60)

    def programs(self):
        return [p for p in PROGRAMS if os.path.exists(os.path.join(BIN_DIR, p))]

    def test_help_goes_to_standard_output(self):
        for program in self.programs():
            with self.subTest(program=program):
                run = self.run_program(program, "--help")
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith("usage: " + program + " "), run.stdout)

    def test_version_names_program_version_and_database(self):
        for program in self.programs():
            with self.subTest(program=program):
                run = self.run_program(program, "--version")
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                lines = run.stdout.splitlines()
                self.assertEqual(lines[0], program + " (Kestrune Grendix) " + VERSION)
                if program in WITH_DATABASE:
                    self.assertRegex(lines[1], r"^database version \d+\.\d+\.\d{4}")
                else:
                    self.assertEqual(len(lines), 1, run.stdout)

    def test_version_of_the_scan_says_whether_its_database_is_in_place(self):
        run = self.run_program("grendix-scan", "--version")
        database = os.path.join(os.path.realpath(BIN_DIR), "tbdb.dat")
        self.assertRegex(run.stdout, r": [1-9]\d* lines in " + re.escape(database) + "\n")

    def test_wrong_use_goes_to_standard_error_with_status_2(self):
        # The window hands what it does not know to Qt, which needs a display to say anything.
        cases = [(p, ["--no-such-option"]) for p in self.programs() if p != "grendix"] + [
            ("grendix-scan", ["--restore"]),
            ("grendix-scan", ["--quarantine", "--restore", "1"]),
            ("grendix-scan", ["--windows", "/a", "--wine", "/b"]),
            ("grendix-scan", ["--list-targets", "--db", "x"]),
            # The window reads its target options before Qt starts.
            ("grendix", ["--windows"]),
            ("grendix", ["--wine=/a", "--windows", "/b"]),
            ("grendix-db", ["check"]),
        ]
        for program, args in cases:
            if program not in self.programs():
                continue
            with self.subTest(program=program, args=args):
                run = self.run_program(program, *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stdout, "")
                self.assertIn("usage: " + program, run.stderr)

    def test_help_that_cannot_be_written_fails(self):
        for program in self.programs():
            with self.subTest(program=program), open("/dev/full", "w") as full:
                run = self.run_program(program, "--help", stdout=full)
                self.assertNotEqual(run.returncode, 0)

    def test_window_refuses_a_folder_that_is_no_target_before_it_opens(self):
        if "grendix" not in self.programs():
            self.skipTest("the window is not built")
        for args, message in [(["--windows", os.path.join(self.home, "absent")], "Not a folder"),
                              (["--wine", self.home], "Not a Wine prefix")]:
            with self.subTest(args=args):
                run = self.run_program("grendix", *args)
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                self.assertIn(message, run.stderr)

    def test_scan_refuses_a_root_that_is_no_folder(self):
        run = self.run_program("grendix-scan", "--root", os.path.join(self.home, "absent"))
        self.assertEqual(run.returncode, 2)
        self.assertIn("is not a folder", run.stderr)

    def quarantine(self, object_id, original):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "Morvath", "Kestrune Grendix",
                              "Settings", "Quarantine", object_id)
        os.makedirs(os.path.join(folder, "object", "inside"))
        with open(os.path.join(folder, "record"), "w", newline="") as record:
            record.write("Id=%s\r\nPath=%s\r\nName=Foo Toolbar\r\nTime=2026-12-13T12:57:01Z\r\n"
                         "Size=0\r\n" % (object_id, original))

    def test_restore_says_where_the_object_went(self):
        original = os.path.join(self.home, "apps", "Foo Toolbar")
        os.makedirs(os.path.dirname(original))
        self.quarantine("20261213-125701-1", original)
        listed = self.run_program("grendix-scan", "--quarantine")
        fields = listed.stdout.split("\t")
        self.assertEqual([fields[0], fields[1], fields[3], fields[4]],
                         ["20261213-125701-1", "complete", original, "Foo Toolbar"])

        run = self.run_program("grendix-scan", "--restore", "20261213-125701-1")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout, "Restored 20261213-125701-1 to %s\n" % original)
        self.assertTrue(os.path.isdir(os.path.join(original, "inside")))
        self.assertEqual(self.run_program("grendix-scan", "--quarantine").stdout, "")

    def test_restore_that_cannot_happen_prints_nothing_on_standard_output(self):
        original = os.path.join(self.home, "Foo Toolbar")
        os.makedirs(original)  # something stands there now
        self.quarantine("20261213-125701-1", original)
        for object_id in ["20261213-125701-1", "no-such-id"]:
            with self.subTest(id=object_id):
                run = self.run_program("grendix-scan", "--restore", object_id)
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                self.assertIn(object_id, run.stderr)


if __name__ == "__main__":
    BIN_DIR, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
