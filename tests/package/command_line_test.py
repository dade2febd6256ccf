"""The command-line conventions of every program, run as built: --help and --version answer on
standard output with exit 0 (the window's without a display), wrong use goes to standard error
with exit 2, grendix-scan --restore says where the object went back to, --quarantine is a list a
script can read whatever the paths hold, and a scan's progress shows on a terminal only.

usage: command_line_test.py BIN_DIR VERSION"""

import json
import os
import pty
import re
import select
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
        # The window refuses an option that is neither its own nor Qt's before Qt starts.
        cases = [(p, ["--no-such-option"]) for p in self.programs()] + [
            ("grendix", ["--bogus"]),
            ("grendix-scan", ["--restore", "1", "-x"]),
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

    def test_short_options_answer_as_the_long_ones(self):
        for program in ("grendix-scan", "grendix"):
            if program not in self.programs():
                continue
            for short, long in (("-h", "--help"), ("-V", "--version")):
                with self.subTest(program=program, option=short):
                    self.assertEqual(self.run_program(program, short).stdout,
                                     self.run_program(program, long).stdout)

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

    def quarantine(self, object_id, original, name="Foo Toolbar"):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "Morvath", "Kestrune Grendix",
                              "Settings", "Quarantine", object_id)
        os.makedirs(os.path.join(folder, "object", "inside"))

        def escaped(value):  # as records keep values: "%" and control bytes as %XX
            return "".join("%%%02X" % ord(c) if c == "%" or ord(c) < 0x20 or ord(c) == 0x7F
                           else c for c in value)
        with open(os.path.join(folder, "record"), "w", newline="") as record:
            record.write("Id=%s\r\nPath=%s\r\nName=%s\r\nTime=2026-12-13T12:57:01Z\r\n"
                         "Size=0\r\n" % (object_id, escaped(original), escaped(name)))
        return os.path.join(folder, "object")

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

    def test_quarantine_list_survives_tabs_and_line_ends_in_paths(self):
        parent = os.path.join(self.home, "tab\there", "line\nend")
        original = os.path.join(parent, "back\\slash\r")
        name = "Foo\tToolbar\n"
        os.makedirs(parent)
        place = self.quarantine("20261213-125701-1", original, name)
        self.quarantine("20261213-125701-2", os.path.join(self.home, "plain"))

        listed = self.run_program("grendix-scan", "--quarantine")
        self.assertEqual((listed.returncode, listed.stderr), (0, ""))
        lines = listed.stdout.split("\n")
        self.assertEqual(len(lines), 3, listed.stdout)  # two records and the end of the last
        fields = [unescape(field) for field in lines[0].split("\t")]
        self.assertEqual(fields, ["20261213-125701-1", "complete", place, original, name, "0"])

        for target in ["-", os.path.join(self.home, "list.json")]:
            with self.subTest(json=target):
                run = self.run_program("grendix-scan", "--quarantine", "--json", target)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                if target == "-":
                    text = run.stdout
                else:
                    self.assertEqual(run.stdout, "")
                    with open(target, encoding="utf-8") as written:
                        text = written.read()
                entries = json.loads(text)
                self.assertEqual([e["id"] for e in entries],
                                 ["20261213-125701-1", "20261213-125701-2"])
                self.assertEqual((entries[0]["path"], entries[0]["name"], entries[0]["place"],
                                  entries[0]["state"], entries[0]["size"], entries[0]["time"]),
                                 (original, name, place, "complete", 0, "2026-12-13T12:57:01Z"))

        run = self.run_program("grendix-scan", "--restore", "20261213-125701-1")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertTrue(os.path.isdir(os.path.join(original, "inside")))

    def test_quarantine_json_that_cannot_be_written_leaves_nothing(self):
        self.quarantine("20261213-125701-1", os.path.join(self.home, "gone"))
        target = os.path.join(self.home, "no-such-folder", "list.json")
        run = self.run_program("grendix-scan", "--quarantine", "--json", target)
        self.assertEqual((run.returncode, run.stdout), (2, ""))
        self.assertIn("list.json", run.stderr)
        self.assertFalse(os.path.exists(os.path.dirname(target)))

    def test_scan_progress_shows_on_a_terminal_only(self):
        # A database long enough that its scan takes well over the first redraw's 100 ms (some
        # 300 ms on a 2-core build machine).
        root = os.path.join(self.home, "drive")
        os.makedirs(os.path.join(root, "found"))
        source = os.path.join(self.home, "db.txt")
        with open(source, "w") as text:
            text.write("%%rt%%\\found=;Found;\n")
            for i in range(LONG_SCAN_LINES):
                text.write("%%%%rt%%%%\\absent\\%d=;Absent %d;\n" % (i, i))
        database = os.path.join(self.home, "long.dat")
        packed = self.run_program("grendix-db", "pack", source, database)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        scan = ["--db", database, "--root", root]

        out, err = self.run_on_terminal(scan)
        # The progress, then the summary after it was erased.
        err, summary = err.split("grendix-scan: found ", 1)
        # The database's lines, then with extdb.dat beside the program one step for the browser
        # policies and one per browser profile found.
        steps = re.search(r"\rScanning: \d+ of (\d+) lines, 1 object found", err)
        self.assertTrue(steps, "no progress on the terminal")
        self.assertGreaterEqual(int(steps.group(1)), LONG_SCAN_LINES + 1)
        self.assertLessEqual(int(steps.group(1)), LONG_SCAN_LINES + 1 + 1 + 50)
        self.assertNotIn("\n", err, "the progress is redrawn in place")
        self.assertEqual(terminal_line(err), "", "the progress is erased at the end")
        self.assertTrue(summary.startswith("1, quarantined 0, left in place 1, took "), summary)
        # As it is on disk, not as the template reads.
        self.assertIn("Object found -> %s\n" % os.path.join(root, "found"), out)
        self.assertNotIn("Scanning:", out)
        self.assertNotIn("\r", out)

        # Nothing but errors: no log, no progress, no summary.
        out, err = self.run_on_terminal(scan + ["--quiet"])
        self.assertEqual((out, err), ("", ""))

        run = self.run_program("grendix-scan", *scan)  # standard error is a pipe
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr, r"^grendix-scan: found 1, quarantined 0, left in place 1, "
                                     r"took \d+\.\d\d s\ngrendix-scan: run again with --clean")

    def run_on_terminal(self, args):
        """Runs grendix-scan with standard error on a pseudo-terminal; gives both outputs."""
        master, terminal = pty.openpty()
        try:
            process = subprocess.Popen([os.path.join(BIN_DIR, "grendix-scan"), *args],
                                       env=self.env, stdout=subprocess.PIPE, stderr=terminal)
            os.close(terminal)
            terminal = -1
            err = b""
            while True:
                ready, _, _ = select.select([master], [], [], 60)
                if not ready:
                    process.kill()
                    self.fail("grendix-scan does not end")
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # every writer is gone
                    break
                if not chunk:
                    break
                err += chunk
            with process.stdout:
                out = process.stdout.read()
            self.assertEqual(process.wait(60), 1)
            return out.decode(), err.decode()
        finally:
            os.close(master)
            if terminal >= 0:
                os.close(terminal)


LONG_SCAN_LINES = 1000000


def unescape(field):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "r": "\r", "n": "\n"}.get(m[1], m[1]), field)


def terminal_line(output):
    """What the last line of OUTPUT shows on a terminal, where a carriage return goes back to its
    start and later bytes overwrite earlier ones."""
    cells = []
    column = 0
    for c in output.split("\n")[-1]:
        if c == "\r":
            column = 0
            continue
        cells[column:column + 1] = [c]
        column += 1
    return "".join(cells).rstrip(" ")


if __name__ == "__main__":
    BIN_DIR, VERSION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
