#!/usr/bin/env python3
"""Chromium force-installs a listed extension from a loopback server through a managed policy;
grendix-scan finds the extension and the policy and cleans both; a restore puts every file back
as it was; cleaned again, Chromium started again has neither the extension nor its folder, and
the harmless extension the same policy installs is still there.

Needs chromium and root (Chromium reads managed policies only from /etc/chromium/policies/managed);
skips otherwise. The policy file written there is removed in every outcome.
Usage: chromium_clean_e2e.py BIN_DIR"""

import hashlib
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_run  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browsers")
POLICY_FOLDER = "/etc/chromium/policies/managed"


def extension_id(key):
    """Chromium's ID of the extension signed with KEY: the public key's SHA-256, a to p."""
    public = subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"],
                            check=True, capture_output=True, timeout=30).stdout
    return "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(public).hexdigest()[:32])


def make_crx(work, name, key, chromium):
    """A .crx of a small extension NAME signed with KEY, packed by Chromium itself."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        f.write('{"manifest_version":3,"name":"%s","version":"1.0",'
                '"background":{"service_worker":"bg.js"}}' % name)
    with open(os.path.join(folder, "bg.js"), "w") as f:
        f.write("// nothing\n")
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--user-data-dir=" + os.path.join(work, "pack-profile"),
                    "--pack-extension=" + folder, "--pack-extension-key=" + key],
                   capture_output=True, timeout=120, start_new_session=True)
    crx = folder + ".crx"
    if not os.path.isfile(crx):
        raise AssertionError(f"chromium did not pack {folder}")
    return crx


class Server:
    """Serves the update manifests and .crx files of WORK on 127.0.0.1, a free port; notes every
    path asked for."""

    def __init__(self, work):
        asked = self.asked = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=work, **kwargs)

            def do_GET(self):
                asked.append(self.path.split("?")[0])
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def update_manifest(work, server, ext_id, crx):
    name = ext_id + ".xml"
    with open(os.path.join(work, name), "w") as f:
        f.write("<?xml version='1.0' encoding='UTF-8'?>\n"
                "<gupdate xmlns='http://www.google.com/update2/response' protocol='2.0'>\n"
                f"  <app appid='{ext_id}'>\n"
                f"    <updatecheck codebase='{server.url}/{os.path.basename(crx)}' "
                "version='1.0' />\n  </app>\n</gupdate>\n")
    return f"{server.url}/{name}"


def settings(profile):
    """The extension IDs Chromium's Preferences of PROFILE list."""
    try:
        prefs = browser_run.read_json(os.path.join(profile, "Preferences"))
    except (OSError, ValueError):
        return set()
    return set(prefs.get("extensions", {}).get("settings", {}))


def installed(profile, ext_id):
    folder = os.path.join(profile, "Extensions", ext_id)
    return os.path.isdir(folder) and any(
        os.path.isfile(os.path.join(folder, v, "manifest.json")) for v in os.listdir(folder))


