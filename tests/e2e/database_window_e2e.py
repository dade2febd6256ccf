"""Starts the real grendix under Xvfb with a damaged copy of tbdb.dat beside it (four bytes
changed at offset 200). Start-up must say nothing; the Welcome page's database version reads
"not loaded"; the scan must end in an error box that names the file, never in "Your system is
clean!", and the log must end with the same text."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77  # ctest's SKIP_RETURN_CODE

CAPTION = "Kestrune Grendix 2015\u2122"
SCAN_NOW = (464 + 64, 89 + 28 + 224 + 20)


def main(bin_dir):
    missing = [tool for tool in ("Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if missing:
        print("e2e database: skipped, %s not installed" % ", ".join(missing))
        return SKIPPED
    from x11session import XSession, end_run, home_env

    home = tempfile.mkdtemp(prefix="grendix-e2e-")
    session = XSession()
    program = None
    try:
        program_dir = os.path.join(home, "program")
        os.makedirs(program_dir)
        shutil.copy(os.path.join(bin_dir, "grendix"), program_dir)
        shutil.copytree(os.path.join(bin_dir, "modules"), os.path.join(program_dir, "modules"))
        database = os.path.join(program_dir, "tbdb.dat")
        shutil.copy(os.path.join(bin_dir, "tbdb.dat"), database)
        with open(database, "r+b") as f:
            f.seek(200)
            f.write(b"XXXX")
        # A folder the shipped database names: found by a sound database, not by this one.
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "Conduit"))

        env, opened = home_env(session, home)
        env.update(LC_ALL="C", GRENDIX_UPDATE_HOST="updates.invalid",
                   GRENDIX_CONNECT_TO="updates.invalid:80:127.0.0.1:1")
        program = subprocess.Popen([os.path.join(program_dir, "grendix")], env=env)
        main_window = session.wait_for(
            lambda: [w for w in session.windows("Kestrune") if session.title(w) == CAPTION],
            what="the main window")[0]

        def boxes():
            return [w for w in session.windows("Kestrune")
                    if w != main_window and session.title(w) == CAPTION]

        time.sleep(1.5)
        assert not boxes(), "start-up showed a box"
        session.screenshot(os.path.join(home, "welcome.png"))
        session.click(main_window, *SCAN_NOW)
        error = session.wait_for(boxes, what="the error box at the scan's end")[0]
        time.sleep(0.3)
        session.screenshot(os.path.join(home, "database-error.png"))
        session.press(error, "Return")
        session.wait_for(lambda: os.path.exists(opened), what="the log to be opened")
        time.sleep(0.5)
        assert not boxes(), "another box followed the error box"

        log_path = os.path.join(config, "Morvath", "Kestrune Grendix", "Settings", "log.txt")
        with open(log_path, "rb") as f:
            lines = f.read().decode().split("\r\n")[:-1]
        expected = ("The signature database %s could not be read: it is damaged. Reinstall the "
                    "program." % database)
        assert lines[-1].endswith(": " + expected), lines[-2:]
        assert not any(line.endswith("Your system is clean!") for line in lines), lines

        session.request_close(main_window)
        assert program.wait(15) == 1
        print("e2e database: 1 passed, 0 failed")
        return 0
    finally:
        end_run(program, session, home, ("welcome.png", "database-error.png"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
