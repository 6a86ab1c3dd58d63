#!/usr/bin/env bash
# Signing in one step: mksfx --sign-pkcs12 builds with --crc-after-headers and has
# osslsigncode sign the result, which then passes mksfx --check and osslsigncode verify and
# unpacks as it was packed; two builds from the same inputs and certificate are the same bytes;
# a wrong password, an unreachable time-stamp server and a missing osslsigncode stop the build
# with the reason and leave no file behind.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || { echo "SKIP [tools.signing]: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mksfx=$SFX_BIN/mksfx
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Tarnix test signer" >openssl.log 2>&1 &&
  openssl pkcs12 -export -inkey key.pem -in cert.pem -passout pass:sesame -out signer.p12 >>openssl.log 2>&1 ||
  fail "openssl could not make a test certificate: $(cat openssl.log)"
printf 'sesame\n' >password
printf 'wrong\n' >wrong-password
make_payload "$work/payload"
mkdir first second refused

build_and_unpack "$mksfx" "$SFX_BIN/unsfx" "$work/payload" "$work/first" \
  --sign-pkcs12 signer.p12 --sign-password-file password
osslsigncode verify -CAfile cert.pem first/setup.exe >verify.log 2>&1 ||
  fail "osslsigncode does not verify the signed self-extractor: $(cat verify.log)"
grep -q "crc-after-headers" first/check.log || fail "signed, yet not built with --crc-after-headers"
"$mksfx" --sign-pkcs12 signer.p12 --sign-password-file password payload -o second/setup.exe >/dev/null
cmp -s first/setup.exe second/setup.exe || fail "two signed builds of the same inputs differ"

# case | mksfx options | what the message must say
cases=(
  "wrong password|--sign-pkcs12 signer.p12 --sign-password-file wrong-password|osslsigncode could not sign"
  "no time-stamp server|--sign-pkcs12 signer.p12 --sign-password-file password --timestamp http://127.0.0.1:9/|osslsigncode could not sign"
  "no osslsigncode|--sign-pkcs12 signer.p12 --sign-password-file password|apt-get install osslsigncode"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name options message <<<"$case"
  search_path=$PATH
  [ "$name" = "no osslsigncode" ] && search_path=/nonexistent
  # shellcheck disable=SC2086 # the options are plain words
  if PATH=$search_path "$mksfx" $options payload -o refused/setup.exe >out.log 2>err.log; then
    fail "$name: mksfx signed anyway"
  fi
  grep -q "$message" err.log || fail "$name: the message lacks '$message': $(cat err.log)"
  [ -z "$(ls -A refused)" ] || fail "$name: files left behind: $(ls -A refused)"
done
echo "signed, verified, checked, unpacked, repeated byte for byte; ${#cases[@]} failures refused cleanly"
