#!/usr/bin/env bash
# Installs what the build needs, builds everything and starts the program. Without a display the
# same scan runs without a window (grendix-scan).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/dev/bin/grendix "$@"
fi
echo "No display: running the scan without a window (build/dev/bin/grendix-scan)." >&2
exec build/dev/bin/grendix-scan "$@"
