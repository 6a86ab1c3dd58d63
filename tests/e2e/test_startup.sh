#!/usr/bin/env bash
# The bare stub, with no archive appended, refuses to run as an unfinished self-extractor,
# unless "-info" (case-sensitive, anywhere in the argument text) asks for the info text,
# which is empty. Either way one box, then the exit code 0.
source "$(dirname "$0")/lib.sh"

STUB="$SFX_STUB"
require_file "$STUB"
e2e_start

INCOMPLETE='This is an incomplete self-extractor;\nplease re-create the file and try again.'

# case | command line ("-" for the program's path in quotes, as a shell starts it) | text | icon
while IFS='|' read -r name commandLine text icon; do
  e2e_case "$name"
  if [ "$commandLine" = - ]; then
    options=()
  else
    options=(--cmdline "$commandLine")
  fi
  run_driver "${options[@]}" -- "$STUB" <<'EOF'
window
press OK
exit
EOF
  expect_output "box: caption=Tarnix Self-Extractor
text=${text/INCOMPLETE/$INCOMPLETE}
buttons=OK
default=OK
icon=$icon
exit=0"
done <<'CASES'
no arguments|-|INCOMPLETE|error
-info shows the empty info text|"sfxstub.exe" -info||none
-info inside a longer word|"sfxstub.exe" x-infoy||none
-info after an unquoted program name|sfxstub.exe -info||none
-INFO is not -info|"sfxstub.exe" -INFO|INCOMPLETE|error
CASES

e2e_finish
