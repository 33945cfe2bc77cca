#!/usr/bin/env bash
# Signs every executable of a dist folder (its *.exe and x64/*.exe) with an
# Authenticode signature (SHA-256) made by osslsigncode. scripts/build.sh runs
# it as its last step when FB2K_SIGN_PKCS12 is set.
#   scripts/sign.sh [dist folder]        (default: FB2K_DIST, else dist/)
#
#   FB2K_SIGN_PKCS12     the code-signing certificate with its private key (and
#                        the chain up to the root, if it is to travel along),
#                        a PKCS#12 (.p12/.pfx) file
#   FB2K_SIGN_PASSWORD   that file's password; it reaches osslsigncode through
#                        a pipe (-readpass), never on a command line, and is
#                        never printed
#   FB2K_SIGN_TIMESTAMP  optional: the URL of an RFC 3161 time-stamp server
#
# Each file is signed into a new file beside it that then replaces it; the
# first failure stops, and that file and the ones after it stay as they were. Exit code 1 when a
# file could not be signed, 2 when the settings are wrong.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="${1:-${FB2K_DIST:-$root/dist}}"
pkcs12="${FB2K_SIGN_PKCS12:-}"
timestamp="${FB2K_SIGN_TIMESTAMP:-}"

if [ -z "$pkcs12" ]; then
  echo "sign: FB2K_SIGN_PKCS12 names no certificate" >&2
  exit 2
fi
if [ ! -r "$pkcs12" ]; then
  echo "sign: cannot read the certificate file $pkcs12" >&2
  exit 2
fi
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is missing (scripts/setup.sh installs it)" >&2; exit 2; }

shopt -s nullglob
exes=("$dist"/*.exe "$dist"/x64/*.exe)
if [ ${#exes[@]} -eq 0 ]; then
  echo "sign: no executables in $dist" >&2
  exit 2
fi

options=(-pkcs12 "$pkcs12" -h sha256)
[ -n "$timestamp" ] && options+=(-ts "$timestamp")

sign_one() {
  local exe=$1 signed="$1.signing"
  rm -f "$signed"
  local status=0
  # printf is a shell builtin: the password appears in no process's arguments.
  # osslsigncode cannot read an empty password file; without a password it
  # opens the PKCS#12 file with none.
  # Bounded: a time-stamp server may never answer.
  if [ -n "${FB2K_SIGN_PASSWORD:-}" ]; then
    timeout 300 osslsigncode sign "${options[@]}" -readpass <(printf '%s' "$FB2K_SIGN_PASSWORD") \
      -in "$exe" -out "$signed" >/dev/null || status=$?
  else
    timeout 300 osslsigncode sign "${options[@]}" -in "$exe" -out "$signed" >/dev/null || status=$?
  fi
  if [ $status -eq 124 ]; then
    rm -f "$signed"
    echo "sign: signing ${exe#"$dist"/} did not end within 300 s" >&2
    return 1
  fi
  if [ $status -ne 0 ] || [ ! -s "$signed" ]; then
    rm -f "$signed"
    echo "sign: signing ${exe#"$dist"/} failed (osslsigncode exit code $status)" >&2
    return 1
  fi
  mv -f "$signed" "$exe"
}

for exe in "${exes[@]}"; do
  sign_one "$exe" || exit 1
  echo "signed ${exe#"$dist"/}"
done
