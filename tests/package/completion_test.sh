#!/usr/bin/env bash
# The bash completion of grendix-scan and grendix-db against the programs as built: options,
# quarantine IDs for --restore, folders and files where a value is one.
#
# usage: completion_test.sh BIN_DIR COMPLETIONS_DIR
set -uo pipefail
bin_dir=$(realpath "$1")
completions=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config LC_ALL=C
export PATH=$bin_dir:$PATH
mkdir -p "$HOME" "$scratch/cwd/dir one" "$scratch/cwd/dir2"
touch "$scratch/cwd/data.txt"

quarantine=$XDG_CONFIG_HOME/Morvath/Kestrune\ Grendix/Settings/Quarantine
for id in 20261213-125701-1 20261213-130000-1; do
  mkdir -p "$quarantine/$id/object"
  printf 'Id=%s\r\nPath=/nowhere/%s\r\nName=Foo\r\nTime=2026-12-13T12:57:01Z\r\nSize=0\r\n' \
    "$id" "$id" > "$quarantine/$id/record"
done

source "$completions/grendix-scan"
source "$completions/grendix-db"
compopt() { :; }  # only bash's own completion may call it

# complete WORD... : what completing the last word offers, sorted, one line.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "$1" | awk '{print $(NF-1)}')
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failures=0
check() {
  local expected=$1
  shift
  local got
  got=$(cd "$scratch/cwd" && complete_line "$@")
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: %s\n  expected: [%s]\n  got:      [%s]\n' "$*" "$expected" "$got"
    failures=$((failures + 1))
  fi
}

all='--all-users --clean --db --delete --extensions --help --json --list-targets --quarantine --quiet --restore --restore-last --root --values --version --windows --wine'
check "$all" grendix-scan ''
check "$all" grendix-scan --root /tmp --
check '--quarantine --quiet' grendix-scan --qu
check 'data.txt dir one dir2' grendix-scan --quarantine --json ''
check '--restore --restore-last --root' grendix-scan --r
check '20261213-125701-1 20261213-130000-1' grendix-scan --restore ''
check '20261213-130000-1' grendix-scan --restore 20261213-13
# Every word after --restore or --delete up to the next option is one more ID.
check '20261213-125701-1 20261213-130000-1' grendix-scan --delete 20261213-130000-1 ''
check '--restore --restore-last --root' grendix-scan --restore 20261213-130000-1 --r
check 'dir one dir2' grendix-scan --root ''
check 'dir one' grendix-scan --root 'dir '
check 'data.txt dir one dir2' grendix-scan --db ''
check 'data.txt' grendix-scan --values da
check '' grendix-scan --quarantine x
check '--windows --wine' grendix-scan --wi
# A Wine prefix the program finds is offered for --wine, not for --windows.
mkdir -p "$HOME/.wine/drive_c"
touch "$HOME/.wine/system.reg"
check "$HOME/.wine dir one dir2" grendix-scan --wine ''
check "$HOME/.wine" grendix-scan --wine "$HOME/.w"
check "$HOME/.config $HOME/.wine" grendix-scan --wine "$HOME/"
check 'dir one dir2' grendix-scan --windows ''
check 'data.txt dir one dir2' grendix-scan --json ''

check '--help --version check expand pack unpack' grendix-db ''
check 'pack' grendix-db pa
check '--extensions --text' grendix-db check -
check 'data.txt dir one dir2' grendix-db check --text ''
check 'data.txt' grendix-db unpack da
check 'data.txt dir one dir2' grendix-db pack data.txt ''
check '--values' grendix-db expand --
check 'data.txt dir one dir2' grendix-db expand --values d
check '' grendix-db expand --values v.txt '%%af%%'
check '' grendix-db --help ''

if ((failures > 0)); then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "all completion cases passed"
