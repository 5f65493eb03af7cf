# shellcheck shell=bash
# Where things live, and how a long step reports, logs and resumes. Sourced by every script.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=${ORVELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvelline}
export ORVELLINE_CACHE=$CACHE

say() { printf '==> %s\n' "$*"; }

fail() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

# logged DESCRIPTION LOG COMMAND...
# Runs a command quietly. On failure, shows the end of its log and ends the script.
logged() {
  local description=$1 log=$2 status
  shift 2
  say "$description"
  mkdir -p "$(dirname "$log")"
  # Not "if (...)": a condition would switch off -e for the whole command.
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1 </dev/null
  status=$?
  set -e
  if ((status != 0)); then
    tail -n 60 "$log" >&2
    fail "this step failed: $description (the whole log is $log)"
  fi
}

# once NAME DESCRIPTION COMMAND...
# Runs a set-up step unless it has finished before. A step starts from a clean slate, so one
# that was interrupted is simply run again.
once() {
  local name=$1 description=$2
  shift 2
  [[ -e $CACHE/done/$name ]] && return
  logged "$description" "$CACHE/logs/$name.log" "$@"
  mkdir -p "$CACHE/done"
  touch "$CACHE/done/$name"
}
