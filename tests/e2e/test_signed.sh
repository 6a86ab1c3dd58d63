#!/usr/bin/env bash
# A self-extractor signed by mksfx in one step (osslsigncode, with a certificate made here)
# still starts: Windows' loader takes the certificate table after the archive, the stub's
# self-check leaves out the headers signing wrote into, and an unattended run unpacks
# everything.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command openssl osslsigncode
e2e_start

CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/sub"
seq 1 3000 >"$CONTENT/numbers.txt"
printf 'beta\n' >"$CONTENT/sub/b.txt"

e2e_case "signed with a PKCS#12 file, unattended run"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$E2E_TMP/key.pem" -out "$E2E_TMP/cert.pem" \
  -days 2 -subj "/CN=Tarnix test signer" >"$E2E_TMP/openssl.log" 2>&1 &&
  openssl pkcs12 -export -inkey "$E2E_TMP/key.pem" -in "$E2E_TMP/cert.pem" -passout pass: \
    -out "$E2E_TMP/signer.p12" >>"$E2E_TMP/openssl.log" 2>&1 ||
  fail "openssl could not make a test certificate: $(cat "$E2E_TMP/openssl.log")"
SFX="$E2E_TMP/signed.exe"
"${MKSFX[@]}" --sign-pkcs12 "$E2E_TMP/signer.p12" "$CONTENT" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 ||
  fail "mksfx could not make a signed self-extractor: $(cat "$E2E_TMP/mksfx.log")"
osslsigncode verify -CAfile "$E2E_TMP/cert.pem" "$SFX" >"$E2E_TMP/verify.log" 2>&1 ||
  fail "osslsigncode does not verify $SFX: $(cat "$E2E_TMP/verify.log")"
out=$(make_test_dir signed-out)
run_driver -- "$SFX" -AUTO "$(winpath "$out")" <<'EOF'
exit
EOF
expect_output "exit=0"
diff -r "$CONTENT" "$out" || fail "the files unpacked into $out differ from $CONTENT"

e2e_finish
