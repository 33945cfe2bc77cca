#!/usr/bin/env bash
# tests/scripts/script_test.sh judges a script by its exit code and by the
# figures it prints: a table of scripts and patterns with the verdict each
# must get.
#   tests/scripts/script_test_test.sh <script_test.sh>
set -uo pipefail
judge=$1
failed=0
# verdict | the script's shell code | its patterns, ';' between them
while IFS='|' read -r verdict code patterns; do
  IFS=';' read -r -a args <<<"$patterns"
  bash "$judge" "${args[@]}" -- bash -c "$code" >/dev/null 2>&1
  got=$?
  if [ "$got" != "$verdict" ]; then
    echo "FAILED: exit code $got, not $verdict, for: $code with patterns: $patterns"
    failed=1
  fi
done <<'CASES'
0|echo 'round 1: 5 ms'; echo 'median: 5 ms'|^round 1: [0-9]+ ms$;^median: [0-9]+ ms$
1|echo 'round 1: 5 ms'; exit 1|^round 1: [0-9]+ ms$
1|echo 'round 1: 5 ms'; exit 3|^round 1: [0-9]+ ms$
1|echo 'round 1: 5 ms'|^round 1: [0-9]+ ms$;^median: [0-9]+ ms$
1|echo 'round 1: ms'|^round 1: [0-9]+ ms$
1|echo 'round 1: 5 ms' >&2; exit 0|^median
0|echo 'median: 5 ms' >&2|^median: [0-9]+ ms$
0|printf 'result 1: 57\r\nresult 0: 43\r\n'|^result 1: [0-9]+$;^result 0: [0-9]+$
CASES
[ $failed = 0 ] && echo "script_test.sh: every verdict as expected"
exit $failed
