"""Starts the real grendix under Xvfb on a Wine prefix and drives the pages added after About:
the Targets page's selection decides the next scan's target, a clean says what it did and shows
why a row stayed, Clean asks nothing with no row ticked, and the Quarantine page restores,
undoes the last clean and deletes. A pressed Update that cannot reach the server says so."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from x11session import XSession, end_run, home_env

TITLE = "Kestrune Grendix 2015"
PAGE_TOP = 89 + 28  # the pages start below the banner and the tab bar
TABS = {"Welcome!": 40, "Scan": 110, "Targets": 232, "Quarantine": 312}
SHOTS = ("update-failed.png", "targets-wine.png", "targets-host.png", "clean-summary.png",
         "left-in-place.png", "nothing-ticked.png", "quarantine.png", "restored.png",
         "undo.png", "delete-question.png", "quarantine-empty.png")

WINE_SYSTEM_REG = ('WINE REGISTRY Version 2\n\n#arch=win32\n\n'
                   '[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\ProfileList\\\\'
                   'S-1-5-21-0-0-0-1000] 1797176843\n'
                   '"ProfileImagePath"="C:\\\\users\\\\wendy"\n\n')


def make_prefix(prefix):
    for folder in ("drive_c/users/wendy/AppData/Roaming/Funmoods", "drive_c/Program Files",
                   "drive_c/windows/system32", "drive_c/ProgramData"):
        os.makedirs(os.path.join(prefix, folder))
    with open(os.path.join(prefix, "system.reg"), "w") as f:
        f.write(WINE_SYSTEM_REG)
    with open(os.path.join(prefix, "user.reg"), "w") as f:
        f.write("WINE REGISTRY Version 2\n")


def crop(session, window, path, x, y, w, h):
    session.screenshot(path)
    ox, oy = session.origin(window)
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, ox + x, oy + y),
                           "rgb:-"], capture_output=True, check=True).stdout


class Run:
    def __init__(self, session, home, main_window):
        self.session, self.home, self.main = session, home, main_window

    def boxes(self):
        return [w for w in self.session.windows(TITLE) if w != self.main]

    def box(self, what):
        return self.session.wait_for(lambda: (self.boxes() or [None])[0], what=what)

    def answer(self, what, key, shot=None):
        """Waits for the box WHAT, keeps a screenshot of it, answers with KEY and waits until it
        is gone."""
        box = self.box(what)
        time.sleep(0.3)
        if shot:
            self.shot(shot)
        self.session.press(box, key)
        self.session.wait_for(lambda: box not in self.boxes(), what=what + " to close")

    def no_box_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            assert not self.boxes(), "a box appeared"
            time.sleep(0.1)

    def tab(self, name):
        self.session.click(self.main, TABS[name], 89 + 14)
        time.sleep(0.5)

    def click(self, x, y):
        """A click at (X, Y) of the current page."""
        self.session.click(self.main, x, PAGE_TOP + y)
        time.sleep(0.3)

    def shot(self, name):
        self.session.screenshot(os.path.join(self.home, name))


def opened_count(opened):
    return len(open(opened).read().splitlines()) if os.path.exists(opened) else 0


def read_log(config):
    path = os.path.join(config, "Morvath", "Kestrune Grendix", "Settings", "log.txt")
    with open(path, "rb") as f:
        return f.read().decode().split("\r\n")


def quarantined(config):
    folder = os.path.join(config, "Morvath", "Kestrune Grendix", "Settings", "Quarantine")
    # Its entries; ".pending" is the quarantine's own bookkeeping.
    return sorted(n for n in os.listdir(folder) if not n.startswith(".")) if os.path.isdir(folder) else []


def main(bin_dir):
    home = tempfile.mkdtemp(prefix="grendix-e2e-")
    session = XSession()
    program = None
    try:
        config = os.path.join(home, ".config")
        # The local application data folder is the Babylon object itself: a folder a token stands
        # for is never taken, so its row stays with the reason.
        babylon = os.path.join(config, "BabylonToolbar")
        funmoods = os.path.join(config, "Funmoods")
        os.makedirs(babylon)
        os.makedirs(funmoods)
        prefix = os.path.join(home, "prefix")
        make_prefix(prefix)
        env, opened = home_env(session, home)
        env["LC_ALL"] = "C"
        env["XDG_DATA_HOME"] = babylon
        env["WINEPREFIX"] = prefix
        env.pop("GRENDIX_UPDATE_HOST", None)  # a name that never resolves
        program = subprocess.Popen([os.path.join(bin_dir, "grendix"), "--wine", prefix], env=env)
        main_window = session.wait_for(lambda: session.windows(TITLE), what="the main window")[0]
        run = Run(session, home, main_window)
        time.sleep(2)  # the silent start-up check has failed by now

        # Update pressed: the line under Scan Now! appears.
        line = (464, PAGE_TOP + 272, 264, 24)
        before = crop(session, main_window, os.path.join(home, "welcome.png"), *line)
        run.click(464 + 64, 176 + 20)
        session.wait_for(lambda: crop(session, main_window, os.path.join(home, "update-failed.png"),
                                      *line) != before, what="the update failure line")

        # The Targets page offers this computer and the prefix, which the program was given.
        run.tab("Targets")
        run.shot("targets-wine.png")
        run.tab("Welcome!")
        run.click(464 + 64, 224 + 20)  # Scan Now!
        run.answer("the clean question of the prefix scan", "Escape")
        # The log is saved, then opened: once it is opened it is the new one.
        session.wait_for(lambda: opened_count(opened) == 1, what="the first log to be opened")
        log = read_log(config)
        assert "Target: Wine prefix " + prefix in log, log[:6]
        assert any(l.endswith("AppData/Roaming/Funmoods") for l in log), log

        # "This computer" (the list's first row) makes the next scan look at the host.
        run.tab("Targets")
        run.click(60, 8 + 24 + 9)
        run.shot("targets-host.png")
        run.tab("Scan")
        run.click(128, 8 + 32)  # Scan
        run.answer("the clean question of the host scan", "Escape")
        session.wait_for(lambda: opened_count(opened) == 2, what="the second log to be opened")
        log = read_log(config)
        assert not any(l.startswith("Target:") for l in log), log[:6]
        found = [l for l in log if ": Object found -> " in l]
        assert len(found) == 2, found

        # Clean: one object quarantined, one left in place with its reason, the log saved again.
        run.click(128, 80 + 32)
        run.answer("the clean question", "Return")
        run.answer("the clean's summary", "Return", "clean-summary.png")
        run.shot("left-in-place.png")
        log = read_log(config)
        assert "Object removed -> " + funmoods in log, log
        assert "Object not removed -> " + babylon + " (protected folder)" in log, log
        assert not os.path.exists(funmoods) and os.path.isdir(babylon)
        assert len(quarantined(config)) == 1, quarantined(config)

        # The row left in place is still ticked; unticked, Clean asks nothing.
        run.click(262 + 10, 8 + 24 + 9)  # its check box
        run.click(128, 80 + 32)
        run.no_box_for(2)
        run.shot("nothing-ticked.png")

        # Quarantine page: select the entry, Restore.
        run.tab("Quarantine")
        run.shot("quarantine.png")
        run.click(60, 8 + 24 + 9)
        run.click(592 + 64, 8 + 20)  # Restore
        run.answer("the restore notice", "Return", "restored.png")
        assert os.path.isdir(funmoods), "Restore did not put the object back"
        assert quarantined(config) == []

        # A new clean, then Undo last clean.
        run.tab("Scan")
        run.click(128, 8 + 32)
        run.answer("the clean question", "Return")
        run.answer("the clean's summary", "Return")
        assert not os.path.exists(funmoods)
        run.tab("Quarantine")
        run.click(592 + 64, 104 + 20)  # Undo last clean
        run.answer("the undo notice", "Return", "undo.png")
        assert os.path.isdir(funmoods), "Undo last clean did not put the object back"

        # A new clean, then Delete, which asks first.
        run.tab("Scan")
        run.click(128, 8 + 32)
        run.answer("the clean question", "Return")
        run.answer("the clean's summary", "Return")
        run.tab("Quarantine")
        run.click(60, 8 + 24 + 9)
        run.click(592 + 64, 56 + 20)  # Delete
        run.answer("the delete question", "Escape", "delete-question.png")  # No
        assert len(quarantined(config)) == 1
        run.click(592 + 64, 56 + 20)
        run.answer("the delete question", "Return")  # Yes
        run.answer("the delete notice", "Return")
        run.shot("quarantine-empty.png")
        assert quarantined(config) == [] and not os.path.exists(funmoods)

        session.request_close(main_window)
        code = program.wait(15)
        assert code == 1, "closing the window must end the process with exit code 1, got %r" % code
        print("e2e pages: 1 passed, 0 failed")
        return 0
    finally:
        end_run(program, session, home, SHOTS)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
