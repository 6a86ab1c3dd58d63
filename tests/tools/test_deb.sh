#!/usr/bin/env bash
# The Debian package: built from the build tree as `make deb` builds it, lintian finds no error
# in it, it depends on the package of every library the tools link, installs with apt-get,
# works from a folder outside the checkout (mksfx builds and signs a self-extractor, with a
# certificate made here, and checks it, also as JSON; unsfx unpacks it; man and bash find
# their pages and completions), and is removed again leaving none of its files behind.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

skip() {
  echo "SKIP [tools.deb]: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get openssl osslsigncode lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
package=tarnix-sfx
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
  skip "$package is already installed here, and the test would remove it"
fi

work=$(mktemp -d)
cleanup() {
  # A failed run must not leave the package installed.
  if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    apt-get purge -y -q "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$SFX_BUILD/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack could not make the package: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/${package}_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
depended=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")

# Debian's own checks of a binary package: an error (an E: line) fails; warnings are shown.
lintian_status=0
lintian "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
# 2 is lintian's answer when it finds errors; any other failure is lintian's own.
case $lintian_status in
  0 | 2) ;;
  *) fail "lintian could not check the package: $(cat "$work/lintian.log")" ;;
esac
if grep '^E: ' "$work/lintian.log" >&2; then
  fail "lintian finds errors in the package (above)"
fi
grep '^W: ' "$work/lintian.log" || true

# The packages that hold the libraries the tools link, as the loader finds them here.
for binary in "$SFX_BIN/mksfx" "$SFX_BIN/unsfx"; do
  ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'
done | sort -u | while read -r library; do
  owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "/usr$library" 2>/dev/null) ||
    fail "no package holds $library"
  owner=${owner%%:*}
  grep -qxF "$owner" <<<"$depended" || fail "the tools link $library of $owner, which Depends lacks"
done

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  fail "apt-get could not install it: $(cat "$work/install.log")"
mapfile -t files < <(dpkg -L "$package" | while read -r path; do [ -d "$path" ] || echo "$path"; done)

mkdir "$work/elsewhere"
cd "$work/elsewhere"
make_payload "$work/elsewhere/payload"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Tarnix test signer" >openssl.log 2>&1 &&
  openssl pkcs12 -export -inkey key.pem -in cert.pem -passout pass: -out signer.p12 >>openssl.log 2>&1 ||
  fail "openssl could not make a test certificate: $(cat openssl.log)"
build_and_unpack /usr/bin/mksfx /usr/bin/unsfx "$work/elsewhere/payload" "$work/elsewhere" \
  --sign-pkcs12 signer.p12
osslsigncode verify -CAfile cert.pem setup.exe >verify.log 2>&1 ||
  fail "osslsigncode does not verify what the installed mksfx signed: $(cat verify.log)"
/usr/bin/mksfx --check setup.exe --json >check.json || fail "--check --json fails: $(cat check.json)"
python3 -c 'import json, sys; sys.exit(0 if json.load(open("check.json"))["ok"] is True else 1)' ||
  fail "the JSON report is not ok: $(cat check.json)"
if command -v man >/dev/null; then
  man -w mksfx >/dev/null 2>&1 || fail "man does not find mksfx(1)"
fi
bash -c 'source /usr/share/bash-completion/completions/mksfx && complete -p mksfx' >/dev/null ||
  fail "the installed bash completion does not register itself for mksfx"

cd "$work"
apt-get purge -y -q "$package" >"$work/remove.log" 2>&1 || fail "apt-get could not remove it: $(cat "$work/remove.log")"
for file in "${files[@]}"; do
  [ ! -e "$file" ] || fail "$file stayed after the package was removed"
done
[ ! -e /usr/lib/tarnix-sfx ] || fail "/usr/lib/tarnix-sfx stayed after the package was removed"
echo "installed ${#files[@]} files, built, checked and unpacked with them, and removed them"
