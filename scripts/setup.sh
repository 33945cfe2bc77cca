#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, as root.
# Idempotent: a second run only checks and returns quickly.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
deps="${FB2K_DEPS:-$here/.deps}"

need_root() {
  if [ "$(id -u)" != 0 ]; then
    echo "setup: run as root (apt-get is needed)" >&2
    exit 1
  fi
}

packages=(
  cmake make ninja-build
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64
  xvfb xdotool openbox x11-utils imagemagick
  locales fonts-wqy-microhei
  googletest
  dpkg-dev util-linux zlib1g-dev
  osslsigncode openssl
  # The 32-bit installers run under Debian's 32-bit Wine with the CPU
  # emulated (docs/x32-chain.md); gcc builds the chain's two small shims.
  wine32:i386 qemu-user-static gcc
)

# wine32:i386 needs the i386 architecture in dpkg's list.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_root
  dpkg --add-architecture i386
  force_update=1
fi

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sources_file=/etc/apt/sources.list.d/fb2k-deb-src.sources
have_src=0
grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ 2>/dev/null && have_src=1
grep -qs '^deb-src ' /etc/apt/sources.list 2>/dev/null && have_src=1

if [ ${#missing[@]} -gt 0 ] || [ $have_src = 0 ] || [ -n "${force_update:-}" ]; then
  need_root
  if [ $have_src = 0 ]; then
    cat > "$sources_file" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

# Generated UTF-8 locales: zh_CN makes Wine use code page 936, and en_US and
# ja_JP code pages 1252 and 932 for the tests of other systems; generated,
# Wine decodes non-ASCII Linux file names and X window titles correctly.
for locale in zh_CN en_US ja_JP; do
  if ! locale -a 2>/dev/null | grep -qi "^$locale\.utf-\?8\$"; then
    need_root
    sed -i "s/^# *\($locale.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$locale.UTF-8 UTF-8" /etc/locale.gen || echo "$locale.UTF-8 UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
  fi
done

src="$deps/zlib-src"
mkdir -p "$deps"

# Debian's zlib source package, unpacked once into $src.
unpack_zlib_source() {
  [ -d "$src/contrib/minizip" ] && return
  rm -rf "$deps/dl" && mkdir -p "$deps/dl"
  (cd "$deps/dl" && apt-get source --download-only -qq zlib >/dev/null && dpkg-source -x --no-check ./zlib_*.dsc x >/dev/null)
  rm -rf "$src" && mv "$deps/dl/x" "$src" && rm -rf "$deps/dl"
}

# compile_library <folder> <library file name> <flags> <source folder> <names...>:
# <folder>/<triplet>/<library> for both targets; <folder>/flags records the flags.
compile_library() {
  local folder=$1 library=$2 flags=$3 from=$4 triplet name out
  shift 4
  for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
    out="$folder/$triplet"
    rm -rf "$out/obj" && mkdir -p "$out/obj"
    for name in "$@"; do
      # shellcheck disable=SC2086
      "$triplet-gcc-posix" $flags -I"$src" -c "$from/$name.c" -o "$out/obj/$name.o"
    done
    rm -f "$out/$library"
    "$triplet-ar" rcsD "$out/$library" "$out"/obj/*.o
  done
  echo "$flags" > "$folder/flags"
}

# Whether <folder> lacks <library> for a target or was built with other flags.
library_stale() {
  local folder=$1 library=$2 flags=$3
  [ ! -f "$folder/x86_64-w64-mingw32/$library" ] || [ ! -f "$folder/i686-w64-mingw32/$library" ] ||
    [ "$(cat "$folder/flags" 2>/dev/null)" != "$flags" ]
}

# minizip from zlib's contrib, taken from Debian's zlib source package and
# compiled with both mingw toolchains.
# No unwind tables: the PE linker keeps every function that an .eh_frame
# entry names, so --gc-sections could drop none of minizip's unused code.
minizip_flags="-Os -ffunction-sections -fdata-sections -fno-ident -fno-asynchronous-unwind-tables"
if library_stale "$deps/minizip" libminizip.a "$minizip_flags"; then
  unpack_zlib_source
  mkdir -p "$deps/minizip/include/minizip"
  cp "$src"/contrib/minizip/{unzip.h,zip.h,ioapi.h,iowin32.h} "$deps/minizip/include/minizip/"
  compile_library "$deps/minizip" libminizip.a "$minizip_flags" "$src/contrib/minizip" unzip ioapi iowin32 zip
fi

# zlib itself, from the same source package, built for size. The installers
# use only its inflate side and CRC-32: function sections without unwind
# tables let the linker drop everything else. An empty Z_TESTW makes crc32.c
# use its byte-wise loop over one 1 KB table instead of 8 KB of braided
# tables; NO_GZIP leaves out the gzip wrapper, which minizip never uses (it
# inflates raw deflate data). The tests link the same library, deflate side
# included.
zlib_flags="-Os -ffunction-sections -fdata-sections -fno-ident -fno-asynchronous-unwind-tables -DZ_TESTW= -DNO_GZIP"
if library_stale "$deps/zlib" libz.a "$zlib_flags"; then
  unpack_zlib_source
  mkdir -p "$deps/zlib/include"
  cp "$src"/{zlib.h,zconf.h} "$deps/zlib/include/"
  compile_library "$deps/zlib" libz.a "$zlib_flags" "$src" \
    adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil
fi

# The two small libraries of the 32-bit test chain (docs/x32-chain.md): one
# preloaded into the emulated 32-bit Wine processes, one into the native
# wineserver that serves them; and the 32-bit program that holds each
# emulated prefix's boot event for the session (x32_prefixes_wait).
x32_src="$here/tools/x32"
x32="$deps/x32"
mkdir -p "$x32"
if [ ! -f "$x32/guest_mmap.so" ] || [ "$x32_src/guest_mmap.c" -nt "$x32/guest_mmap.so" ]; then
  gcc -m32 -O2 -fPIC -fno-stack-protector -nostdlib -shared -Wall -Wextra -Werror \
    -o "$x32/guest_mmap.so" "$x32_src/guest_mmap.c"
fi
if [ ! -f "$x32/server_shift.so" ] || [ "$x32_src/server_shift.c" -nt "$x32/server_shift.so" ]; then
  gcc -O2 -fPIC -shared -Wall -Wextra -Werror -o "$x32/server_shift.so" "$x32_src/server_shift.c" -ldl
fi
if [ ! -f "$x32/boot_event.exe" ] || [ "$x32_src/boot_event.c" -nt "$x32/boot_event.exe" ]; then
  i686-w64-mingw32-gcc -O2 -s -static -Wall -Wextra -Werror -o "$x32/boot_event.exe" \
    "$x32_src/boot_event.c" -lntdll
fi

echo "setup: ready (deps in $deps)"
