"""Starts the real grendix under Xvfb with its own HOME, scans through the window, answers the
clean question with No and checks the captions, log.txt, the last-scan record and the exit code
of closing."""

import os
import re
import subprocess
import sys
import tempfile

from x11session import XSession, end_run, home_env

TITLE = "Kestrune Grendix 2015"
CAPTION = "Kestrune Grendix 2015\u2122"  # the application title, exactly


def main(bin_dir):
    home = tempfile.mkdtemp(prefix="grendix-e2e-")
    session = XSession()
    program = None
    try:
        config = os.path.join(home, ".config")
        found = os.path.join(config, "BabylonToolbar")  # %%appdatafolder%%\BabylonToolbar
        os.makedirs(found)
        # The shell's "open" is xdg-open; ours records what it was asked to open.
        env, opened = home_env(session, home)
        env["LC_ALL"] = "C"
        env.pop("GRENDIX_UPDATE_HOST", None)
        program = subprocess.Popen([os.path.join(bin_dir, "grendix")], env=env)

        main_window = session.wait_for(lambda: session.windows(TITLE), what="the main window")[0]
        session.wait_for(lambda: program.poll() is None, what="the program to run")
        assert session.title(main_window) == CAPTION, session.title(main_window)
        session.screenshot(os.path.join(home, "start.png"))
        # "Scan Now!" on the Welcome page: (464, 224), 129 x 41 in a page that starts below the
        # banner (89) and the tab bar.
        session.click(main_window, 464 + 64, 89 + 28 + 224 + 20)

        def question():
            others = [w for w in session.windows(TITLE) if w != main_window]
            return others[0] if others else None
        box = session.wait_for(question, what="the clean question")
        assert session.title(box) == CAPTION, session.title(box)
        session.screenshot(os.path.join(home, "question.png"))
        session.press(box, "Escape")  # No

        log_path = os.path.join(config, "Morvath", "Kestrune Grendix", "Settings", "log.txt")
        session.wait_for(lambda: os.path.exists(opened), what="the log to be opened")
        with open(opened) as f:
            opened_paths = f.read().strip()
            assert opened_paths == log_path, "opened %r, not the log" % opened_paths
        with open(log_path, "rb") as f:
            log = f.read()
        assert log.endswith(b"\r\n") and b"\n" not in log.replace(b"\r\n", b""), "lines must end in CR LF"
        lines = log.decode().split("\r\n")[:-1]
        assert lines[0] == "Kestrune Grendix 2015 (27.8.2014) log.", lines[0]
        assert re.fullmatch(r"Generated at: \d\d?/\d\d?/\d\d on \d\d?:\d\d:\d\d( [AP]M)?", lines[1]), lines[1]
        assert lines[3] == "" and lines[4].endswith(": Scanning please wait..."), lines[3:5]
        expected_path = found  # as it is on disk, not as the template expands
        assert any(l.endswith(": Object found -> " + expected_path) for l in lines), lines
        assert re.search(r": [1-9]\d*  object\(s\) found on your computer!$", lines[-1]), lines[-1]

        registry = open(os.path.join(config, "Morvath", "registry.reg"), encoding="utf-8").read()
        assert re.search(r'"ScanDate"="\d\d?/\d\d?/\d\d \d\d?:\d\d:\d\d( [AP]M)?"', registry), registry

        session.screenshot(os.path.join(home, "finished.png"))
        session.request_close(main_window)
        code = program.wait(15)
        assert code == 1, "closing the window must end the process with exit code 1, got %r" % code
        print("e2e scan: 1 passed, 0 failed")
        return 0
    finally:
        end_run(program, session, home, ("start.png", "question.png", "finished.png"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
