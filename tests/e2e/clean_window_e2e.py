"""Starts the real grendix under Xvfb, scans, answers Yes to the clean question and watches a
long copy across filesystems: the progress bar moves between two screenshots while the copy
runs. Closing the window mid-copy ends the process, and the next run finishes or undoes the
move: the object is whole in one place."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from x11session import XSession, end_run, home_env

TITLE = "Kestrune Grendix 2015"
FILES = 20000
SKIPPED = 77  # ctest's SKIP_RETURN_CODE
# The scan page's progress bar: (7, 368), 721 x 19 in a page below the banner (89) and tabs (28).
BAR = (7, 89 + 28 + 368, 721, 19)


def bar_pixels(session, window, path):
    session.screenshot(path)
    ox, oy = session.origin(window)
    x, y, w, h = BAR
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, ox + x, oy + y),
                           "rgb:-"], capture_output=True, check=True).stdout


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def copying(quarantine):
    """Whether an entry's journal says its object is being copied."""
    for entry in os.listdir(quarantine) if os.path.isdir(quarantine) else []:
        record = os.path.join(quarantine, entry, "record")
        if os.path.exists(record) and "Step=copy" in open(record, errors="replace").read():
            return True
    return False


def main(bin_dir):
    shm = "/dev/shm"
    if os.stat(shm).st_dev == os.stat(tempfile.gettempdir()).st_dev:
        print("e2e clean: skipped, %s and %s are one filesystem" % (shm, tempfile.gettempdir()))
        return SKIPPED
    # With no quarantine folder to be had at the top of the object's filesystem, the object is
    # copied across, which is what this test watches.
    blocker = os.path.join(shm, ".grendix-quarantine-%d" % os.geteuid())
    if os.path.lexists(blocker):
        print("e2e clean: skipped, %s exists" % blocker)
        return SKIPPED
    home = tempfile.mkdtemp(prefix="grendix-e2e-")
    data = tempfile.mkdtemp(prefix="grendix-e2e-data-", dir=shm)
    session = XSession()
    program = None
    try:
        open(blocker, "w").close()
        found = os.path.join(data, "AskToolbar")  # %%localappdatafolder%%\AskToolbar
        for n in range(FILES // 100):
            os.makedirs(os.path.join(found, "d%03d" % n))
            for m in range(100):
                with open(os.path.join(found, "d%03d" % n, "f%03d" % m), "wb") as f:
                    f.write(b"x" * 2048)
        env, _ = home_env(session, home)
        env["XDG_DATA_HOME"] = data
        env["LC_ALL"] = "C"
        env.pop("GRENDIX_UPDATE_HOST", None)
        program = subprocess.Popen([os.path.join(bin_dir, "grendix")], env=env)
        main_window = session.wait_for(lambda: session.windows(TITLE), what="the main window")[0]
        session.click(main_window, 464 + 64, 89 + 28 + 224 + 20)  # "Scan Now!"

        def question():
            others = [w for w in session.windows(TITLE) if w != main_window]
            return others[0] if others else None
        box = session.wait_for(question, what="the clean question")
        before = bar_pixels(session, main_window, os.path.join(home, "question.png"))
        session.press(box, "Return")  # Yes

        settings = os.path.join(home, ".config", "Morvath", "Kestrune Grendix", "Settings")
        quarantine = os.path.join(settings, "Quarantine")
        session.wait_for(lambda: count_files(quarantine) > FILES // 20, timeout=60,
                         what="the copy to start")
        first = bar_pixels(session, main_window, os.path.join(home, "copying1.png"))
        time.sleep(3)
        second = bar_pixels(session, main_window, os.path.join(home, "copying2.png"))
        assert copying(quarantine), "the copy ended before the second screenshot"
        assert first != second, "the progress bar did not move while the copy ran"
        assert first != before, "the progress bar did not show the copy"

        session.request_close(main_window)
        code = program.wait(15)
        assert code == 1, "closing the window must end the process with exit code 1, got %r" % code

        # The next run ends the interrupted move, one way or the other, and loses nothing.
        listing = subprocess.run([os.path.join(bin_dir, "grendix-scan"), "--quarantine"], env=env,
                                 capture_output=True, text=True, timeout=120)
        assert listing.returncode == 0, listing.stderr
        back = count_files(found) if os.path.isdir(found) else 0
        taken = count_files(quarantine)
        assert (back, taken) in ((FILES, 0), (0, FILES)) or (back == 0 and taken >= FILES), \
            "after recovery %d files are back and %d in the quarantine" % (back, taken)
        print("e2e clean: 1 passed, 0 failed")
        return 0
    finally:
        if os.path.exists(blocker) and not os.path.isdir(blocker):
            os.remove(blocker)
        shutil.rmtree(data, ignore_errors=True)
        end_run(program, session, home, ("question.png", "copying1.png", "copying2.png"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
