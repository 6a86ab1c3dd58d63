#!/usr/bin/env bash
# cmake --install with a prefix and DESTDIR puts the tools, the stubs, the man pages, the
# completions and the documentation in their places and nothing elsewhere; the installed
# mksfx, moved whole to another folder, still finds its stubs, run from a folder outside the
# checkout.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$SFX_BUILD" --prefix /opt/tarnix >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

expected=(
  bin/mksfx bin/unsfx
  lib/tarnix-sfx/sfxstub.exe lib/tarnix-sfx/sfxstub64.exe
  share/man/man1/mksfx.1.gz share/man/man1/unsfx.1.gz
  share/bash-completion/completions/mksfx share/bash-completion/completions/unsfx
  share/doc/tarnix-sfx/mksfx.md share/doc/tarnix-sfx/unsfx.md share/doc/tarnix-sfx/unattended.md
  share/doc/tarnix-sfx/copyright share/doc/tarnix-sfx/changelog.Debian.gz
)
for file in "${expected[@]}"; do
  [ -f "$work/stage/opt/tarnix/$file" ] || fail "the install lacks $file"
done
stray=$(cd "$work/stage" && find . -type f ! -path './opt/tarnix/*')
[ -z "$stray" ] || fail "files installed outside the prefix: $stray"
[ -x "$work/stage/opt/tarnix/bin/mksfx" ] || fail "the installed mksfx is not executable"

# The copyright file is LICENSE in Debian's format: the same holders and, line for line, the
# same text (" ." standing for an empty line).
doc="$work/stage/opt/tarnix/share/doc/tarnix-sfx"
holders=$(sed -n 's/^Copyright (c) //p' "$SFX_ROOT/LICENSE")
grep -qxF "Copyright: $holders" "$doc/copyright" || fail "the copyright file does not name '$holders'"
diff <(sed '1,/^License: Expat$/d; s/^ //; s/^\.$//' "$doc/copyright") \
  <(sed '1,/^Copyright (c) /d' "$SFX_ROOT/LICENSE" | sed '/./,$!d') >&2 ||
  fail "the licence text in the copyright file differs from LICENSE"
# The changelog, compressed without a name or time in the gzip header, so the same each build.
cmp <(gzip -dc "$doc/changelog.Debian.gz") "$SFX_ROOT/packaging/changelog.Debian" ||
  fail "changelog.Debian.gz does not hold packaging/changelog.Debian"
[ "$(od -An -tu1 -j3 -N5 "$doc/changelog.Debian.gz" | tr -s ' ')" = " 0 0 0 0 0" ] ||
  fail "changelog.Debian.gz keeps a file name or a time in its gzip header"

mv "$work/stage/opt/tarnix" "$work/moved"
make_payload "$work/payload"
cd "$work"
build_and_unpack "$work/moved/bin/mksfx" "$work/moved/bin/unsfx" "$work/payload" "$work"
grep -q "executable: ok (PE32, " "$work/check.log" || fail "not built on the 32-bit stub"
build_and_unpack "$work/moved/bin/mksfx" "$work/moved/bin/unsfx" "$work/payload" "$work" --x64
grep -q "executable: ok (PE32+, " "$work/check.log" || fail "--x64 did not build on the 64-bit stub"
# Without its stubs, mksfx says where it looked.
rm "$work/moved/lib/tarnix-sfx/sfxstub.exe"
if "$work/moved/bin/mksfx" "$work/payload" -o "$work/none.exe" 2>"$work/error.log"; then
  fail "mksfx built without a stub"
fi
grep -q "moved/lib/tarnix-sfx/sfxstub.exe" "$work/error.log" ||
  fail "the message does not say where the stub was looked for: $(cat "$work/error.log")"
echo "installed, relocated and used: ${#expected[@]} files in place"
