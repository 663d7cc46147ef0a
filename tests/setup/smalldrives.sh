#!/bin/sh
# Runs the copy step's drive-fault tests in a copy of the test prefix that has two small
# drives: N:, a 16 MB ext4 image filled up to about 256 KB of free space, and O:, an ext4 image
# mounted read-only. The copy has drives of its own, so that no other test sees these.
#   smalldrives.sh PROGRAM FOLDER    (FOLDER: where the images and mount points live)
# Mounting a loop image needs root; without it (or without mkfs.ext4) the tests are run
# without the drives and skip, saying why.
set -u
program=${1:?program} top=${2:?folder}

unmount() {
  for m in full readonly; do
    if mountpoint -q "$top/$m" 2>/dev/null; then umount "$top/$m" 2>/dev/null || umount -l "$top/$m"; fi
  done
}
unmount
rm -rf "$top"
mkdir -p "$top/full" "$top/readonly"

why=""
if [ "$(id -u)" != 0 ]; then why="not root: loop images cannot be mounted"
elif ! command -v mkfs.ext4 >/dev/null; then why="mkfs.ext4 missing (e2fsprogs)"
fi
if [ -z "$why" ]; then
  truncate -s 16M "$top/full.img" && mkfs.ext4 -q -F -m 0 "$top/full.img" &&
    mount -o loop "$top/full.img" "$top/full" && chmod 777 "$top/full" ||
    why="the image cannot be mounted"
fi
if [ -z "$why" ]; then
  # Everything but about 256 KB goes to one file.
  free=$(df -B1 --output=avail "$top/full" | tail -1)
  fallocate -l $((free - 256 * 1024)) "$top/full/filler" || why="the image cannot be filled"
fi
if [ -z "$why" ]; then
  truncate -s 4M "$top/readonly.img" && mkfs.ext4 -q -F "$top/readonly.img" &&
    mount -o loop,ro "$top/readonly.img" "$top/readonly" || why="the read-only image cannot be mounted"
fi
[ -z "$why" ] || echo "$why" >"$top/skip.txt"

# The prefix copy: its own registry and drive letters, the same drive C, and a display of its
# own, so that its Wine processes meet no window of the other tests.
copy=$(mktemp -d "${TMPDIR:-/tmp}/nuvex-drives.XXXXXX") || exit 1
xvfb=""
for n in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  break
done
finish() {
  WINEPREFIX="$copy" wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$copy"
  unmount
  rm -rf "$top"
}
trap finish EXIT
cp -p "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$copy"/ || exit 1
ln -s "$WINEPREFIX/drive_c" "$copy/drive_c"
mkdir "$copy/dosdevices"
ln -s ../drive_c "$copy/dosdevices/c:"
ln -s / "$copy/dosdevices/z:"
if [ -z "$why" ]; then
  ln -s "$top/full" "$copy/dosdevices/n:"
  ln -s "$top/readonly" "$copy/dosdevices/o:"
  echo "smalldrives: N: $(df -h --output=avail "$top/full" | tail -1) free, O: read-only"
else
  echo "smalldrives: no small drives ($why); the fault tests skip"
fi
export WINEPREFIX="$copy"
case "${GTEST_OUTPUT:-}" in xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;; esac
wine "$program" --gtest_filter='CopyStepTest.FaultsOfTheDestinationDrive' </dev/null
