# prefix_copy.sh, sourced by the test scripts that run a test program in a copy of the test
# prefix: its own registry (so that settings Wine reads at start, such as the resolution or the
# display's monitors, are its own) with the same drive C. Other test programs share the test
# prefix, so it is never changed in place.
#   . prefix_copy.sh    sets $copy, exports WINEPREFIX to it and GTEST_OUTPUT as a Wine path;
#   nuvex_prefix_copy_remove, from the caller's exit trap, ends its wineserver and removes it.
copy=$(mktemp -d "${TMPDIR:-/tmp}/nuvex-prefix.XXXXXX") || exit 1
nuvex_prefix_copy_remove() {
  WINEPREFIX="$copy" wineserver -k 2>/dev/null
  rm -rf "$copy"
}
cp -p "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$copy"/ || exit 1
ln -s "$WINEPREFIX/drive_c" "$copy/drive_c"
ln -s "$WINEPREFIX/dosdevices" "$copy/dosdevices"
export WINEPREFIX="$copy"
# The report file as a Windows path (Wine's drive Z is the root folder).
case "${GTEST_OUTPUT:-}" in xml:/*) export GTEST_OUTPUT="xml:Z:${GTEST_OUTPUT#xml:}" ;; esac
