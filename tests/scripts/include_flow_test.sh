#!/usr/bin/env bash
# scripts/check-includes.sh on small trees, each a table row: the includes
# it is given, whether it finds a loop, and the line it must print; then on
# the project's own tree, which must have none.
#   tests/scripts/include_flow_test.sh <scratch folder>
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-includes.sh"
scratch=$1
failures=0

# case <what> <expected exit code> <line expected in the output> <file:include>...
case_of() {
  local what=$1 expected=$2 line=$3
  shift 3
  local tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree"
  local pair file included
  for pair in "$@"; do
    file=${pair%%:*}
    included=${pair#*:}
    mkdir -p "$tree/$(dirname "$file")" "$tree/$(dirname "$included")"
    touch "$tree/$included"
    echo "#include \"$included\"" >>"$tree/$file"
  done
  local out code
  out=$("$check" "$tree" 2>&1)
  code=$?
  if [ "$code" != "$expected" ] || ! grep -qxF -- "$line" <<<"$out"; then
    echo "FAILED: $what: exit code $code (expected $expected), output:"
    sed 's/^/  /' <<<"$out"
    echo "  (expected the line: $line)"
    failures=$((failures + 1))
  fi
}

case_of "top folders one way" 0 "the includes flow one way" \
  installer/a.cpp:winutil/b.h winutil/b.cpp:host/c.h maker/m.cpp:installer/a.h
case_of "folders inside one folder one way, and the files at its top" 0 "the includes flow one way" \
  installer/window/w.cpp:installer/install/i.h installer/install/i.cpp:installer/undo/u.h \
  installer/undo/u.cpp:installer/state.h installer/program.cpp:installer/window/w.h
case_of "a file's own header, and its own folder's, are no loop" 0 "the includes flow one way" \
  host/text/t.cpp:host/text/t.h host/text/t.h:host/text/m.h host/zip/z.cpp:host/text/t.h
case_of "an include outside the tree counts for nothing" 0 "the includes flow one way" \
  host/a.cpp:installer/nowhere.h
case_of "two top folders that include each other" 1 "a loop of includes between: host winutil" \
  winutil/b.cpp:host/c.h host/c.cpp:winutil/b.h
case_of "a loop through a third top folder" 1 "a loop of includes between: host installer winutil" \
  installer/a.cpp:winutil/b.h winutil/b.cpp:host/c.h host/c.cpp:installer/a.h
case_of "two folders inside one that include each other" 1 \
  "a loop of includes between: installer/elevation/ installer/player/" \
  installer/elevation/e.cpp:installer/player/p.h installer/player/p.h:installer/elevation/h.h
case_of "a folder and a file at the top of its folder" 1 \
  "a loop of includes between: installer/startup_gate installer/window/" \
  installer/window/w.cpp:installer/startup_gate.h installer/startup_gate.cpp:installer/window/w.h
case_of "the includes that make the loop are named" 1 \
  "  installer/player/p.h includes installer/elevation/h.h" \
  installer/elevation/e.cpp:installer/player/p.h installer/player/p.h:installer/elevation/h.h

out=$("$check" 2>&1)
if [ $? != 0 ]; then
  echo "FAILED: the project's own tree:"
  sed 's/^/  /' <<<"$out"
  failures=$((failures + 1))
fi

[ $failures = 0 ] && echo "include flow: every case as expected"
exit $((failures > 0))
