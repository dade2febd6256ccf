#!/usr/bin/env python3
"""grendix-scan --clean on a home whose browser profiles are written as the browsers write them,
without the browsers: a listed Chromium extension and a listed Firefox add-on go (folder or
package, settings entries, signature), the harmless ones and every other setting stay; restoring
the quarantine's entries puts every file back byte for byte; a settings file changed since the
clean is not overwritten by a restore.

Usage: browser_restore_e2e.py BIN_DIR"""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_run  # noqa: E402

LISTED, HARMLESS = "k" * 32, "h" * 32
ADDON, OK_ADDON = "helper@evil.example", "ok@fine.example"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def make_home(home):
    profile = os.path.join(home, ".config", "chromium", "Default")
    for ext_id, name in ((LISTED, "Coupons"), (HARMLESS, "Notes")):
        write(os.path.join(profile, "Extensions", ext_id, "1.0_0", "manifest.json"),
              json.dumps({"name": name, "version": "1.0"}))
    entry = {"location": 1, "state": 1}
    write(os.path.join(profile, "Preferences"), json.dumps(
        {"browser": {"window_placement": {"left": 10}}, "extensions": {
            "settings": {LISTED: dict(entry, path=LISTED + "/1.0_0"),
                         HARMLESS: dict(entry, path=HARMLESS + "/1.0_0")},
            "pinned_extensions": [HARMLESS]},
         "protection": {"macs": {"extensions": {"settings": {LISTED: "AA", HARMLESS: "BB"}}},
                        "super_mac": "CC"}}, separators=(",", ":")))
    write(os.path.join(profile, "Secure Preferences"), json.dumps(
        {"protection": {"macs": {"extensions": {"settings": {LISTED: "DD"}}, "homepage": "EE"}}},
        separators=(",", ":")))

    firefox = os.path.join(home, ".mozilla", "firefox")
    write(os.path.join(firefox, "profiles.ini"),
          "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\nDefault=1\n")
    ff_profile = os.path.join(firefox, "p.default")
    write(os.path.join(ff_profile, "extensions.json"), json.dumps({"schemaVersion": 36, "addons": [
        {"id": ADDON, "type": "extension", "location": "app-profile", "active": True,
         "path": os.path.join(ff_profile, "extensions", ADDON + ".xpi")},
        {"id": OK_ADDON, "type": "extension", "location": "app-profile", "active": True}]}))
    for addon in (ADDON, OK_ADDON):
        write(os.path.join(ff_profile, "extensions", addon + ".xpi"), "PK package of " + addon)
    return profile, ff_profile


def snapshot(folder):
    """Every file below FOLDER with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            files[os.path.relpath(path, folder)] = browser_run.read_bytes(path)
    return files


def test(bin_dir, work):
    home = os.path.join(work, "home")
    profile, ff_profile = make_home(home)
    listed = browser_run.pack_list(bin_dir, work, [LISTED + "=chrome;Coupons;adware;e2e",
                                                  ADDON + "=firefox;Evil Helper;adware;e2e"])
    browsers = {".config": None, ".mozilla": None}
    for name in browsers:
        browsers[name] = snapshot(os.path.join(home, name))

    code, out, err = browser_run.grendix_scan(bin_dir, home, "--extensions", listed, "--clean")
    print(out, err)
    assert code == 1, (code, out, err)
    assert not os.path.exists(os.path.join(profile, "Extensions", LISTED))
    assert os.path.exists(os.path.join(profile, "Extensions", HARMLESS, "1.0_0", "manifest.json"))
    prefs = browser_run.read_json(os.path.join(profile, "Preferences"))
    assert list(prefs["extensions"]["settings"]) == [HARMLESS], prefs
    assert prefs["extensions"]["pinned_extensions"] == [HARMLESS]
    assert prefs["protection"]["macs"]["extensions"]["settings"] == {HARMLESS: "BB"}
    assert prefs["browser"] == {"window_placement": {"left": 10}}
    secure = browser_run.read_json(os.path.join(profile, "Secure Preferences"))
    assert secure == {"protection": {"macs": {"extensions": {"settings": {}}, "homepage": "EE"}}}
    assert not os.path.exists(os.path.join(ff_profile, "extensions", ADDON + ".xpi"))
    assert os.path.exists(os.path.join(ff_profile, "extensions", OK_ADDON + ".xpi"))
    addons = browser_run.read_json(os.path.join(ff_profile, "extensions.json"))["addons"]
    assert [a["id"] for a in addons] == [OK_ADDON], addons

    # A settings file changed after the clean is not overwritten: its restore is refused.
    code, out, err = browser_run.grendix_scan(bin_dir, home, "--quarantine", "--json", "-")
    entries = json.loads(out)
    print("Quarantine:", [(e["id"], e["path"]) for e in entries])
    prefs_entry = next(e for e in entries if e["path"].endswith("/Default/Preferences"))
    with open(os.path.join(profile, "Preferences"), "a") as f:
        f.write(" ")
    code, out, err = browser_run.grendix_scan(bin_dir, home, "--restore", prefs_entry["id"])
    print("Restore of a changed file:", code, err)
    assert code == 2 and "has changed since the clean" in err, (code, out, err)
    with open(os.path.join(profile, "Preferences"), "rb+") as f:
        f.truncate(os.path.getsize(os.path.join(profile, "Preferences")) - 1)

    print("Restored:", browser_run.restore_everything(bin_dir, home))
    for name, files in browsers.items():
        assert snapshot(os.path.join(home, name)) == files, name


def main(bin_dir):
    work = tempfile.mkdtemp(prefix="grendix-browser-restore-")
    try:
        test(bin_dir, work)
        print("PASSED")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
