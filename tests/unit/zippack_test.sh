#!/usr/bin/env bash
# The archive packer (native): what it refuses, and that its output depends
# on the inputs only.   zippack_test.sh <zippack>
set -uo pipefail
zippack=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # check <description> <expected exit: 0 or nonzero> <command...>
  local what=$1 want=$2
  shift 2
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if { [ "$want" = 0 ] && [ $rc -eq 0 ]; } || { [ "$want" != 0 ] && [ $rc -ne 0 ] && [ -n "$out" ]; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what (exit $rc, wanted $want): $out"
  fi
}

same_bytes() {  # same_bytes <description> <file> <file>
  if cmp -s "$2" "$3"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1"
  fi
}

scheme() {  # a scheme folder with three files, one of them with a Chinese name
  rm -rf "$1"
  mkdir -p "$1/configuration"
  printf 'core\r\n' > "$1/configuration/Core.cfg"
  printf 'hotkeys\r\n' > "$1/configuration/foobar热键说明.txt"
  : > "$1/configuration/empty.cfg"
}

list="$work/payload.list"
printf '# a comment\ntime 2014-05-17 20:31:44\n\ndeflate Core.cfg\nstored foobar热键说明.txt\ndeflate empty.cfg\n' > "$list"

# Same inputs, same bytes, whatever the files' dates on disk.
scheme "$work/a"
touch -d '2001-02-03 04:05:06' "$work/a/configuration/"*
check "pack with a list" 0 "$zippack" --list "$list" --root "$work/a" --out "$work/one.zip"
printf 'time 2016-02-29 23:59:58\ndeflate Core.cfg\nstored foobar热键说明.txt\ndeflate empty.cfg\n' > "$work/leap.list"
check "a leap day" 0 "$zippack" --list "$work/leap.list" --root "$work/a" --out "$work/leap.zip"
scheme "$work/a"
check "pack again with other file dates" 0 "$zippack" --list "$list" --root "$work/a" --out "$work/two.zip"
same_bytes "a list makes the archive independent of file dates" "$work/one.zip" "$work/two.zip"
check "pack without a list" 0 "$zippack" --root "$work/a" --out "$work/three.zip"
check "pack without a list again" 0 "$zippack" --root "$work/a" --out "$work/four.zip"
same_bytes "packing without a list is repeatable" "$work/three.zip" "$work/four.zip"

# The two forms differ where they should: method and time.
if cmp -s "$work/two.zip" "$work/three.zip"; then
  failed=$((failed + 1))
  echo "FAIL: the list's method and time made no difference"
else
  passed=$((passed + 1))
fi

# Refusals: a message and a non-zero exit, and no archive left behind.
check "no configuration folder" 1 "$zippack" --root "$work/nowhere" --out "$work/x.zip"
check "missing --out" 1 "$zippack" --root "$work/a"
printf 'time 2014-05-17 20:31:44\ndeflate Core.cfg\ndeflate foobar热键说明.txt\ndeflate empty.cfg\ndeflate gone.cfg\n' > "$work/missing.list"
check "a listed file is missing" 1 "$zippack" --list "$work/missing.list" --root "$work/a" --out "$work/x.zip"
printf 'time 2014-05-17 20:31:44\ndeflate Core.cfg\ndeflate empty.cfg\n' > "$work/short.list"
check "a file the list does not name" 1 "$zippack" --list "$work/short.list" --root "$work/a" --out "$work/x.zip"
printf 'time 2014-05-17 20:31:44\ndeflate Core.cfg\ndeflate Core.cfg\ndeflate foobar热键说明.txt\ndeflate empty.cfg\n' > "$work/twice.list"
check "a file listed twice" 1 "$zippack" --list "$work/twice.list" --root "$work/a" --out "$work/x.zip"
printf 'deflate Core.cfg\ndeflate foobar热键说明.txt\ndeflate empty.cfg\n' > "$work/notime.list"
check "a list without a time" 1 "$zippack" --list "$work/notime.list" --root "$work/a" --out "$work/x.zip"
for bad in '2014-05-17 20:31:45' '2014-02-30 10:00:00' '1979-12-31 23:59:58' '2014-05-17' \
           '2014-5-17 20:31:44' '2014-05-17 20:31:44 x' '2015-02-29 00:00:00' '2108-01-01 00:00:00'; do
  printf 'time %s\ndeflate Core.cfg\ndeflate foobar热键说明.txt\ndeflate empty.cfg\n' "$bad" > "$work/badtime.list"
  check "time $bad" 1 "$zippack" --list "$work/badtime.list" --root "$work/a" --out "$work/x.zip"
done
printf 'time 2014-05-17 20:31:44\nzip Core.cfg\n' > "$work/word.list"
check "an unknown method" 1 "$zippack" --list "$work/word.list" --root "$work/a" --out "$work/x.zip"
scheme "$work/b"
: > "$work/b/configuration/smile😀.cfg"
check "a name code page 936 cannot hold" 1 "$zippack" --root "$work/b" --out "$work/x.zip"
scheme "$work/c"
mkdir "$work/c/configuration/deeper"
check "a subfolder" 1 "$zippack" --root "$work/c" --out "$work/x.zip"
if [ -e "$work/x.zip" ] || compgen -G "$work/x.zip*" >/dev/null; then
  failed=$((failed + 1))
  echo "FAIL: a refused run left an archive behind"
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
