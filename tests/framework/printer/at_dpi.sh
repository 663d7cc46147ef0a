#!/bin/sh
# Runs the screen-font tests of the printer test program with the display at another
# resolution. Wine reads the resolution (LogPixels) when a process starts, and other test
# programs share the test prefix, so the program runs in a copy of the prefix: its own
# registry with the resolution set, the same drive C.
#   at_dpi.sh PROGRAM DPI
set -u
program=${1:?program} dpi=${2:?dpi}
copy=$(mktemp -d "${TMPDIR:-/tmp}/nuvex-dpi.XXXXXX") || exit 1
trap 'WINEPREFIX="$copy" wineserver -k 2>/dev/null; rm -rf "$copy"' EXIT
cp -p "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$copy"/ || exit 1
ln -s "$WINEPREFIX/drive_c" "$copy/drive_c"
ln -s "$WINEPREFIX/dosdevices" "$copy/dosdevices"
export WINEPREFIX="$copy"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >/dev/null 2>&1 || { echo "at_dpi: cannot set the resolution" >&2; exit 1; }
# The report file as a Windows path (Wine's drive Z is the root folder).
case "${GTEST_OUTPUT:-}" in xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;; esac
NUVEX_TEST_DPI=$dpi wine "$program" --gtest_filter='Fonts/ScreenFont.*'
