#!/bin/sh
# Runs the desktop-geometry tests of the windowing test program on a display with two
# monitors: a small primary (800x600) and a larger second one (1280x1024), so that the virtual
# screen differs from the primary's work area. Xvfb shows them as Xinerama heads; without
# RandR, Wine takes its monitors from Xinerama. Wine reads the monitors in the process that
# owns the desktop, and other test programs share the test prefix and its display, so the
# program runs in a copy of the prefix on its own display.
#   two_monitors.sh PROGRAM
set -u
program=${1:?program}
. "$(dirname "$0")/../../support/prefix_copy.sh"
xvfb=""
cleanup() {
  nuvex_prefix_copy_remove
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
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
NUVEX_TEST_MONITORS=2 wine "$program" \
  --gtest_filter='WindowTest.GetDesktopRect*:WindowTest.CenterOver*:WindowTest.PopupDialogIsCentred*'
