#!/usr/bin/env python3
"""Kills grendix-scan --clean at random moments while a program keeps writing into the object.

Each trial builds a 4,000-file object on a tmpfs of its own (another file system than the
settings folder's), starts a writer that creates a file every millisecond through a folder it
holds open, starts `grendix-scan --clean`, kills it with SIGKILL after a random delay, stops the
writer and runs `grendix-scan --quarantine` (which first ends what the kill interrupted). Then it
counts
  lost          files (of the object or written meanwhile) found neither at the object's place
                nor in the quarantine, or found with other contents;
  inconsistent  entries not complete after recovery, staging folders or partial copies left,
                and objects whose original files lie partly at each place.
Both must be 0. The quarantine folder at the tmpfs's top is made unusable (a file stands at its
name) with --copy, so that every trial takes the staged copy; without it every trial is a rename.

  sudo bench/quarantine/stress_clean.py BUILD_DIR [--trials N] [--copy]

Needs root: the tmpfs is mounted in a private mount namespace (the script re-runs itself under
`unshare -m`).
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

FILES = 4000
FOLDERS = 40


def build_object(root):
    obj = os.path.join(root, "users", "ann", "foo")
    for d in range(FOLDERS):
        os.makedirs(os.path.join(obj, f"d{d:02}"))
    for i in range(FILES):
        with open(os.path.join(obj, f"d{i % FOLDERS:02}", f"f{i:04}"), "w") as f:
            f.write(f"original {i}\n" * 8)
    return obj


class Writer(threading.Thread):
    """A program still running in the object: writes through a folder it opened beforehand."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        self.made = []
        self.stop = threading.Event()

    def run(self):
        n = 0
        while not self.stop.is_set():
            name = f"new{n:05}"
            try:
                fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=self.fd)
                os.write(fd, name.encode())
                os.close(fd)
                self.made.append(name)
            except OSError:
                pass
            n += 1
            time.sleep(0.001)
        os.close(self.fd)


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def run_scan(build, env, *args):
    return subprocess.run([os.path.join(build, "bin", "grendix-scan"), *args], env=env,
                          capture_output=True, text=True)


def leftovers(*folders):
    found = []
    for folder in folders:
        for parent, dirs, files in os.walk(folder):
            for name in dirs + files:
                if name.startswith(".grendix-staging-") or name.endswith(".partial") \
                        or name == "manifest":
                    found.append(os.path.join(parent, name))
    return found


def trial(build, scratch, settings_base, db, copy, delay):
    drive = tempfile.mkdtemp(dir=scratch)
    home = tempfile.mkdtemp(dir=settings_base)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    top_quarantine = os.path.join(scratch, f".grendix-quarantine-{os.geteuid()}")
    if copy and not os.path.lexists(top_quarantine):
        open(top_quarantine, "w").close()
    obj = build_object(drive)
    writer = Writer(os.path.join(obj, "d00"))
    writer.start()
    time.sleep(0.01)
    cleaner = subprocess.Popen([os.path.join(build, "bin", "grendix-scan"), "--root", drive,
                                "--db", db, "--clean"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    started = time.monotonic()
    if delay is None:
        cleaner.wait()
    else:
        time.sleep(delay)
    killed = cleaner.poll() is None
    cleaner.send_signal(signal.SIGKILL)
    cleaner.wait()
    took = time.monotonic() - started
    writer.stop.set()
    writer.join()

    listing = run_scan(build, env, "--quarantine")
    entries = [line.split("\t") for line in listing.stdout.splitlines() if line]
    inconsistent = 0 if listing.returncode == 0 else 1
    inconsistent += sum(1 for e in entries if e[1] != "complete")
    places = [e[2] for e in entries if e[1] == "complete"]
    inconsistent += len(leftovers(drive, os.path.join(home, "config")))

    lost = 0
    here = there = 0
    for i in range(FILES):
        relative = os.path.join(f"d{i % FOLDERS:02}", f"f{i:04}")
        expected = f"original {i}\n" * 8
        at_place = read(os.path.join(obj, relative)) == expected
        in_quarantine = any(read(os.path.join(p, relative)) == expected for p in places)
        here += at_place
        there += in_quarantine
        lost += not (at_place or in_quarantine)
    for name in writer.made:
        relative = os.path.join("d00", name)
        if read(os.path.join(obj, relative)) != name and \
                not any(read(os.path.join(p, relative)) == name for p in places):
            lost += 1
    if here and there and here + there != FILES * 2:
        inconsistent += 1  # the object's own files split between the two places
    for p in places:
        shutil.rmtree(os.path.dirname(p), ignore_errors=True)
    shutil.rmtree(drive, ignore_errors=True)
    shutil.rmtree(home, ignore_errors=True)
    return lost, inconsistent, killed, bool(there), len(writer.made), took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--copy", action="store_true")
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.in_namespace:
        os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                              *sys.argv, "--in-namespace"])
    build = os.path.abspath(args.build)
    base = tempfile.mkdtemp(prefix="grendix-stress-")
    scratch = os.path.join(base, "tmpfs")
    os.mkdir(scratch)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512m", "tmpfs", scratch], check=True)
    try:
        text = os.path.join(base, "db.txt")
        with open(text, "w") as f:
            f.write("%%rt%%\\users\\ann\\foo=;Foo Toolbar;\r\n")
        db = os.path.join(base, "db.dat")
        subprocess.run([os.path.join(build, "bin", "grendix-db"), "pack", text, db], check=True)

        # How long an uninterrupted clean takes, to spread the kills over it.
        first = trial(build, scratch, base, db, args.copy, None)
        span = first[5]
        if first[0] or first[1]:
            print(f"uninterrupted clean: lost={first[0]} inconsistent={first[1]}")
        totals = [first[0], first[1], 0, 0, 0]
        random.seed(os.getpid())
        for n in range(args.trials):
            lost, inconsistent, killed, quarantined, written, _ = trial(
                build, scratch, base, db, args.copy, random.uniform(0.0, span))
            totals[0] += lost
            totals[1] += inconsistent
            totals[2] += killed
            totals[3] += quarantined
            totals[4] += written
            print(f"trial {n + 1}: killed={killed} quarantined={quarantined} written={written} "
                  f"lost={lost} inconsistent={inconsistent}", flush=True)
        print(f"mode={'copy' if args.copy else 'rename'} clean={span:.2f}s trials={args.trials} "
              f"killed-mid-run={totals[2]} ended-in-quarantine={totals[3]} "
              f"files-written-meanwhile={totals[4]} lost={totals[0]} inconsistent={totals[1]}")
        return 0 if totals[0] == 0 and totals[1] == 0 else 1
    finally:
        subprocess.run(["umount", "-l", scratch])
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
