#!/bin/sh
# Runs the screen-font tests of the printer test program with the display at another
# resolution. Wine reads the resolution (LogPixels) when a process starts, so the program runs
# in a copy of the test prefix with the resolution set.
#   at_dpi.sh PROGRAM DPI
set -u
program=${1:?program} dpi=${2:?dpi}
. "$(dirname "$0")/../../support/prefix_copy.sh"
trap nuvex_prefix_copy_remove EXIT
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >/dev/null 2>&1 || { echo "at_dpi: cannot set the resolution" >&2; exit 1; }
NUVEX_TEST_DPI=$dpi wine "$program" --gtest_filter='Fonts/ScreenFont.*'