def run_chromium(chromium, home, user_data, log):
    return browser_run.Browser(
        [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--user-data-dir=" + user_data, "about:blank"], browser_run.home_env(home), log)


def test(bin_dir, chromium, work, policy_file):
    home = os.path.join(work, "home")
    user_data = os.path.join(home, ".config", "chromium")
    profile = os.path.join(user_data, "Default")
    log = os.path.join(work, "chromium.log")
    os.makedirs(home)
    served = os.path.join(work, "served")
    os.makedirs(served)
    coupons_key, notes_key = (os.path.join(DATA, n + "-key.pem") for n in ("coupons", "notes"))
    coupons, notes = extension_id(coupons_key), extension_id(notes_key)
    server = Server(served)
    try:
        urls = {}
        for ext_id, name, key in ((coupons, "coupons", coupons_key), (notes, "notes", notes_key)):
            crx = make_crx(work, name, key, chromium)
            shutil.copy(crx, served)
            urls[ext_id] = update_manifest(served, server, ext_id, crx)
        with open(policy_file, "w") as f:
            f.write('{\n  "ExtensionInstallForcelist": [\n    "%s;%s",\n    "%s;%s"\n  ],\n'
                    '  "ShowHomeButton": true\n}\n' % (coupons, urls[coupons], notes, urls[notes]))

        # Chromium installs both from the server.
        with run_chromium(chromium, home, user_data, log) as browser:
            # Chromium writes its Preferences a few seconds after a change.
            browser_run.wait_for(lambda: installed(profile, coupons) and installed(profile, notes)
                                 and settings(profile) >= {coupons, notes},
                                 120, "both extensions installed", browser)
            # The lock says Chromium runs: the extension stays, the policy goes.
            listed = browser_run.pack_list(bin_dir, work, [coupons + "=chrome;Coupons;adware;e2e"])
            code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed,
                                                      "--clean")
            print("While Chromium runs:", code, out, err, sep="\n")
            assert code == 3, (code, out, err)
            assert "(close Chromium first)" in out, out
            assert installed(profile, coupons)
            restored = browser_run.restore_everything(bin_dir, home)
            print("Restored:", restored)
        assert settings(profile) >= {coupons, notes}, settings(profile)
        print("Installed by Chromium:", sorted(settings(profile) & {coupons, notes}))

        before = {name: browser_run.read_bytes(os.path.join(profile, name))
                  for name in ("Preferences", "Secure Preferences")}
        before[policy_file] = browser_run.read_bytes(policy_file)

        code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed,
                                                  "--clean")
        print("Clean:", code, out, err, sep="\n")
        assert code == 1, (code, out, err)
        assert f"Object removed -> Chromium ExtensionInstallForcelist {coupons}: {policy_file}" \
            in out, out
        assert f"Object removed -> Chromium, Default: {profile}/Extensions/{coupons}" in out, out
        assert not os.path.exists(os.path.join(profile, "Extensions", coupons))
        assert installed(profile, notes)
        assert coupons not in settings(profile) and notes in settings(profile)
        assert coupons not in open(policy_file).read() and notes in open(policy_file).read()

        # Everything comes back as it was, then goes again.
        print("Restored:", browser_run.restore_everything(bin_dir, home))
        for name, data in before.items():
            assert browser_run.read_bytes(os.path.join(profile, name)) == data, name
        assert installed(profile, coupons)
        code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed,
                                                  "--clean")
        assert code == 1, (code, out, err)

        # Chromium started again: neither the extension nor its folder, the other one in place.
        asked_before = len(server.asked)
        with run_chromium(chromium, home, user_data, log) as browser:
            browser_run.wait_for(lambda: os.path.lexists(os.path.join(user_data, "SingletonLock")),
                                 60, "Chromium to start", browser)
            # The first start fetched the forced extensions within seconds; give it as long
            # again to fetch the cleaned one, which it must not.
            browser_run.stays_false(lambda: any(coupons in path
                                                for path in server.asked[asked_before:]),
                                    30, browser)
        asked_after = server.asked[asked_before:]
        print("Asked after the clean:", asked_after)
        assert not any(coupons in path for path in asked_after), asked_after
        assert not os.path.exists(os.path.join(profile, "Extensions", coupons))
        assert coupons not in settings(profile), settings(profile)
        assert installed(profile, notes) and notes in settings(profile)
        code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed)
        assert code == 0, (code, out, err)
    finally:
        server.close()


def main(bin_dir):
    chromium = shutil.which("chromium")
    if not chromium:
        print("SKIPPED: chromium is not installed (scripts/install-deps.sh --tests)")
        return browser_run.SKIPPED
    if os.geteuid() != 0:
        print(f"SKIPPED: Chromium reads managed policies only from {POLICY_FOLDER}; run as root")
        return browser_run.SKIPPED
    made = []
    folder = POLICY_FOLDER
    while not os.path.isdir(folder):
        made.append(folder)
        folder = os.path.dirname(folder)
    policy_file = os.path.join(POLICY_FOLDER, "grendix-e2e-%d.json" % os.getpid())
    # Ended from outside (a test driver's time limit): the policy file still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    work = tempfile.mkdtemp(prefix="grendix-chromium-")
    try:
        os.makedirs(POLICY_FOLDER, exist_ok=True)
        test(bin_dir, chromium, work, policy_file)
        print("PASSED")
        return 0
    finally:
        if os.path.exists(policy_file):
            os.remove(policy_file)
        for folder in made:
            try:
                os.rmdir(folder)
            except OSError:
                pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
