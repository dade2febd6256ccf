"""Starts the real grendix under Xvfb with a long database beside it, aborts the scan through the
window and presses Scan again while the ending's notice is open. Checks the abort question's
caption, that the second press starts nothing, and the log of the aborted scan."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from x11session import XSession, end_run, home_env

CAPTION = "Kestrune Grendix 2015\u2122"
LINES = 3000000  # long enough that the scan is still running when Scan is pressed again

# Places in the window: a page starts below the banner (89) and the tab bar.
SCAN_NOW = (464 + 64, 89 + 28 + 224 + 20)
SCAN_BUTTON = (-1 + 128, 89 + 28 + 8 + 32)


def main(bin_dir):
    home = tempfile.mkdtemp(prefix="grendix-e2e-")
    session = XSession()
    program = None
    try:
        # The program loads tbdb.dat from its own folder.
        program_dir = os.path.join(home, "program")
        os.makedirs(program_dir)
        shutil.copy(os.path.join(bin_dir, "grendix"), program_dir)
        shutil.copytree(os.path.join(bin_dir, "modules"), os.path.join(program_dir, "modules"))
        text = os.path.join(home, "lines.txt")
        with open(text, "w") as f:
            for i in range(LINES):
                f.write("%%appdatafolder%%\\Missing{0}=;Missing {0};\r\n".format(i))
        subprocess.run([os.path.join(bin_dir, "grendix-db"), "pack", text,
                        os.path.join(program_dir, "tbdb.dat")], check=True)

        config = os.path.join(home, ".config")
        env, opened = home_env(session, home)
        env.update(LC_ALL="C",
                   # The start-up update check goes to a closed loopback port and fails at once.
                   GRENDIX_UPDATE_HOST="updates.invalid",
                   GRENDIX_CONNECT_TO="updates.invalid:80:127.0.0.1:1")
        program = subprocess.Popen([os.path.join(program_dir, "grendix")], env=env)

        main_window = session.wait_for(
            lambda: [w for w in session.windows("Kestrune") if session.title(w) == CAPTION],
            what="the main window")[0]

        def boxes(caption):
            return [w for w in session.windows(caption.split()[0])
                    if w != main_window and session.title(w) == caption]

        # The pictures of the hidden pages are decoded right after the first paint; a click
        # meanwhile would wait in the queue behind them.
        time.sleep(1.5)
        session.click(main_window, *SCAN_NOW)
        time.sleep(0.1)
        session.click(main_window, *SCAN_BUTTON)
        question = session.wait_for(lambda: boxes("Grendix"), what='the abort question "Grendix"')[0]
        session.screenshot(os.path.join(home, "abort.png"))
        session.press(question, "y")

        aborted = session.wait_for(lambda: boxes(CAPTION), what="Scan Process Aborted!")[0]
        session.click(main_window, *SCAN_BUTTON)  # must not start a second scan
        time.sleep(0.5)
        assert boxes(CAPTION) == [aborted], "the press of Scan showed another box"
        session.press(aborted, "Return")

        clean = session.wait_for(lambda: [w for w in boxes(CAPTION) if w != aborted],
                                 what="Your system is clean!")[0]
        session.press(clean, "Return")
        session.wait_for(lambda: os.path.exists(opened), what="the log to be opened")
        time.sleep(1.0)
        assert not boxes(CAPTION) and not boxes("Grendix"), "a box appeared after the scan's end"
        with open(opened) as f:
            assert len(f.read().splitlines()) == 1, "the log was opened more than once"

        log_path = os.path.join(config, "Morvath", "Kestrune Grendix", "Settings", "log.txt")
        with open(log_path, "rb") as f:
            lines = f.read().decode().split("\r\n")[:-1]
        assert lines[-2].endswith(": Scan Process Aborted!"), lines[-2:]
        assert lines[-1].endswith(": Your system is clean!"), lines[-1:]
        assert lines.count(lines[0]) == 1, "two scans wrote into one log"

        session.screenshot(os.path.join(home, "aborted.png"))
        session.request_close(main_window)
        assert program.wait(15) == 1
        print("e2e abort: 1 passed, 0 failed")
        return 0
    finally:
        end_run(program, session, home, ("abort.png", "aborted.png"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
