#!/usr/bin/env bash
# The bash completions, called as bash calls them: `mksfx --<TAB>` offers exactly the options
# --help lists (and so for unsfx), options with a fixed set of values offer those values, and
# options that name a file offer files and folders, an icon only .ico files.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files/sub"
touch "$work/files/app.ico" "$work/files/notes.txt" "$work/files/setup.exe"
cd "$work/files"

# complete_line LINE: what the completion offers at the end of LINE, sorted, one a line.
complete_line() {
  local tool=${1%% *}
  bash -c '
    source "$1/tools/completion/$2"
    read -ra COMP_WORDS <<<"$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    function=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' - "$SFX_ROOT" "$tool" "$1" | sed '/^$/d' | sort
}

for tool in mksfx unsfx; do
  help_options "$tool" | grep -- '^--' >"$work/expected"
  complete_line "$tool --" >"$work/offered"
  [ -s "$work/expected" ] || fail "no options read from $tool --help"
  cmp -s "$work/expected" "$work/offered" ||
    fail "$tool --<TAB> differs from the options of --help (< --help, > completion):" \
      "$(diff "$work/expected" "$work/offered" | grep '^[<>]' | tr '\n' ' ')"
done

# LINE|what it must offer, space-separated
cases=(
  'mksfx --ic|--icon'
  'mksfx --icon |app.ico sub'
  'mksfx --check |setup.exe sub'
  'mksfx -o no|notes.txt'
  'mksfx |app.ico notes.txt setup.exe sub'
  'mksfx --codepage 125|1250 1251 1252 1253 1254 1255 1256 1257 1258'
  'mksfx --codepage = 87|874'
  'mksfx --span 1.|1.2M 1.44M'
  'mksfx --version-info Product|ProductName= ProductVersion='
  'mksfx --caption |'
  'unsfx --password-file |app.ico notes.txt setup.exe sub'
  'unsfx setup.exe s|setup.exe sub'
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=$(tr ' ' '\n' <<<"${case#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
  offered=$(complete_line "$line" | tr '\n' ' ')
  [ "$offered" = "$expected" ] || fail "'$line<TAB>' offers '$offered', not '$expected'"
done
echo "the completions offer every option and the ${#cases[@]} values and files expected"
