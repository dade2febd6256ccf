#!/usr/bin/env bash
# Throughput of a 100 MB download on loopback: the download component against the curl command,
# both from the same static file server, best of RUNS runs each. The component runs with the plain
# queue hand-over and, when the windows are built (update_fetch_bench_qt), with the Qt one.
#   bench/update/fetch_throughput.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: fetch_throughput.sh BUILD_DIR [RUNS]}
runs=${2:-3}
bench="$build/bin/update_fetch_bench"
[ -x "$bench" ] || { echo "build the target update_fetch_bench in $build first" >&2; exit 2; }

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/downloads"
head -c 100000000 /dev/urandom > "$work/www/downloads/GrendixSetup.exe"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www" > "$work/server.out" 2>/dev/null &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.out" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the file server did not start" >&2; exit 1; }

host=update.bench
url="http://$host/downloads/GrendixSetup.exe"
best=
for _ in $(seq "$runs"); do
  t=$(curl -s --http1.0 --connect-to "$host:80:127.0.0.1:$port" -o "$work/curl.bin" -w '%{time_total}' "$url")
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; fi
done
cmp -s "$work/curl.bin" "$work/www/downloads/GrendixSetup.exe" || { echo "curl's copy differs" >&2; exit 1; }
awk -v t="$best" 'BEGIN{printf "curl command %-38s %8.3f s %8.1f MB/s (100000000 bytes)\n", "(to a file, HTTP/1.0)", t, 100000000/t/1e6}'

for program in "$bench" "${bench}_qt"; do
  [ -x "$program" ] || continue
  "$program" "$host:80:127.0.0.1:$port" "$url" "$work/grendix.bin" "$runs"
  cmp -s "$work/grendix.bin" "$work/www/downloads/GrendixSetup.exe" || { echo "the component's copy differs" >&2; exit 1; }
done
