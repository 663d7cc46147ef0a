#!/bin/sh
# Runs a test program in a copy of the test prefix that has three small drives: N:, a 16 MB
# ext4 image filled up to about 256 KB of free space; O:, an ext4 image mounted read-only; P:, a
# folder whose "Product\docs" is mounted read-only over itself. The copy has drives of its own,
# so that no other test sees these.
#   smalldrives.sh FOLDER PROGRAM [ARGUMENT...]    (FOLDER: where the images and mount points live)
# Mounting needs root; without it (or without mkfs.ext4) the program runs without the drives
# and its rows on them skip, saying why (FOLDER/skip.txt).
set -u
top=${1:?folder} program=${2:?program}
shift 2

unmount() {
  for m in full readonly folder/Product/docs; do
    if mountpoint -q "$top/$m" 2>/dev/null; then umount "$top/$m" 2>/dev/null || umount -l "$top/$m"; fi
  done
}
unmount
rm -rf "$top"
mkdir -p "$top/full" "$top/readonly" "$top/folder/Product/docs"

why=""
if [ "$(id -u)" != 0 ]; then why="not root: loop images cannot be mounted"
elif ! command -v mkfs.ext4 >/dev/null; then why="mkfs.ext4 missing (e2fsprogs)"
fi
if [ -z "$why" ]; then
  # Blocks of 4 KB, the cluster size the system reports for the drive.
  truncate -s 16M "$top/full.img" && mkfs.ext4 -q -F -m 0 -b 4096 "$top/full.img" &&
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
if [ -z "$why" ]; then
  docs="$top/folder/Product/docs"
  mount --bind "$docs" "$docs" && mount -o remount,bind,ro "$docs" ||
    why="the read-only folder cannot be mounted"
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
  ln -s "$top/folder" "$copy/dosdevices/p:"
  echo "smalldrives: N: $(df -h --output=avail "$top/full" | tail -1) free, O: read-only, P:\\Product\\docs read-only"
else
  echo "smalldrives: no small drives ($why); their rows skip"
fi
export WINEPREFIX="$copy"
case "${GTEST_OUTPUT:-}" in xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;; esac
wine "$program" "$@" </dev/null
