#!/usr/bin/env bash
# The installer's boxes go through setup/userquestions.h, which gives every question its
# unattended answer: no other file of setup/ calls the message boxes of WINNUVEX or of the system.
#   userquestions_test.sh SOURCE_DIR
set -uo pipefail
top=${1:?source folder}
found=$(cd "$top" && grep -rnE 'WINNUVEX::|\bMessageBox(A|W|ExA|ExW)?\(' setup --include='*.cpp' \
  --include='*.h' | grep -v '^setup/userquestions\.cpp:')
if [ -n "$found" ]; then
  echo "boxes that go around setup/userquestions.h:"
  echo "$found"
  exit 1
fi
# The check itself finds such a call.
probe=$(mktemp -d)
mkdir -p "$probe/setup"
printf 'void F() { WINNUVEX::InfoMsgBox(nullptr, "t", "x"); }\n' >"$probe/setup/probe.cpp"
if [ -z "$(cd "$probe" && grep -rnE 'WINNUVEX::|\bMessageBox(A|W|ExA|ExW)?\(' setup --include='*.cpp')" ]; then
  rm -rf "$probe"
  echo "the check misses a direct box call"
  exit 1
fi
rm -rf "$probe"
echo "every box of setup/ goes through setup/userquestions.h"
