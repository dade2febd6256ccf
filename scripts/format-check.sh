#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it (the repository's
# .clang-format). Run from anywhere; prints the offending lines.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' \
  'tools/*.h' 'tools/*.cpp' 'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')
if [ "${#files[@]}" -eq 0 ]; then
  echo "format-check: no sources found" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format-check: ${#files[@]} files formatted"
