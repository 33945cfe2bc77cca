#!/usr/bin/env bash
# Size of each 32-bit deliverable against the budget for the installer's own
# part: the executable's size less its payload archive (the archive is the
# scheme's data, the rest is code, resources and headers), at most the budget
# below (docs/size-and-reproducibility.md says what it buys);
# then what the scheme adds and where the generic installer's bytes go, part by part.
#   scripts/size-report.sh [--build]   (--build: run scripts/build.sh first)
# Reads FB2K_BUILD and FB2K_DIST like the other scripts. Exit code 1 when a
# deliverable is over budget, 2 when one is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FB2K_BUILD:-$root/build}"
dist="${FB2K_DIST:-$root/dist}"
# 75 KiB with everything up to the hotkey check, and what each later feature
# measured (docs/size-and-reproducibility.md): paths carried by their long
# names, 2,560 bytes; the elevated copy's holds, judgement, claim and
# refusals, 3,584 bytes; starting the closed player again, 2,560 bytes;
# entries named outside code page 936 in the tree walk, the player's start
# as the desktop's account and the elevated copy's SeDebugPrivilege, 1,536;
# the undo in one step, 11,776; the undo's mends (what the restore trusts,
# the drive that is not there, the failed rollback, the key by the long
# name, the restorer's own name and removal), 3,584.
budget=$((75 * 1024 + 2560 + 3584 + 2560 + 1536 + 11776 + 3584))

if [ "${1:-}" = --build ]; then
  "$root/scripts/build.sh" --no-demo >/dev/null
fi

shopt -s nullglob
exes=("$dist"/*-installer.exe)
if [ ${#exes[@]} -eq 0 ]; then
  echo "no installers in $dist: run scripts/build.sh first (or pass --build)" >&2
  exit 2
fi

# Where the installer's own bytes go: the first installer is linked once more
# with a linker map (into a scratch folder; dist/ is not touched), and the
# input sections that reach the file are summed by where they come from.
breakdown() {
  local exe=$1 variant=$2 payload_size=$3 work link
  work=$(mktemp -d /tmp/fb2k-size.XXXXXX)
  link=$(cd "$build/i686" && ninja -t commands "$variant" | tail -1)
  link=${link#": && "}
  link=${link%" && :"}
  link=${link//"-o ${exe#"$build/i686/"}"/"-o $work/mapped.exe -Wl,-Map,$work/map.txt"}
  # In the C locale: the linker writes the map's headings in the locale's
  # language (the suite runs in zh_CN.UTF-8), and the sums below look for
  # the English ones.
  if ! (cd "$build/i686" && export LC_ALL=C LANGUAGE= && eval "$link") >/dev/null 2>&1 ||
    ! cmp -s "$exe" "$work/mapped.exe"; then
    echo "  (no breakdown: the installer could not be linked again as built)"
    rm -rf "$work"
    return
  fi
  local file_size reloc
  file_size=$(stat -c %s "$exe")
  reloc=$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".reloc" { print $3 }')
  awk -v payload="$payload_size" -v file_size="$file_size" -v reloc="${reloc:-0}" '
    function hex(text,   i, n) {
      text = tolower(text); sub(/^0x/, "", text); n = 0
      for (i = 1; i <= length(text); i++) n = n * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      return n
    }
    function part(file, section) {
      if (section ~ /^\.rsrc/) return "resources other than the payload"
      if (file ~ /libz\.a/) return "zlib (inflate side, CRC-32)"
      if (file ~ /libminizip\.a/) return "minizip (unzip)"
      # The code of host/, winutil/ and installer/ is optimised at link
      # time as one unit: it reaches the map as objects named *.ltrans*.o.
      if (file ~ /ltrans/) return "program: host/ winutil/ installer/"
      if (file ~ /libfb2k_host\.a/) return "program: host/"
      if (file ~ /libfb2k_winutil\.a/) return "program: winutil/"
      if (file ~ /libfb2k_installer\.a|main\.cpp|variant_data/) return "program: installer/, scheme texts"
      if (section ~ /^\.idata/ || file ~ /dll stuff/ || file ~ /lib(kernel32|user32|gdi32|advapi32|shell32|shlwapi|comctl32|ole32)\.a/ ||
          file ~ /libmsvcrt\.a\(libmsvcrt_def/) return "import tables and thunks"
      return "C runtime (mingw, libgcc, msvcrt glue)"
    }
    function add(section, size, file) {
      if (size == 0 || section ~ /^\.(bss|debug|stab)/) return
      sum[part(file, section)] += size
    }
    /^Linker script and memory map/ { placed = 1; next }
    !placed { next }  # what comes before are the sections the linker dropped
    /^ \.[^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ / { add($1, hex($3), $4); next }
    /^ \.[^ ]+$/ { pending = $1; next }
    pending != "" && /^ +0x[0-9a-f]+ +0x[0-9a-f]+ / { add(pending, hex($2), $3) }
    { pending = "" }
    END {
      sum["resources other than the payload"] -= payload
      sum["base relocations"] = hex(reloc)
      total = 0
      for (k in sum) total += sum[k]
      own = file_size - payload
      sum["headers, section padding, alignment"] = own - total
      n = 0
      for (k in sum) keys[++n] = k
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (sum[keys[j]] > sum[keys[i]]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
      for (i = 1; i <= n; i++) printf "  %-40s %7d bytes  %5.1f KiB\n", keys[i], sum[keys[i]], sum[keys[i]] / 1024
      printf "  %-40s %7d bytes  %5.1f KiB\n", "own part in all", own, own / 1024
    }' "$work/map.txt"
  rm -rf "$work"
}

over=0
printf '%-26s %10s %10s %10s %8s  %s\n' deliverable exe payload own budget verdict
for exe in "${exes[@]}"; do
  name=${exe##*/}
  variant=${name%-installer.exe}
  payload="$build/i686/variants/$variant/configuration.zip"
  if [ ! -f "$payload" ]; then
    echo "$name: no payload archive at $payload" >&2
    exit 2
  fi
  exe_size=$(stat -c %s "$exe")
  payload_size=$(stat -c %s "$payload")
  own=$((exe_size - payload_size))
  verdict=ok
  if [ $own -gt $budget ]; then
    verdict="OVER by $((own - budget))"
    over=1
  fi
  printf '%-26s %10d %10d %10d %8d  %s\n' "$name" "$exe_size" "$payload_size" "$own" "$budget" "$verdict"
done
echo
# Every installer is the generic installer with a scheme's resources added by
# scheme-maker.exe: the code is the generic installer's, linked once more.
generic="$build/i686/installer/generic-installer.exe"
first=${exes[0]##*/}
first_variant=${first%-installer.exe}
first_payload=$(stat -c %s "$build/i686/variants/$first_variant/configuration.zip")
echo "the scheme's resources that the maker adds to the generic installer for $first:" \
  "$(( $(stat -c %s "${exes[0]}") - first_payload - $(stat -c %s "$generic") )) bytes besides the payload"
echo "where the generic installer's bytes go (input sections summed from a linker map):"
breakdown "$generic" generic-installer 0
exit $over
