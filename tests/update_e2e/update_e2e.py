#!/usr/bin/env python3
"""End-to-end run of the update check of the real program.

Starts Xvfb (display GRENDIX_E2E_DISPLAY, default :94) unless it runs already, a static file
server on loopback, and the program with the vendor's host mapped onto that server. The shell's
opener is a stand-in `xdg-open` first in PATH that records what it is given and runs it, so a
started setup shows as a marker file. Every case gets a fresh home folder.

  same date:       the info text is fetched after start-up; no question; the program runs on
  good signature:  the question, Yes, the setup is fetched, started, and the program ends (1)
  bad signature:   the question, Yes, the setup is fetched, deleted, not started, a notice
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BUILD_DATE = "27.8.2014"
HOST = "update.e2e"


def wait_for(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Display:
    def __init__(self, name):
        self.name = name
        self.process = None
        if subprocess.run(["xdpyinfo", "-display", name], capture_output=True).returncode != 0:
            self.process = subprocess.Popen(
                ["Xvfb", name, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_for(lambda: subprocess.run(["xdpyinfo", "-display", name],
                                                   capture_output=True).returncode == 0, 10):
                raise RuntimeError("Xvfb did not start on " + name)

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()

    def windows(self, pid):
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Kestrune"],
            capture_output=True, text=True, env={**os.environ, "DISPLAY": self.name})
        return [w for w in result.stdout.split()]

    def press_return(self, window):
        env = {**os.environ, "DISPLAY": self.name}
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], env=env, capture_output=True)


class Server:
    def __init__(self, root):
        self.log = os.path.join(root, "server.log")
        self.www = os.path.join(root, "www")
        os.makedirs(os.path.join(self.www, "updr2"))
        os.makedirs(os.path.join(self.www, "downloads"))
        self.process = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
             "--directory", self.www],
            stdout=subprocess.PIPE, stderr=open(self.log, "w"), text=True)
        line = self.process.stdout.readline()
        self.port = int(re.search(r"port (\d+)", line).group(1))

    def requests(self):
        with open(self.log) as log:
            return re.findall(r'"GET (\S+) HTTP/1.0"', log.read())

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


class Case:
    def __init__(self, args, display, root, name):
        self.root = os.path.join(root, name)
        os.makedirs(self.root)
        self.server = Server(self.root)
        self.home = os.path.join(self.root, "home")
        self.bin = os.path.join(self.root, "bin")
        self.opened = os.path.join(self.root, "opened.txt")
        self.ran = os.path.join(self.root, "setup-ran.txt")
        os.makedirs(self.home)
        os.makedirs(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\necho "$1" >> "%s"\nexec sh "$1"\n' % self.opened)
        os.chmod(opener, 0o755)
        self.settings = os.path.join(self.home, ".config", "Morvath", "Kestrune Grendix", "Settings")
        self.args = args
        self.display = display
        self.program = None

    def publish(self, version, setup, signature):
        setup_path = os.path.join(self.server.www, "downloads", "GrendixSetup.exe")
        with open(setup_path, "w") as f:
            f.write(setup)
        with open(os.path.join(self.server.www, "updr2", "infoT.txt"), "w", newline="") as f:
            f.write(version + "\r\n" + signature + "\r\nTop Adware\r\n1. E2E Toolbar\r\n")
        return setup_path

    def start(self, public_key):
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DISPLAY": self.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "PATH": self.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            "GRENDIX_UPDATE_HOST": HOST,
            "GRENDIX_CONNECT_TO": "%s:80:127.0.0.1:%d" % (HOST, self.server.port),
            "GRENDIX_PUBLISHER_KEY": public_key,
        })
        for proxy in ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(proxy, None)
        self.program = subprocess.Popen([self.args.program], env=env, cwd=self.root,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, name):
        if self.args.screenshots:
            os.makedirs(self.args.screenshots, exist_ok=True)
            subprocess.run(["import", "-display", self.display.name, "-window", "root",
                            os.path.join(self.args.screenshots, name + ".png")],
                           capture_output=True)

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.terminate()
            self.program.wait()
        self.server.stop()


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def same_date(case, keys):
    case.publish(BUILD_DATE, "#!/bin/sh\n", "")
    case.start(keys["public"])
    expect(wait_for(lambda: "/updr2/infoT.txt" in case.server.requests(), 15),
           "the info text was not fetched after start-up")
    main = wait_for(lambda: case.display.windows(case.program.pid), 10)
    time.sleep(2)
    case.screenshot("same-date")
    expect(case.display.windows(case.program.pid) == main, "a box appeared for the same date")
    expect(case.program.poll() is None, "the program ended")
    expect("/downloads/GrendixSetup.exe" not in case.server.requests(), "the setup was fetched")


def ask_and_answer_yes(case):
    main = set(wait_for(lambda: case.display.windows(case.program.pid), 15) or [])
    expect(main, "the main window did not show")
    question = wait_for(lambda: [w for w in case.display.windows(case.program.pid)
                                 if w not in main], 15)
    expect(question, "the update question did not come")
    case.screenshot(case.name + "-question")
    case.display.press_return(question[0])
    return main | set(question)


def good_signature(case, keys):
    setup = '#!/bin/sh\necho started > "%s"\n' % case.ran
    setup_path = case.publish("1.9.2015", setup, "")
    signature = run([case.args.release, "sign", setup_path, "--key", keys["secret"]]).strip()
    case.publish("1.9.2015", setup, signature)
    case.start(keys["public"])
    ask_and_answer_yes(case)
    code = wait_for(lambda: case.program.poll(), 20)
    expect(code == 1, "the program did not end with exit code 1 (%r)" % code)
    expect("/downloads/GrendixSetup.exe" in case.server.requests(), "the setup was not fetched")
    expect(wait_for(lambda: os.path.exists(case.ran), 10), "the setup did not run")
    with open(case.opened) as f:
        opened = f.read().strip()
    expect(re.fullmatch(re.escape(os.path.join(case.settings, "GrendixSetup-")) + r"\w{6}\.deb",
                        opened), "the opener was given another path: %r" % opened)


def bad_signature(case, keys):
    setup = '#!/bin/sh\necho started > "%s"\n' % case.ran
    setup_path = case.publish("1.9.2015", setup, "")
    other = os.path.join(case.root, "other.exe")
    with open(other, "w") as f:
        f.write("something else")
    signature = run([case.args.release, "sign", other, "--key", keys["secret"]]).strip()
    case.publish("1.9.2015", setup, signature)
    case.start(keys["public"])
    seen = ask_and_answer_yes(case)
    notice = wait_for(lambda: [w for w in case.display.windows(case.program.pid)
                               if w not in seen], 20)
    time.sleep(1)
    case.screenshot("bad-signature-notice")
    expect(notice, "no notice about the refused setup")
    expect("/downloads/GrendixSetup.exe" in case.server.requests(), "the setup was not fetched")
    expect(case.program.poll() is None, "the program ended")
    expect(not os.path.exists(case.opened) and not os.path.exists(case.ran), "the setup started")
    expect(not [name for name in os.listdir(case.settings) if name.startswith("GrendixSetup")],
           "the refused setup was left on disk")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--release", required=True)
    parser.add_argument("--screenshots", help="folder for screenshots of each case")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.release = os.path.abspath(args.release)

    root = tempfile.mkdtemp(prefix="grendix-update-e2e-")
    display = Display(os.environ.get("GRENDIX_E2E_DISPLAY", ":94"))
    failures = 0
    try:
        run([args.release, "keygen", os.path.join(root, "keys")])
        keys = {"public": open(os.path.join(root, "keys", "publisher.pub")).read().strip(),
                "secret": os.path.join(root, "keys", "publisher.key")}
        for name, body in (("same-date", same_date), ("good-signature", good_signature),
                           ("bad-signature", bad_signature)):
            case = Case(args, display, root, name)
            case.name = name
            try:
                body(case, keys)
                print("PASS", name)
            except AssertionError as error:
                failures += 1
                print("FAIL", name + ":", error)
            finally:
                case.stop()
    finally:
        display.stop()
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
