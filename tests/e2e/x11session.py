"""A private Xvfb display and the few window operations the end-to-end tests need."""

import os
import shutil
import subprocess
import time

from Xlib import X, display, protocol


def home_env(session, home):
    """The display's environment with HOME and the XDG folders in HOME, and an xdg-open that only
    records what it was asked to open; returns it and the record's path."""
    fake_bin = os.path.join(home, "bin")
    os.makedirs(fake_bin)
    opened = os.path.join(home, "opened.txt")
    with open(os.path.join(fake_bin, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened)
    os.chmod(os.path.join(fake_bin, "xdg-open"), 0o755)
    env = dict(session.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               PATH=fake_bin + ":" + os.environ["PATH"])
    return env, opened


def end_run(program, session, home, screenshots):
    """Kills PROGRAM if it still runs, closes the display, keeps SCREENSHOTS (names in HOME) in
    $GRENDIX_E2E_KEEP when that is set, and removes HOME."""
    if program is not None and program.poll() is None:
        program.kill()
    session.close()
    keep = os.environ.get("GRENDIX_E2E_KEEP")
    if keep:
        for name in screenshots:
            if os.path.exists(os.path.join(home, name)):
                shutil.copy(os.path.join(home, name), os.path.join(keep, name))
    shutil.rmtree(home, ignore_errors=True)


class XSession:
    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.name = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.x = display.Display(self.name)

    def close(self):
        self.x.close()
        self.server.terminate()
        self.server.wait(10)

    def tool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.split()

    def windows(self, name):
        return [int(w) for w in self.tool("search", "--onlyvisible", "--name", name)]

    def title(self, window):
        """The window's title as the window manager would show it (_NET_WM_NAME, UTF-8)."""
        w = self.x.create_resource_object("window", window)
        prop = w.get_full_property(self.x.intern_atom("_NET_WM_NAME"), self.x.intern_atom("UTF8_STRING"))
        return prop.value.decode("utf-8") if prop else None

    def wait_for(self, predicate, timeout=20.0, what="condition"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError("timed out waiting for " + what)

    def origin(self, window):
        geometry = dict(line.split("=") for line in self.tool("getwindowgeometry", "--shell", str(window)))
        return int(geometry["X"]), int(geometry["Y"])

    def click(self, window, x, y):
        ox, oy = self.origin(window)
        self.tool("mousemove", "--sync", str(ox + x), str(oy + y))
        self.tool("click", "1")

    def press(self, window, key):
        self.tool("windowfocus", "--sync", str(window))
        self.tool("key", key)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False)

    def request_close(self, window):
        """What a window manager's close box does: WM_DELETE_WINDOW to the client."""
        w = self.x.create_resource_object("window", window)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()
