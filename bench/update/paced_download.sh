#!/usr/bin/env bash
# The setup download on a 100 Mbit/s link: 20 MB from a server on 127.0.0.1 that paces its writes
# to 12.5 MB/s, fetched by update_fetch_bench (the component as the window runs it, with the
# per-block progress report on the Qt event loop, the file flushed and renamed into place) and by
# the curl command, in turns, RUNS times each. Prints the best and the median of each and their
# ratios.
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
  curl -s --http1.0 --connect-to "$host:80:127.0.0.1:$port" -o "$work/curl.bin" \
    -w '%{time_total}\n' "$url" >> "$work/curl.times"
  cmp -s "$work/curl.bin" "$work/GrendixSetup.exe" || { echo "curl's copy differs" >&2; exit 1; }
  rm -f "$work/curl.bin"
  "$bench" "$host:80:127.0.0.1:$port" "$url" "$work/grendix.bin" >> "$work/grendix.times"
  cmp -s "$work/grendix.bin" "$work/GrendixSetup.exe" || { echo "the component's copy differs" >&2; exit 1; }
  rm -f "$work/grendix.bin"
done

python3 - "$work/curl.times" "$work/grendix.times" "$runs" <<'PY'
import statistics, sys
curl = [float(x) for x in open(sys.argv[1])]
runs = [line.split() for line in open(sys.argv[2])]
ours = [float(run[0]) for run in runs]
cpu = [float(run[2]) for run in runs]
print(f"20 MB paced to 12.5 MB/s (1.6 s at the least), {sys.argv[3]} runs each, seconds")
print(f"  curl            best {min(curl):.3f}  median {statistics.median(curl):.3f}")
print(f"  update_fetch    best {min(ours):.3f}  median {statistics.median(ours):.3f}")
print(f"  ratio           best {min(ours) / min(curl):.3f}x median "
      f"{statistics.median(ours) / statistics.median(curl):.3f}x")
print(f"  update_fetch CPU median {statistics.median(cpu):.3f} s (the whole process, while it downloads)")
PY
