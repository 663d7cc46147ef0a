#!/usr/bin/env bash
# Times the wizard's first page of the one-file installer against the folder form's, both made
# by tools/package from the same product of eight members of 64 MiB (random bytes, so stored),
# under the same wineserver in interleaved rounds: first_page starts setup.exe and stops the
# clock when its frame shows the first page. Prints the best and the median seconds of each and
# the ratio one-file / folder (the goal: at most 1.2), and the same two forms with setup.fil
# packed as a solid archive (tools/package --compress solid) against the folder form (the
# goal: at most 1.2 as well: the member list is read without decompressing). Then the size of the demo product's
# one-file installer against NSIS installers of the same product (its files and licence page;
# makensis with its default zlib and with solid LZMA), when makensis is on the PATH.
# Builds build/bench-win (Release); the product and the installers are made once and kept in
# build/bench-win/firstpage. With NUVEX_BENCH_GOALS naming a file, the ratios' goal lines are
# added to it for bench/run_all.sh.
#   bench/run_first_page.sh [RUNS]     (default 5)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/bench-win"
work="$build/firstpage"
runs="${1:-5}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-i686-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target first_page setup setupuser setupenglish setupgerman setupfrench \
  setuphungarian >/dev/null
export NUVEX_PACKAGE_WINBUILD=$build
native=${NUVEX_BUILD_NATIVE:-$here/build/native}
if [ -x "$native/tools/cfgcheck/cfgcheck" ]; then export NUVEX_PACKAGE_CFGCHECK="$native/tools/cfgcheck/cfgcheck"; fi

# The product and its two installers, made once (again when setup.exe is newer).
mkdir -p "$work"
if [ ! -f "$work/product/files/member8.bin" ]; then
  rm -rf "$work/product"
  mkdir -p "$work/product/files"
  printf 'AppName=Benchmark\r\nAppVersion=1.0\r\nIniKey=NuvexFirstPageBench\r\nInstallPath=Benchmark\r\nCopyToDest=setup.exe|setupenglish.dll\r\n' \
    >"$work/product/setup.cfg"
  python3 - "$work/product/files" <<'EOT'
import random, sys
rng = random.Random(8)
for i in range(1, 9):
    with open(f"{sys.argv[1]}/member{i}.bin", "wb") as f:
        for _ in range(64):
            f.write(rng.randbytes(1 << 20))
EOT
fi
forms=(folder onefile solid onefilesolid)
for form in "${forms[@]}"; do
  if [ ! -f "$work/$form/setup.exe" ] || [ "$build/bin/setup.exe" -nt "$work/$form/setup.exe" ]; then
    rm -rf "$work/$form"
    options=()
    case "$form" in
      onefile) options=(--onefile) ;;
      solid) options=(--compress solid) ;;
      onefilesolid) options=(--onefile --compress solid) ;;
    esac
    "$here/tools/package" "${options[@]}" "$work/product" "$work/$form" >/dev/null
  fi
done

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -iname temp -type d | head -n 1)

field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1" | tr -d "\r"; }
best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }

declare -A times
for ((i = 0; i < runs; i++)); do
  for form in "${forms[@]}"; do
    line=$(wine "$build/bench/first_page.exe" "$(winpath "$work/$form")" \
      "$(winpath "$work/$form")\\setup.exe" /LANG:ENGL </dev/null)
    seconds=$(field "$line" seconds)
    [ -n "$seconds" ] || { echo "no first page: $line" >&2; exit 1; }
    times[$form]+="$seconds"$'\n'
    # The child was ended at its first page: its unpacked library folder stays behind.
    rm -rf "$temp"/NuVexSetup-*
  done
done

echo "first page of an installer of 8 x 64 MiB, $runs rounds (seconds, best / median):"
read -r fbest fmedian < <(printf '%s' "${times[folder]}" | best_median)
read -r obest omedian < <(printf '%s' "${times[onefile]}" | best_median)
printf '  folder form    %8.3f %8.3f   (%s bytes beside setup.exe)\n' "$fbest" "$fmedian" \
  "$(du -cb "$work/folder" | tail -n 1 | cut -f1)"
printf '  one-file form  %8.3f %8.3f   (%s bytes)\n' "$obest" "$omedian" "$(stat -c %s "$work/onefile/setup.exe")"
awk -v a="$obest" -v b="$fbest" -v c="$omedian" -v d="$fmedian" \
  'BEGIN { printf "  ratio one-file / folder: best %.2f, median %.2f (goal: at most 1.20)\n", a / b, c / d }'
for form in solid onefilesolid; do
  read -r sbest smedian < <(printf '%s' "${times[$form]}" | best_median)
  awk -v f="$form" -v a="$sbest" -v b="$fbest" -v c="$smedian" -v d="$fmedian" \
    'BEGIN { printf "  %-13s %8.3f %8.3f   ratio to the folder form: best %.2f, median %.2f (goal: at most 1.20)\n", f, a, c, a / b, c / d }'
  times[${form}best]=$sbest times[${form}median]=$smedian
done
# The goals' lines for bench/run_all.sh.
if [ -n "${NUVEX_BENCH_GOALS:-}" ]; then
  for form in onefile solid onefilesolid; do
    case $form in
      onefile) b=$obest m=$omedian ;;
      *) b=${times[${form}best]} m=${times[${form}median]} ;;
    esac
    awk -v f="$form" -v a="$b" -v b="$fbest" -v c="$m" -v d="$fmedian" \
      'BEGIN { printf "first page %s / folder (8 x 64 MiB)\t%.3f\t%.3f\t1.2\n", f, a / b, c / d }' >>"$NUVEX_BENCH_GOALS"
  done
fi

# The demo product in one file against NSIS installers of the same product.
demo="$here/samples/demo-product"
rm -rf "$work/demo"
"$here/tools/package" --onefile "$demo" "$work/demo" >/dev/null
ours=$(stat -c %s "$work/demo/setup.exe")
echo "the demo product's installer (bytes):"
printf '  one-file setup.exe      %9d\n' "$ours"
if command -v makensis >/dev/null; then
  for compressor in zlib "/SOLID lzma"; do
    name=nsis-${compressor//[^a-z]/}
    cat >"$work/$name.nsi" <<NSI
Unicode true
SetCompressor $compressor
Name "NuVex Demo"
OutFile "$work/$name.exe"
InstallDir "\$PROGRAMFILES\\NuVex Demo"
LicenseData "$demo/LICENSE.TXT"
Page license
Page directory
Page instfiles
Section
  SetOutPath "\$INSTDIR"
  File /r "$demo/files/*"
  WriteUninstaller "\$INSTDIR\\uninstall.exe"
SectionEnd
Section "Uninstall"
  RMDir /r "\$INSTDIR"
SectionEnd
NSI
    makensis -V1 "$work/$name.nsi" >/dev/null
    size=$(stat -c %s "$work/$name.exe")
    awk -v n="NSIS ($compressor)" -v s="$size" -v o="$ours" \
      'BEGIN { printf "  %-22s  %9d   one-file / NSIS %.1f\n", n, s, o / s }'
  done
else
  echo "  (makensis is not on the PATH: no NSIS installers made)"
fi
