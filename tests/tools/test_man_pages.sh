#!/usr/bin/env bash
# The man pages render without a warning from man and groff, and describe exactly the options
# each tool's --help lists: one missing from the page, or a page describing an option the
# tool no longer has, fails.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

command -v man >/dev/null || { echo "SKIP [tools.man_pages]: man is not installed (Debian: man-db)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in mksfx unsfx; do
  page="$SFX_BUILD/man/$tool.1"
  [ -f "$page" ] || fail "$page was not built"
  MANWIDTH=80 man --warnings -l "$page" >"$work/$tool.txt" 2>"$work/$tool.warnings" ||
    fail "man cannot show $page: $(cat "$work/$tool.warnings")"
  [ ! -s "$work/$tool.warnings" ] || fail "man $tool warns: $(cat "$work/$tool.warnings")"
  grep -q "^NAME" "$work/$tool.txt" || fail "man $tool shows no NAME section"

  # Each entry of OPTIONS: a line indented by 7 spaces that starts with an option.
  sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/$tool.txt" | sed -n 's/^       \(-[^ ].*\)$/\1/p' |
    grep -oE -- '(^|[ ,])-{1,2}[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,' | sort -u >"$work/$tool.page"
  help_options "$tool" >"$work/$tool.help"
  [ -s "$work/$tool.help" ] || fail "no options read from $tool --help"
  missing=$(comm -23 "$work/$tool.help" "$work/$tool.page" | tr '\n' ' ')
  stale=$(comm -13 "$work/$tool.help" "$work/$tool.page" | tr '\n' ' ')
  [ -z "$missing" ] || fail "$tool --help lists options the man page lacks: $missing(add them to docs/$tool.md)"
  [ -z "$stale" ] || fail "the man page of $tool describes options $tool --help does not list: $stale"
  echo "$tool(1) renders and describes all $(wc -l <"$work/$tool.help") options"
done
