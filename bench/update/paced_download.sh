#!/usr/bin/env bash
# The setup download on a 100 Mbit/s link: 20 MB from a server on 127.0.0.1 that paces its writes
# to 12.5 MB/s, fetched by update_fetch_bench (the component as the window runs it, with the
# per-block progress report on the Qt event loop, the file flushed and renamed into place) and by
# the curl command, in turns, RUNS times each. Ours is timed from the start of the download, which
# opens the module with libcurl, to its done event; curl both as a command, which loads libcurl as
# it starts, and by its own time_total, which begins with the connection. Prints the best and the
# median of each and the ratios.
#   bench/update/paced_download.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: paced_download.sh BUILD_DIR [RUNS]}
runs=${2:-5}
bench="$build/bin/update_fetch_bench"
[ -x "$bench" ] || { echo "build the target update_fetch_bench in $build first" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
size=20000000
rate=12500000

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi

head -c "$size" /dev/urandom > "$work/GrendixSetup.exe"
python3 -u "$here/paced_server.py" "$work/GrendixSetup.exe" "$rate" > "$work/server.out" &
server=$!
port=
for _ in $(seq 100); do
  port=$(head -1 "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the paced server did not start" >&2; exit 1; }

host=update.bench
url="http://$host/downloads/GrendixSetup.exe"
: > "$work/curl.times"
: > "$work/grendix.times"
for _ in $(seq "$runs"); do
  # The command from its start, loading libcurl included, and curl's own time from connecting on.
  start=$(date +%s%N)
  transfer=$(curl -s --http1.0 --connect-to "$host:80:127.0.0.1:$port" -o "$work/curl.bin" \
    -w '%{time_total}' "$url")
  echo "$(( $(date +%s%N) - start )) $transfer" >> "$work/curl.times"
  cmp -s "$work/curl.bin" "$work/GrendixSetup.exe" || { echo "curl's copy differs" >&2; exit 1; }
  rm -f "$work/curl.bin"
  "$bench" "$host:80:127.0.0.1:$port" "$url" "$work/grendix.bin" >> "$work/grendix.times"
  cmp -s "$work/grendix.bin" "$work/GrendixSetup.exe" || { echo "the component's copy differs" >&2; exit 1; }
  rm -f "$work/grendix.bin"
done

python3 - "$work/curl.times" "$work/grendix.times" "$runs" <<'PY'
import statistics, sys
curl_runs = [line.split() for line in open(sys.argv[1])]
curl = [int(run[0]) / 1e9 for run in curl_runs]
curl_own = [float(run[1]) for run in curl_runs]
runs = [line.split() for line in open(sys.argv[2])]
ours = [float(run[0]) for run in runs]
cpu = [float(run[2]) for run in runs]
first = [float(run[3]) for run in runs]
last = [float(run[4]) for run in runs]
print(f"20 MB paced to 12.5 MB/s (1.6 s at the least), {sys.argv[3]} runs each, seconds")
def line(name, times):
    print(f"  {name:<28} best {min(times):.3f}  median {statistics.median(times):.3f}")
def ratio(name, against):
    print(f"  {name:<28} best {min(ours) / min(against):.3f}x median "
          f"{statistics.median(ours) / statistics.median(against):.3f}x")
line("curl command", curl)
line("curl's own time_total", curl_own)
line("update_fetch_bench", ours)
ratio("ratio to the curl command", curl)
ratio("ratio to curl's time_total", curl_own)
print(f"  update_fetch medians: CPU {statistics.median(cpu):.3f} s (the whole process), first "
      f"block {statistics.median(first):.3f} s after the start, done {statistics.median(last):.3f} s "
      f"after the last block")
PY
