#!/usr/bin/env bash
# Whether the program's includes flow one way: between the top folders
# (maker/, installer/, winutil/, host/, packer/, tools/), and inside each of
# them between its folders and the files at its top (a file's .h and .cpp
# count as one). Only includes of the tree's own files count. Prints every
# loop found, with the includes that make it, and exits 1; exits 0, saying
# so, when there is none.
#   scripts/check-includes.sh [tree]   (this project's tree when left out)
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$tree"
folders=(maker installer winutil host packer tools)

# "<file> <included file>", both from the tree's root.
includes() {
  local folder file included
  for folder in "${folders[@]}"; do
    [ -d "$folder" ] || continue
    find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
      xargs -0 -r grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' |
      sed -E 's/^([^:]+):[^"]*"([^"]+)".*$/\1 \2/'
  done | while read -r file included; do
    if [ -f "$included" ]; then echo "$file $included"; fi
  done
}

# The includes as arrows between rooms, one level at a time: "<from> <to>
# <file> <included file>". At the top level a room is a top folder; inside
# one, a room is one of its folders ("installer/undo/") or a file at its top
# ("installer/program").
arrows() {
  awk -v level="$1" '
    function room(path,    parts, n, name) {
      n = split(path, parts, "/")
      if (level == "top") return parts[1]
      if (n == 2) { name = parts[2]; sub(/\.[^.]*$/, "", name); return parts[1] "/" name }
      return parts[1] "/" parts[2] "/"
    }
    {
      split($1, a, "/"); split($2, b, "/")
      if (level == "inside" && a[1] != b[1]) next
      from = room($1); to = room($2)
      if (from != to) print from, to, $1, $2
    }'
}

all=$(includes)
failed=0
for level in top inside; do
  edges=$(printf '%s\n' "$all" | arrows "$level")
  [ -n "$edges" ] || continue
  if loop=$(printf '%s\n' "$edges" | cut -d' ' -f1,2 | tsort 2>&1 >/dev/null); then
    continue
  fi
  failed=1
  # tsort names the rooms of each loop it breaks, one a line.
  members=$(printf '%s\n' "$loop" | sed -n 's/^tsort: \([^-][^:]*\)$/\1/p' | sort -u)
  echo "a loop of includes between: $(echo $members)"
  printf '%s\n' "$edges" | awk -v members="$members" '
    BEGIN { n = split(members, m, "\n"); for (i = 1; i <= n; i++) in_loop[m[i]] = 1 }
    ($1 in in_loop) && ($2 in in_loop) { print "  " $3 " includes " $4 }'
done
if [ $failed = 0 ]; then
  echo "the includes flow one way"
fi
exit $failed
