#!/usr/bin/env bash
# Runs every fuzz target of a built fuzz preset for SECONDS on its corpus. The corpus in the
# repository stays as it is: new inputs go to a scratch folder. Exits non-zero on the first
# finding, whose input is kept in ARTIFACTS (default: a scratch folder, printed).
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS] [ARTIFACTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-20}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=${3:-}
if [[ -z $artifacts ]]; then
  artifacts=$(mktemp -d /tmp/grendix-fuzz-findings-XXXXXX)
fi
mkdir -p "$artifacts"

declare -A corpus=(
  [fuzz_database_load]=database
  [fuzz_path_template]=template
  [fuzz_wine_registry]=wine_registry
  [fuzz_hive_registry]=hive
  [fuzz_quarantine_record]=quarantine_record
  [fuzz_task_file]=task_file
  [fuzz_shell_link]=shell_link
  [fuzz_browser_json]=browser_json
  [fuzz_settings_edit]=browser_json
)
for target in fuzz_database_load fuzz_path_template fuzz_wine_registry fuzz_hive_registry \
    fuzz_quarantine_record fuzz_task_file fuzz_shell_link fuzz_browser_json fuzz_settings_edit; do
  mkdir -p "$scratch/$target"
  echo "== $target: ${seconds} s on fuzz/corpus/${corpus[$target]}"
  if ! "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$scratch/$target" "fuzz/corpus/${corpus[$target]}" \
      > "$scratch/$target.log" 2>&1; then
    tail -n 60 "$scratch/$target.log"
    echo "$target found a fault; its input is in $artifacts" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$scratch/$target.log" || true
done
rmdir "$artifacts" 2>/dev/null || true
