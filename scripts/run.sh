#!/usr/bin/env bash
# Installs what the build needs, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
exec build/dev/bin/grendix "$@"
