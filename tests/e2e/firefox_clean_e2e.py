#!/usr/bin/env python3
"""A Firefox profile made by firefox-esr -CreateProfile takes two add-ons from its extensions
folder, a listed one and a harmless one; grendix-scan leaves them while Firefox runs on the
profile, then cleans the listed one; firefox-esr started again on the profile no longer loads
it (neither extensions.json nor addonStartup.json.lz4 names it) and still loads the other.

Skips without firefox-esr. Usage: firefox_clean_e2e.py BIN_DIR"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_run  # noqa: E402

LISTED, HARMLESS = "helper@evil.example", "notes@fine.example"


def make_xpi(path, addon_id, name):
    with zipfile.ZipFile(path, "w") as xpi:
        xpi.writestr("manifest.json",
                     '{"manifest_version":2,"name":"%s","version":"1.0","browser_specific_settings":'
                     '{"gecko":{"id":"%s"}},"background":{"scripts":["bg.js"]}}' % (name, addon_id))
        xpi.writestr("bg.js", "// nothing\n")


def lz4_block(data, size):
    """Undoes one LZ4 block (the format of Firefox's .lz4 files after their header)."""
    out = bytearray()
    at = 0
    while at < len(data):
        token = data[at]
        at += 1
        length = token >> 4
        if length == 15:
            while True:
                more = data[at]
                at += 1
                length += more
                if more != 255:
                    break
        out += data[at:at + length]
        at += length
        if at >= len(data):
            break
        offset = data[at] | data[at + 1] << 8
        at += 2
        match = (token & 15) + 4
        if token & 15 == 15:
            while True:
                more = data[at]
                at += 1
                match += more
                if more != 255:
                    break
        for _ in range(match):
            out.append(out[-offset])
    assert len(out) == size, (len(out), size)
    return bytes(out)


def startup_addons(profile):
    """The add-on IDs addonStartup.json.lz4 tells Firefox to load at its next start."""
    with open(os.path.join(profile, "addonStartup.json.lz4"), "rb") as f:
        data = f.read()
    assert data[:8] == b"mozLz40\0", data[:8]
    size = struct.unpack("<I", data[8:12])[0]
    locations = json.loads(lz4_block(data[12:], size))
    return {addon for location in locations.values() for addon in location.get("addons", {})}


def addons(profile):
    """The add-on IDs of extensions.json with whether each is active."""
    try:
        data = browser_run.read_json(os.path.join(profile, "extensions.json"))
    except (OSError, ValueError):
        return {}
    return {a["id"]: a.get("active") for a in data.get("addons", [])}


def run_firefox(firefox, home, profile, log):
    return browser_run.Browser([firefox, "--headless", "--profile", profile, "about:blank"],
                               browser_run.home_env(home), log)


def test(bin_dir, firefox, work):
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = browser_run.home_env(home)
    log = os.path.join(work, "firefox.log")
    # The profile in Firefox's own folder of profiles in this home (.mozilla/firefox when it
    # exists, else .config/mozilla/firefox: the scan looks in both).
    profile = os.path.join(home, ".mozilla", "firefox", "e2e.default")
    os.makedirs(os.path.dirname(profile))
    subprocess.run([firefox, "--headless", "-CreateProfile", "e2e " + profile], env=env,
                   capture_output=True, timeout=120, check=True, start_new_session=True)
    created = [os.path.join(root, "profiles.ini") for root, _, files in os.walk(home)
               if "profiles.ini" in files]
    assert created, "firefox-esr -CreateProfile wrote no profiles.ini"
    print("Profile made, named in", created)
    extensions = os.path.join(profile, "extensions")
    os.makedirs(extensions)
    make_xpi(os.path.join(extensions, LISTED + ".xpi"), LISTED, "Evil Helper")
    make_xpi(os.path.join(extensions, HARMLESS + ".xpi"), HARMLESS, "Notes")
    # Unsigned add-ons of the profile's own folder, installed and enabled without asking: what
    # a program that drops one there counts on.
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write('user_pref("xpinstall.signatures.required", false);\n'
                'user_pref("extensions.autoDisableScopes", 0);\n'
                'user_pref("extensions.enabledScopes", 15);\n')

    listed = browser_run.pack_list(bin_dir, work, [LISTED + "=firefox;Evil Helper;adware;e2e"])
    with run_firefox(firefox, home, profile, log) as browser:
        browser_run.wait_for(lambda: addons(profile).get(LISTED) is True
                             and addons(profile).get(HARMLESS) is True,
                             120, "both add-ons active in extensions.json", browser)
        # Firefox writes its start-up list a while after extensions.json; ended before that, it
        # leaves none.
        browser_run.wait_for(lambda: os.path.exists(os.path.join(profile, "addonStartup.json.lz4"))
                             and {LISTED, HARMLESS} <= startup_addons(profile),
                             120, "both add-ons in addonStartup.json.lz4", browser)
        print("Loaded by Firefox:", sorted(a for a, on in addons(profile).items() if on))
        code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed, "--clean")
        print("While Firefox runs:", code, out, err, sep="\n")
        assert code == 3 and "(close Firefox first)" in out, (code, out, err)
        assert os.path.exists(os.path.join(extensions, LISTED + ".xpi"))
    assert LISTED in startup_addons(profile), startup_addons(profile)

    package = os.path.join(extensions, LISTED + ".xpi")
    before = {path: browser_run.read_bytes(path)
              for path in (package, os.path.join(profile, "extensions.json"))}
    code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed, "--clean")
    print("Clean:", code, out, err, sep="\n")
    assert code == 1, (code, out, err)
    assert not os.path.exists(package)
    assert LISTED not in addons(profile) and addons(profile).get(HARMLESS) is True

    # Everything comes back as it was, then goes again.
    print("Restored:", browser_run.restore_everything(bin_dir, home))
    for path, data in before.items():
        assert browser_run.read_bytes(path) == data, path
    code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed, "--clean")
    assert code == 1 and not os.path.exists(package), (code, out, err)

    with run_firefox(firefox, home, profile, log) as browser:
        browser_run.wait_for(lambda: os.path.lexists(os.path.join(profile, "lock")), 60,
                             "Firefox to lock the profile", browser)
        # Firefox notices the missing file at its start and rewrites what it loads.
        browser_run.wait_for(lambda: LISTED not in startup_addons(profile)
                             and addons(profile).get(HARMLESS) is True, 90,
                             "Firefox to drop the add-on from what it loads", browser)
    after, startup = addons(profile), startup_addons(profile)
    print("After the clean, extensions.json:", sorted(after), "addonStartup:", sorted(startup))
    assert LISTED not in after and LISTED not in startup
    assert after.get(HARMLESS) is True and HARMLESS in startup
    code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed)
    assert code == 0, (code, out, err)


def main(bin_dir):
    firefox = shutil.which("firefox-esr")
    if not firefox:
        print("SKIPPED: firefox-esr is not installed (scripts/install-deps.sh --tests)")
        return browser_run.SKIPPED
    work = tempfile.mkdtemp(prefix="grendix-firefox-")
    try:
        test(bin_dir, firefox, work)
        print("PASSED")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
