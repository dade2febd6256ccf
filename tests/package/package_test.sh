#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks it with lintian, unpacks it and runs the
# unpacked programs, so a missing file or a wrong path in the package fails.
#
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
arch=$(dpkg --print-architecture)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# cpack works in a folder of its own, so runs beside each other do not meet.
if ! cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack"
fi
deb=$scratch/out/kestrune-grendix_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

# No warning is accepted. What lintian only notes (hardening-no-bindnow and
# hardening-no-fortify-functions for the build's flags, binary-has-unneeded-section .comment)
# does not fail the package.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for path in \
  usr/lib/grendix/grendix-scan usr/lib/grendix/grendix-db usr/lib/grendix/grendix \
  usr/lib/grendix/tbdb.dat usr/lib/grendix/modules/grendix-transport.so \
  usr/bin/grendix-scan usr/bin/grendix-db usr/bin/grendix \
  usr/share/man/man1/grendix.1.gz usr/share/man/man1/grendix-scan.1.gz \
  usr/share/man/man1/grendix-db.1.gz \
  usr/share/bash-completion/completions/grendix-scan \
  usr/share/bash-completion/completions/grendix-db \
  usr/share/applications/grendix.desktop usr/share/icons/hicolor/48x48/apps/grendix.png \
  usr/share/doc/kestrune-grendix/copyright; do
  [[ -e $root/$path ]] || fail "the package holds no /$path"
done
# The window loads libcurl only with its download module, and the package still depends on it.
readelf -d "$root/usr/lib/grendix/grendix" | grep -q 'NEEDED.*libcurl' &&
  fail "the window links libcurl itself"
readelf -d "$root/usr/lib/grendix/modules/grendix-transport.so" | grep -q 'NEEDED.*libcurl' ||
  fail "the download module does not link libcurl"
dpkg-deb -f "$deb" Depends | grep -q 'libcurl' || fail "the package does not depend on libcurl"
desktop-file-validate "$root/usr/share/applications/grendix.desktop" || fail "desktop entry"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "${metainfo[@]}" || fail "metainfo"
grep -q "<release version=\"$version\"" "${metainfo[@]}" || fail "metainfo names another release"

# The programs as a user starts them: through the links in bin, with nothing of the build tree.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/data
export XDG_CACHE_HOME=$scratch/home/cache TMPDIR=$scratch LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$scratch/drive"

"$root/usr/bin/grendix-scan" --version > "$scratch/version.txt" || fail "grendix-scan --version"
cat "$scratch/version.txt"
grep -qx "grendix-scan (Kestrune Grendix) $version" "$scratch/version.txt" ||
  fail "grendix-scan --version names no $version"
grep -Eq ": [1-9][0-9]* lines in $root/usr/lib/grendix/tbdb.dat\$" "$scratch/version.txt" ||
  fail "the unpacked grendix-scan does not load the unpacked database"
for program in grendix grendix-db; do
  "$root/usr/bin/$program" --version | grep -qx "$program (Kestrune Grendix) $version" ||
    fail "$program --version"
done

# 0 or 1: what this machine's own folders hold is not the package's business.
status=0
"$root/usr/bin/grendix-scan" --root "$scratch/drive" > "$scratch/scan.txt" || status=$?
[[ $status == 0 || $status == 1 ]] || fail "the scan ended with $status"
log="$XDG_CONFIG_HOME/Morvath/Kestrune Grendix/Settings/log.txt"
[[ -s $log ]] || fail "the scan wrote no log"
cmp -s <(tr -d '\r' < "$log") "$scratch/scan.txt" || fail "the scan printed other lines than its log"

# The completion the package installs completes with the programs it installs.
(
  PATH=$root/usr/bin:$PATH
  source "$root/usr/share/bash-completion/completions/grendix-scan"
  COMP_WORDS=(grendix-scan --ver) COMP_CWORD=1
  _grendix_scan grendix-scan --ver grendix-scan
  [[ ${COMPREPLY[*]} == --version ]]
) || fail "the installed completion of grendix-scan"

echo "package $(basename "$deb") passes"
