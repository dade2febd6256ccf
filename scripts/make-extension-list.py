#!/usr/bin/env python3
"""Writes the readable browser-extension signature source from the two open data sets.

usage: make-extension-list.py DATA_FOLDER OUT

DATA_FOLDER holds palant-list.txt (CC0 1.0) and chrome-mal-ids-meta.csv (CC BY 4.0). Each line of
OUT is "ID=browsers;name;threat types;origin". An ID in both sets is one line with both origins.
Left out: entries the CSV marks unconfirmed (CONFIRM-MAL 0) that the other set does not name, and
IDs that are not 32 letters a to p; the script says how many of each on standard error.
"""

import csv
import os
import re
import sys

ID = re.compile(r"[a-p]{32}")


def clean(text):
    # The line's own separators and line ends may not stand in a field.
    return " ".join(text.replace(";", ",").split())


def main(folder, out):
    entries = {}
    malformed, unconfirmed = [], []

    with open(os.path.join(folder, "palant-list.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if not ID.fullmatch(line):
                malformed.append(line)
                continue
            entries[line] = {"browsers": ["chrome"], "name": "", "threat": "malicious",
                             "origins": ["palant"]}

    with open(os.path.join(folder, "chrome-mal-ids-meta.csv"), encoding="utf-8", newline="") as f:
        for row in csv.DictReader(f):
            ext = row["EXTID"].strip()
            if not ID.fullmatch(ext):
                malformed.append(ext)
                continue
            if row["CONFIRM-MAL"].strip() == "0" and ext not in entries:
                unconfirmed.append(ext)
                continue
            browser = row["BROWSER"].strip().lower()
            browsers = {"chrome": ["chrome"], "edge": ["edge"]}.get(browser, ["chrome", "edge"])
            name = row["EXTID-NAME"].strip()
            if name.upper() == "UNKNOWN":
                name = row["TPCI-STORE-NAME"].strip()
            threat = row["THREAT-TYPE"].strip().lower()
            if threat in ("", "unknown"):
                threat = "malicious"
            entry = entries.setdefault(ext, {"browsers": [], "name": "", "threat": threat,
                                             "origins": []})
            entry["browsers"] = sorted(set(entry["browsers"]) | set(browsers))
            entry["name"] = entry["name"] or name
            if entry["threat"] == "malicious":
                entry["threat"] = threat
            entry["origins"].append("chrome-mal-ids")

    with open(out + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        for ext in sorted(entries):
            e = entries[ext]
            name = clean(e["name"]).strip('"\u201c\u201d ') or ext
            f.write(f"{ext}={','.join(e['browsers'])};{name};{clean(e['threat'])};"
                    f"{','.join(sorted(e['origins']))}\n")
    os.replace(out + ".tmp", out)
    print(f"{len(entries)} IDs written; left out: {len(unconfirmed)} unconfirmed "
          f"({' '.join(unconfirmed)}), {len(malformed)} malformed ({' '.join(malformed)})",
          file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
