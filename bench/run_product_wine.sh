#!/usr/bin/env bash
# Times whole products under Wine against NSIS, all in this run under one wineserver: the
# silent install (setup.exe /VERYSILENT, with setup.fil packed by deflate, by ZIP's LZMA
# method and as a solid archive (tools/solidpack, tools/package --compress solid), against the NSIS installer /S with zlib and with solid LZMA) and the silent removal
# (setup.exe -remove KEY /VERYSILENT, which moves itself to TEMP and leaves nothing, against the
# NSIS uninstaller run in place, /S _?=folder), each measured from outside by peak_run (wall time
# and peak working set of the started process). The products come from a fixed recipe
# (bench/make_products.py): five files, a vendor-sized product of 200 files and a realistic tree
# of about 4,600 files. Prints best and median of RUNS interleaved rounds, the ratios ours/NSIS,
# the download sizes of every form against NSIS zlib, NSIS solid LZMA and 7z ultra, and the load
# average before and after the rounds.
#   bench/run_product_wine.sh [RUNS] [PRODUCT ...]     (default 5; five vendor tree)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/bench-win"
work="$build/productbench"
runs="${1:-5}"
shift || true
products=("$@")
[ ${#products[@]} -gt 0 ] || products=(five vendor tree)
command -v makensis >/dev/null || { echo "run_product_wine: makensis is needed (the peer)" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-i686-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target peak_run setup setupenglish setupgerman setupfrench setuphungarian >/dev/null
python3 "$here/bench/make_products.py" "$work" "${products[@]}"

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }
best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# peak_run exits 1 for a non-zero exit code: the caller reads the code from its line.
peak() { wine "$build/bench/peak_run.exe" "$@" </dev/null || true; }
maxof() { awk -v a="${1:-0}" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }

key=NuvexProductBench
entry="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key"
out="$work/out"
libraries=(setupenglish.dll setupgerman.dll setupfrench.dll setuphungarian.dll)

# The installers: ours in the folder form (setup.fil packed as tools/package packs it, by
# deflate and by LZMA) and NSIS's (zlib, and solid LZMA), each with an uninstaller that removes
# the folder; the product as 7z ultra for the sizes.
nsis() { # product kind compressor-line
  local p=$1 kind=$2 compressor=$3
  [ -f "$work/$p/$kind.exe" ] && return
  cat >"$work/$p/$kind.nsi" <<NSI
Unicode true
$compressor
Name "Benchmark"
OutFile "$work/$p/$kind.exe"
RequestExecutionLevel user
SilentInstall silent
SilentUnInstall silent
InstallDir "\$TEMP\nuvexbench"
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/$p/files/*"
  WriteUninstaller "\$INSTDIR\uninst.exe"
SectionEnd
Section "Uninstall"
  RMDir /r "\$INSTDIR"
SectionEnd
NSI
  makensis -V1 "$work/$p/$kind.nsi" >/dev/null
}
for p in "${products[@]}"; do
  for form in deflate lzma solid; do
    inst="$work/$p/installer-$form"
    if [ ! -f "$inst/setup.fil" ] || [ "$build/bin/setup.exe" -nt "$inst/setup.exe" ]; then
      rm -rf "$inst" && mkdir -p "$inst"
      if [ "$form" = lzma ]; then
        (cd "$work/$p/files" && 7z a -tzip -mm=LZMA -mx=9 -mmt=3 -l -bd -bso0 -bsp0 "$inst/setup.fil" .)
      elif [ "$form" = solid ]; then
        "$here/tools/solidpack" "$work/$p/files" "$inst/setup.fil" >/dev/null
      else
        (cd "$work/$p/files" && zip -q -r -X "$inst/setup.fil" .)
      fi
      printf 'AppName=Benchmark\r\nAppVersion=1.0\r\nIniKey=%s\r\nInstallPath=Benchmark\r\nStartmenuName=Benchmark\r\nCopyToDest=setup.exe|setupenglish.dll|setupgerman.dll|setupfrench.dll|setuphungarian.dll\r\n' \
        "$key" >"$inst/setup.cfg"
      cp "$build/bin/setup.exe" "${libraries[@]/#/$build/bin/}" "$inst/"
    fi
  done
  nsis "$p" nsis ""
  nsis "$p" nsissolid "SetCompressor /SOLID lzma"
  [ -f "$work/$p/ultra.7z" ] || (cd "$work/$p/files" && 7z a -t7z -mx=9 -mmt=3 -bd -bso0 -bsp0 "$work/$p/ultra.7z" .)
done

declare -A best median mem left
round_ours() { # product form
  local p=$1 form=$2 inst="$work/$1/installer-$2" line
  rm -rf "$out"
  line=$(cd "$inst" && peak "$(winpath "$inst")\\setup.exe" /LANG:ENGL /VERYSILENT /NOICONS "/DIR=$(winpath "$out")")
  [ "$(field "$line" exit)" = 0 ] || { echo "setup.exe /VERYSILENT ($form) failed: $line" >&2; exit 1; }
  [ "$(find "$out" -type f | wc -l)" -ge "$nfiles" ] || { echo "setup.exe ($form) installed too few files" >&2; exit 1; }
  si+=("$(field "$line" seconds)")
  mem[si$form$p]=$(maxof "${mem[si$form$p]:-0}" "$(field "$line" peak_ws_kib)")
  line=$(peak "$(winpath "$out")\\setup.exe" -remove "$key" /VERYSILENT)
  # 3010: a file (the first instance's own, in use while it waits) goes at the next start.
  case "$(field "$line" exit)" in
    0 | 3010) ;;
    *) echo "setup.exe silent removal failed: $line" >&2; exit 1 ;;
  esac
  left[$p]=$( (find "$out" -type f 2>/dev/null || true) | wc -l)
  [ "${left[$p]}" -le 5 ] || { echo "setup.exe removal left ${left[$p]} files in $out" >&2; exit 1; }
  sr+=("$(field "$line" seconds)")
  mem[sr$p]=$(maxof "${mem[sr$p]:-0}" "$(field "$line" peak_ws_kib)")
  wine reg delete "$entry" /f /reg:32 >/dev/null 2>&1 || true
}
round_nsis() { # product kind
  local p=$1 kind=$2 line
  rm -rf "$out"
  line=$(peak "$(winpath "$work/$p/$kind.exe")" /S "/D=$(winpath "$out")")
  [ "$(find "$out" -type f | wc -l)" -ge "$nfiles" ] || { echo "$kind installed too few files" >&2; exit 1; }
  ni+=("$(field "$line" seconds)")
  mem[ni$kind$p]=$(maxof "${mem[ni$kind$p]:-0}" "$(field "$line" peak_ws_kib)")
  line=$(peak "$(winpath "$out")\\uninst.exe" /S "_?=$(winpath "$out")")
  nr+=("$(field "$line" seconds)")
  mem[nr$p]=$(maxof "${mem[nr$p]:-0}" "$(field "$line" peak_ws_kib)")
  rm -rf "$out"
}
echo "load average before: $(loadavg)"
for p in "${products[@]}"; do
  nfiles=$(find "$work/$p/files" -type f | wc -l)
  declare -A series=()
  for ((i = 0; i < runs; i++)); do
    for form in deflate lzma solid; do
      si=() sr=()
      round_ours "$p" "$form"
      series[si$form]+=" ${si[0]}"
      series[sr$form]+=" ${sr[0]}"
    done
    for kind in nsis nsissolid; do
      ni=() nr=()
      round_nsis "$p" "$kind"
      series[ni$kind]+=" ${ni[0]}"
      series[nr$kind]+=" ${nr[0]}"
    done
  done
  for what in "${!series[@]}"; do
    # shellcheck disable=SC2086 # the series is a list of numbers
    read -r best[$what$p] median[$what$p] < <(printf '%s\n' ${series[$what]} | best_median)
  done
  echo "  $p done, load average $(loadavg)"
done
echo "load average after:  $(loadavg)"

echo "Products under Wine, $runs interleaved rounds (seconds; ratio ours/NSIS; peak working set MiB)"
printf '%-7s %-24s %8s %8s %-10s %8s %8s %6s %6s %6s %6s\n' product what "best" "median" peer \
  "best" "median" "r best" "r med" "MiB" "peer"
row() { # product label ours peer peerlabel memours mempeer
  awk -v p="$1" -v w="$2" -v ob="${best[$3$1]}" -v om="${median[$3$1]}" -v pl="$5" \
    -v nb="${best[$4$1]}" -v nm="${median[$4$1]}" -v m1="${mem[$6$1]:-0}" -v m2="${mem[$7$1]:-0}" 'BEGIN {
      printf "%-7s %-24s %8.3f %8.3f %-10s %8.3f %8.3f %6.2f %6.2f %6.1f %6.1f\n",
             p, w, ob, om, pl, nb, nm, ob / nb, om / nm, m1 / 1024, m2 / 1024 }'
}
for p in "${products[@]}"; do
  row "$p" "install deflate" sideflate ninsis "NSIS zlib" sideflate ninsis
  row "$p" "install lzma" silzma ninsissolid "NSIS solid" silzma ninsissolid
  row "$p" "install lzma vs zlib" silzma ninsis "NSIS zlib" silzma ninsis
  row "$p" "install solid" sisolid ninsissolid "NSIS solid" sisolid ninsissolid
  row "$p" "removal" srdeflate nrnsis "NSIS unin" sr nr
done
for p in "${products[@]}"; do
  echo "$p: files left in the folder after setup.exe's removal (to go at the next start): ${left[$p]}"
done
echo "(install: setup.exe /VERYSILENT against NSIS /S, goal <= 1.0 for five and vendor; lzma"
echo " and solid against NSIS solid lzma, goal <= 0.8; removal: setup.exe -remove /VERYSILENT, relocated"
echo " (two process starts), against NSIS's uninstaller in place /S _?=, goal <= 1.5 for five and"
echo " vendor, <= 0.8 for tree; memory: the started process's peak, goal ours <= NSIS + 4 MiB)"

# Download sizes: what a user fetches. Ours: setup.exe, the four libraries, setup.cfg and setup.fil.
echo "Download sizes, bytes (ratio to NSIS solid lzma):"
for p in "${products[@]}"; do
  size() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }
  ours_deflate=$(size "$work/$p/installer-deflate"/*)
  ours_lzma=$(size "$work/$p/installer-lzma"/*)
  ours_solid=$(size "$work/$p/installer-solid"/*)
  nz=$(size "$work/$p/nsis.exe")
  ns=$(size "$work/$p/nsissolid.exe")
  u=$(size "$work/$p/ultra.7z")
  awk -v p="$p" -v d="$ours_deflate" -v l="$ours_lzma" -v s="$ours_solid" -v nz="$nz" -v ns="$ns" -v u="$u" 'BEGIN {
    printf "  %-7s ours deflate %d (%.2f), ours lzma %d (%.2f), ours solid %d (%.2f, goal <= 1.05), NSIS zlib %d (%.2f), NSIS solid lzma %d, 7z ultra (files only) %d (%.2f)\n",
           p, d, d / ns, l, l / ns, s, s / ns, nz, nz / ns, ns, u, u / ns }'
done
echo "setup.exe: $(stat -c %s "$build/bin/setup.exe") bytes"
