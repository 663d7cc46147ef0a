#!/bin/sh
# Runs the desktop-geometry tests of the windowing test program on a display with two
# monitors: a small primary (800x600) and a larger second one (1280x1024), so that the virtual
# screen differs from the primary's work area. Xvfb shows them as Xinerama heads; without
# RandR, Wine takes its monitors from Xinerama. Wine reads the monitors in the process that
# owns the desktop, and other test programs share the test prefix and its display, so the
# program runs in a copy of the prefix (its own registry, the same drive C) on its own display.
#   two_monitors.sh PROGRAM
set -u
program=${1:?program}
copy=$(mktemp -d "${TMPDIR:-/tmp}/nuvex-monitors.XXXXXX") || exit 1
xvfb=""
cleanup() {
  WINEPREFIX="$copy" wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$copy"
}
trap cleanup EXIT
for n in $(seq 150 199); do
  { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
  Xvfb ":$n" -screen 0 800x600x24 -screen 1 1280x1024x24 +xinerama -extension RANDR \
    -nolisten tcp >"$copy/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  break
done
[ -n "$xvfb" ] || { echo "two_monitors: no free display" >&2; exit 1; }
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "two_monitors: Xvfb did not start" >&2; cat "$copy/xvfb.log" >&2; exit 1; }
cp -p "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$copy"/ || exit 1
ln -s "$WINEPREFIX/drive_c" "$copy/drive_c"
ln -s "$WINEPREFIX/dosdevices" "$copy/dosdevices"
export WINEPREFIX="$copy"
# The report file as a Windows path (Wine's drive Z is the root folder).
case "${GTEST_OUTPUT:-}" in xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;; esac
NUVEX_TEST_MONITORS=2 wine "$program" \
  --gtest_filter='WindowTest.GetDesktopRect*:WindowTest.CenterOver*:WindowTest.PopupDialogIsCentred*'
