# What the tests of the installed tools share: a folder to pack, and one round of building,
# checking and unpacking a self-extractor with a given mksfx and unsfx.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A small tree with a subfolder, an empty file and a name that needs converting for Windows.
make_payload() {
  local folder=$1
  mkdir -p "$folder/docs"
  printf 'Read me first.\n' >"$folder/README.txt"
  seq 1 2000 >"$folder/docs/numbers.txt"
  printf 'caf\xc3\xa9\n' >"$folder/docs/café.txt"
  : >"$folder/empty"
}

# build_and_unpack MKSFX UNSFX PAYLOAD WORK [MKSFX OPTIONS...]: makes WORK/setup.exe from
# PAYLOAD, which must pass --check, and unpacks it with UNSFX into WORK/unpacked, which must
# equal PAYLOAD.
build_and_unpack() {
  local mksfx=$1 unsfx=$2 payload=$3 work=$4
  shift 4
  rm -rf "$work/setup.exe" "$work/unpacked"
  "$mksfx" "$@" "$payload" -o "$work/setup.exe" >"$work/build.log" 2>&1 ||
    fail "$mksfx $* could not build: $(cat "$work/build.log")"
  "$mksfx" --check "$work/setup.exe" >"$work/check.log" 2>&1 ||
    fail "the self-extractor fails mksfx --check: $(cat "$work/check.log")"
  mkdir "$work/unpacked"
  "$unsfx" "$work/setup.exe" "$work/unpacked" >"$work/unpack.log" 2>&1 ||
    fail "$unsfx could not unpack it: $(cat "$work/unpack.log")"
  diff -r "$payload" "$work/unpacked" >&2 || fail "what unsfx unpacked differs from the folder"
}

# The options TOOL --help lists, one a line, sorted: the words starting with '-' before the
# gap that opens the description.
help_options() {
  "$SFX_BIN/$1" --help | sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/   .*//' |
    grep -oE -- '(^|[ ,])-{1,2}[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
