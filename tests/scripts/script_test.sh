#!/usr/bin/env bash
# The suite's test of one of scripts/: runs it, prints what it printed, and
# passes when it ended with exit code 0 and each pattern (an extended regular
# expression) matches a line of its output: the figures it is there to
# print. The figures' values are never judged.
#   tests/scripts/script_test.sh <pattern>... -- <script> [args...]
set -uo pipefail
patterns=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  patterns+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "usage: script_test.sh <pattern>... -- <script> [args...]" >&2
  exit 2
fi
shift
out=$(mktemp "${TMPDIR:-/tmp}/script-test.XXXXXX") || exit 2
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
cat "$out"
failed=0
if [ $status -ne 0 ]; then
  echo "script_test: ${1##*/} ended with exit code $status" >&2
  failed=1
fi
# Lines that Windows programs ended with CR LF are matched without the CR.
for pattern in "${patterns[@]}"; do
  if ! tr -d '\r' <"$out" | grep -Eq -- "$pattern"; then
    echo "script_test: ${1##*/} printed no line that matches: $pattern" >&2
    failed=1
  fi
done
exit $failed
