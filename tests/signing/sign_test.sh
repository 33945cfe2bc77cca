#!/usr/bin/env bash
# scripts/sign.sh with a certificate authority and a code-signing certificate
# made here by openssl: every executable of a copy of dist/ verifies against
# that authority (and not against another one), a wrong password or an
# unreachable time-stamp server leaves every file as it was, the password is
# never on a command line nor in the output, and a signed 64-bit twin still
# installs a scheme end to end.
#   sign_test.sh <dist folder> <end-to-end driver> <work folder>
# The end-to-end part needs the session of scripts/test.sh (Wine prefix,
# display, FB2K_ROOT, FB2K_BUILD).
set -uo pipefail
dist=$1
e2e_driver=$2
work=$3/signing-test
root=$(cd "$(dirname "$0")/../.." && pwd)
sign="$root/scripts/sign.sh"

rm -rf "$work"
mkdir -p "$work"
failures=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# A root authority, a code-signing certificate it issued, and a stranger.
cat >"$work/openssl.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
make_authority() {
  openssl req -x509 -new -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -config "$work/openssl.cnf" -extensions authority -keyout "$work/$1.key" -out "$work/$1.pem" \
    >/dev/null 2>&1
}
password="pw-$RANDOM$RANDOM-only-for-this-test"
if ! make_authority root "Signing Test Root" || ! make_authority stranger "Some Other Root" ||
   ! openssl req -new -newkey rsa:2048 -nodes -subj "/CN=Signing Test Publisher" \
       -keyout "$work/signer.key" -out "$work/signer.csr" >/dev/null 2>&1 ||
   ! openssl x509 -req -in "$work/signer.csr" -CA "$work/root.pem" -CAkey "$work/root.key" \
       -CAcreateserial -days 2 -extfile "$work/openssl.cnf" -extensions signer \
       -out "$work/signer.pem" >/dev/null 2>&1 ||
   ! SIGN_TEST_PASSWORD=$password openssl pkcs12 -export -inkey "$work/signer.key" \
       -in "$work/signer.pem" -certfile "$work/root.pem" -passout env:SIGN_TEST_PASSWORD \
       -out "$work/signer.p12" >/dev/null 2>&1; then
  echo "FAIL  openssl could not make the test certificates"
  exit 1
fi

# A copy of dist/ to sign, and the unsigned originals to compare with.
mkdir -p "$work/dist/x64" "$work/unsigned/x64"
cp "$dist"/*.exe "$work/dist/" && cp "$dist"/x64/*.exe "$work/dist/x64/" || { echo "FAIL  no dist to copy"; exit 1; }
cp -r "$work/dist/." "$work/unsigned/"
exes=()
for exe in "$work"/dist/*.exe "$work"/dist/x64/*.exe; do exes+=("${exe#"$work"/dist/}"); done

# osslsigncode as sign.sh calls it, with its arguments written down.
mkdir -p "$work/shim"
cat >"$work/shim/osslsigncode" <<'SHIM'
#!/bin/sh
printf '%s\n' "$*" >>"$SIGN_TEST_ARGV_LOG"
exec /usr/bin/osslsigncode "$@"
SHIM
chmod +x "$work/shim/osslsigncode"
export SIGN_TEST_ARGV_LOG="$work/argv.log"

run_sign() {  # run_sign <log name> <password> <time-stamp URL>
  PATH="$work/shim:$PATH" FB2K_SIGN_PKCS12="$work/signer.p12" FB2K_SIGN_PASSWORD="$2" \
    FB2K_SIGN_TIMESTAMP="$3" "$sign" "$work/dist" >"$work/$1.log" 2>&1
}
unchanged() {
  local name
  for name in "${exes[@]}"; do cmp -s "$work/dist/$name" "$work/unsigned/$name" || return 1; done
}

# Failures leave every executable as the linker wrote it.
for case in "wrong-password|not-$password|" "unreachable-time-stamp|$password|http://127.0.0.1:9/"; do
  IFS='|' read -r name pass url <<<"$case"
  if run_sign "$name" "$pass" "$url"; then fail "$name: sign.sh reported success"; else pass "$name: sign.sh failed"; fi
  if unchanged; then pass "$name: every executable unchanged"; else fail "$name: an executable was changed"; fi
  if grep -qF -- "$password" "$work/$name.log"; then fail "$name: the password was printed"; fi
done

if run_sign good "$password" ""; then pass "sign.sh signed ${#exes[@]} executables"; else fail "sign.sh failed: $(cat "$work/good.log")"; fi
if grep -qF -- "$password" "$work/good.log"; then fail "the password was printed"; else pass "the password is not in the output"; fi
if grep -qF -- "$password" "$SIGN_TEST_ARGV_LOG"; then fail "the password was on osslsigncode's command line"
elif [ "$(grep -c -- '-readpass' "$SIGN_TEST_ARGV_LOG")" -lt "${#exes[@]}" ]; then fail "osslsigncode was not given the password"
else pass "the password reached osslsigncode through -readpass only"; fi

for name in "${exes[@]}"; do
  signed="$work/dist/$name"
  if osslsigncode verify -CAfile "$work/root.pem" -in "$signed" >"$work/verify.log" 2>&1 &&
     grep -q 'Message digest algorithm *: SHA256' "$work/verify.log"; then
    pass "$name verifies against the test authority, SHA-256"
  else
    fail "$name does not verify: $(tail -3 "$work/verify.log")"
  fi
  if osslsigncode verify -CAfile "$work/stranger.pem" -in "$signed" >/dev/null 2>&1; then
    fail "$name verifies against an authority that did not issue its certificate"
  fi
  if osslsigncode verify -CAfile "$work/root.pem" -in "$work/unsigned/$name" >/dev/null 2>&1; then
    fail "the unsigned $name verifies"
  fi
done

# A signed 64-bit twin installs a scheme as the unsigned one does.
if [ ! -x "$e2e_driver" ]; then
  fail "no end-to-end driver at $e2e_driver"
elif FB2K_DIST="$work/dist" "$e2e_driver" --gtest_filter='*EachScheme*BriskoPortableAltN' \
       >"$work/e2e.log" 2>&1 && grep -q '\[  PASSED  \] 1 test' "$work/e2e.log"; then
  pass "the signed x64/brisko-installer.exe installs end to end"
else
  fail "the signed twin's end-to-end install: $(tail -20 "$work/e2e.log")"
fi

if [ $failures -eq 0 ]; then
  echo "all signing checks passed"
  exit 0
fi
echo "$failures signing checks failed"
exit 1
