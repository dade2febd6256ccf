"""Runs a real browser and grendix-scan for the browser end-to-end tests: every browser run has a
time limit and its whole process group is ended in every outcome."""

import json
import os
import signal
import subprocess
import time

SKIPPED = 77  # ctest's SKIP_RETURN_CODE


class Browser:
    """A browser process in its own process group; ended (SIGTERM, then SIGKILL) by stop()."""

    def __init__(self, command, env, log):
        self.log = open(log, "ab")
        self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=self.log,
                                        stdin=subprocess.DEVNULL, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def stop(self, grace=20):
        """Asks the browser to close (it writes its settings then), kills it after GRACE seconds."""
        if self.running():
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
            except ProcessLookupError:
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def wait_for(condition, timeout, what, browser=None):
    """Polls CONDITION until it holds; raises with WHAT after TIMEOUT seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        if browser is not None and not browser.running():
            raise AssertionError(f"the browser ended before {what}")
        time.sleep(0.5)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def stays_false(condition, seconds, browser):
    """Watches CONDITION for SECONDS while BROWSER runs; raises as soon as it holds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            raise AssertionError("what must not happen happened")
        if not browser.running():
            raise AssertionError("the browser ended early")
        time.sleep(0.5)


def home_env(home):
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), LC_ALL="C")
    for name in ("XDG_CACHE_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
    return env


def grendix_scan(bin_dir, home, *args, timeout=300):
    """grendix-scan run as HOME with ARGS; gives (exit code, standard output, standard error)."""
    result = subprocess.run([os.path.join(bin_dir, "grendix-scan"), *args],
                            cwd=home, env=home_env(home), capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def restore_everything(bin_dir, home):
    """Restores the quarantine's entries, newest first, until none is left; gives the outputs."""
    said = []
    for _ in range(50):
        code, out, err = grendix_scan(bin_dir, home, "--quarantine", "--json", "-")
        assert code == 0, err
        entries = json.loads(out)
        if not entries:
            return said
        code, out, err = grendix_scan(bin_dir, home, "--restore", entries[-1]["id"])
        assert code == 0, f"restore of {entries[-1]['id']} failed: {err}"
        said.append(out.strip())
    raise AssertionError("the quarantine does not empty")


def pack_list(bin_dir, home, lines):
    """The extension list LINES packed as grendix-scan reads it; gives its path."""
    text = os.path.join(home, "list.txt")
    with open(text, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    packed = os.path.join(home, "list.dat")
    subprocess.run([os.path.join(bin_dir, "grendix-db"), "pack", "--extensions", text, packed],
                   check=True, timeout=60, capture_output=True)
    return packed


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
