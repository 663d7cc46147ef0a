#!/usr/bin/env bash
# Times whole products under Wine against NSIS, all in this run under one wineserver: the
# silent install (setup.exe /VERYSILENT, in every form tools/package makes: setup.fil packed by
# deflate, by ZIP's LZMA method and, once tools/package offers it, solid; against the NSIS
# installer /S with zlib and with solid LZMA), the silent removal (setup.exe -remove KEY
# /VERYSILENT, which moves itself to TEMP and leaves nothing, against the NSIS uninstaller run in
# place, /S _?=folder), each measured from outside by peak_run (wall time and peak working set of
# the started process), and the parallel write floor (write_files: the same files written from
# memory on 1, 2, 4 and 8 threads). For the realistic tree it also times every form's wizard
# to its first page (first_page). The products come from a fixed recipe
# (bench/make_products.py): five files, a vendor-sized product of 200 files, a realistic tree of
# about 4,600 files, 20,000 small files and 8 x 64 MiB. Prints best and median of RUNS
# interleaved rounds, the ratios (best / best, median / median), the download sizes of every
# form against NSIS zlib, NSIS solid LZMA and 7z ultra, and the load average before and after.
# With NUVEX_BENCH_GOALS naming a file, the goals' figures are added to it for bench/run_all.sh.
#   bench/run_product_wine.sh [RUNS] [PRODUCT ...]     (default 5; five vendor tree small big)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/bench-win"
work="$build/productbench"
runs="${1:-5}"
shift || true
products=("$@")
[ ${#products[@]} -gt 0 ] || products=(five vendor tree small big)
command -v makensis >/dev/null || { echo "run_product_wine: makensis is needed (the peer)" >&2; exit 1; }
goals=${NUVEX_BENCH_GOALS:-/dev/null}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-i686-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target peak_run write_files first_page setup setupuser setupenglish setupgerman \
  setupfrench setuphungarian >/dev/null
python3 "$here/bench/make_products.py" "$work" "${products[@]}"
export NUVEX_PACKAGE_WINBUILD=$build
native=${NUVEX_BUILD_NATIVE:-$here/build/native}
if [ -x "$native/tools/cfgcheck/cfgcheck" ]; then export NUVEX_PACKAGE_CFGCHECK="$native/tools/cfgcheck/cfgcheck"; fi

key=NuvexProductBench
entry="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key"
out="$work/out"
programs=(setup.exe setupenglish.dll setupgerman.dll setupfrench.dll setuphungarian.dll)

# Our installers, made by tools/package from the product folder (files/ and this setup.cfg):
# the folder form with deflate and with LZMA, and the solid form when tools/package knows it
# (in the folder form, or else in the one-file form). A folder form only takes the newer
# setup.exe and libraries; a one-file installer, which holds them, is packed again.
forms=(deflate lzma)
package() { # product form [options]
  local p=$1 form=$2 inst="$work/$1/installer-$2"
  shift 2
  if [ -f "$inst/setup.exe" ] && { [ -f "$inst/setup.fil" ] || [ ! "$build/bin/setup.exe" -nt "$inst/setup.exe" ]; }; then
    [ ! -f "$inst/setup.fil" ] || for f in "${programs[@]}"; do
      [ "$build/bin/$f" -nt "$inst/$f" ] && cp "$build/bin/$f" "$inst/$f"
    done
    return 0
  fi
  rm -rf "$inst"
  printf 'AppName=Benchmark\r\nAppVersion=1.0\r\nIniKey=%s\r\nInstallPath=Benchmark\r\nStartmenuName=Benchmark\r\nCopyToDest=setup.exe|setupenglish.dll|setupgerman.dll|setupfrench.dll|setuphungarian.dll\r\n' \
    "$key" >"$work/$p/setup.cfg"
  "$here/tools/package" "$@" "$work/$p" "$inst" >"$work/$p/package-$form.log" 2>&1
}
# A form that must be there: its packing's messages on failure.
must_package() {
  package "$@" || { cat "$work/$1/package-$2.log" >&2; exit 1; }
}
solid=""
for options in "--compress solid" "--onefile --compress solid"; do
  # shellcheck disable=SC2086 # the options are words
  if package "${products[0]}" solid $options; then solid=$options; forms+=(solid); break; fi
done
[ -n "$solid" ] || echo "(no solid form: tools/package --compress solid says" \
  "\"$(grep -m 1 -i solid "$work/${products[0]}/package-solid.log" || tail -n 1 "$work/${products[0]}/package-solid.log")\")"

# NSIS's installers (zlib, and solid LZMA), each with an uninstaller that removes the folder;
# the product as 7z ultra for the sizes.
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
  must_package "$p" deflate
  must_package "$p" lzma --compress lzma
  # shellcheck disable=SC2086 # the options are words
  [ -z "$solid" ] || must_package "$p" solid $solid
  nsis "$p" nsis ""
  nsis "$p" nsissolid "SetCompressor /SOLID lzma"
  [ -f "$work/$p/ultra.7z" ] || (cd "$work/$p/files" && 7z a -t7z -mx=9 -mmt=3 -bd -bso0 -bsp0 "$work/$p/ultra.7z" .)
done

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"
temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -iname temp -type d | head -n 1)

winpath() { printf 'Z:%s' "${1//\//\\}"; }
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1" | tr -d '\r'; }
best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# peak_run exits 1 for a non-zero exit code: the caller reads the code from its line.
peak() { wine "$build/bench/peak_run.exe" "$@" </dev/null || true; }
maxof() { awk -v a="${1:-0}" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }

# The floor is measured on the products of many files or bytes; the first page on the tree.
floor_of() { case $1 in tree | small | big) return 0 ;; *) return 1 ;; esac }
threads=(1 2 4 8)

declare -A best median mem left series floorthreads
add() { series[$1]+=" $2"; }
round_ours() { # product form
  local p=$1 form=$2 inst="$work/$1/installer-$2" line
  rm -rf "$out"
  line=$(cd "$inst" && peak "$(winpath "$inst")\\setup.exe" /LANG:ENGL /VERYSILENT /NOICONS "/DIR=$(winpath "$out")")
  [ "$(field "$line" exit)" = 0 ] || { echo "setup.exe /VERYSILENT ($form) failed: $line" >&2; exit 1; }
  [ "$(find "$out" -type f | wc -l)" -ge "$nfiles" ] || { echo "setup.exe ($form) installed too few files" >&2; exit 1; }
  add "si$form$p" "$(field "$line" seconds)"
  mem[si$form$p]=$(maxof "${mem[si$form$p]:-0}" "$(field "$line" peak_ws_kib)")
  line=$(peak "$(winpath "$out")\\setup.exe" -remove "$key" /VERYSILENT)
  # 3010: a file (the first instance's own, in use while it waits) goes at the next start.
  case "$(field "$line" exit)" in
    0 | 3010) ;;
    *) echo "setup.exe silent removal failed: $line" >&2; exit 1 ;;
  esac
  left[$p]=$( (find "$out" -type f 2>/dev/null || true) | wc -l)
  [ "${left[$p]}" -le 5 ] || { echo "setup.exe removal left ${left[$p]} files in $out" >&2; exit 1; }
  add "sr$form$p" "$(field "$line" seconds)"
  mem[sr$form$p]=$(maxof "${mem[sr$form$p]:-0}" "$(field "$line" peak_ws_kib)")
  wine reg delete "$entry" /f /reg:32 >/dev/null 2>&1 || true
}
round_nsis() { # product kind
  local p=$1 kind=$2 line
  rm -rf "$out"
  line=$(peak "$(winpath "$work/$p/$kind.exe")" /S "/D=$(winpath "$out")")
  [ "$(find "$out" -type f | wc -l)" -ge "$nfiles" ] || { echo "$kind installed too few files" >&2; exit 1; }
  add "ni$kind$p" "$(field "$line" seconds)"
  mem[ni$kind$p]=$(maxof "${mem[ni$kind$p]:-0}" "$(field "$line" peak_ws_kib)")
  line=$(peak "$(winpath "$out")\\uninst.exe" /S "_?=$(winpath "$out")")
  add "nr$kind$p" "$(field "$line" seconds)"
  mem[nr$kind$p]=$(maxof "${mem[nr$kind$p]:-0}" "$(field "$line" peak_ws_kib)")
  rm -rf "$out"
}
round_floor() { # product threads
  local p=$1 t=$2 line
  rm -rf "$out" && mkdir -p "$out"
  line=$(wine "$build/bench/write_files.exe" "$(winpath "$work/$p/files.txt")" "$(winpath "$out")" "$t" </dev/null)
  [ -n "$(field "$line" seconds)" ] || { echo "write_files failed: $line" >&2; exit 1; }
  add "floor$t$p" "$(field "$line" seconds)"
  rm -rf "$out"
}
round_first_page() { # product form
  local p=$1 form=$2 inst="$work/$1/installer-$2" line
  line=$(wine "$build/bench/first_page.exe" "$(winpath "$inst")" "$(winpath "$inst")\\setup.exe" /LANG:ENGL </dev/null)
  [ -n "$(field "$line" seconds)" ] || { echo "no first page ($form): $line" >&2; exit 1; }
  add "fp$form$p" "$(field "$line" seconds)"
  # The child was ended at its first page: what it unpacked to TEMP stays behind.
  rm -rf "$temp"/NuVexSetup-*
}

echo "load average before: $(loadavg)"
for p in "${products[@]}"; do
  nfiles=$(find "$work/$p/files" -type f | wc -l)
  for ((i = 0; i < runs; i++)); do
    for form in "${forms[@]}"; do round_ours "$p" "$form"; done
    for kind in nsis nsissolid; do round_nsis "$p" "$kind"; done
    if floor_of "$p"; then
      for t in "${threads[@]}"; do round_floor "$p" "$t"; done
    fi
    if [ "$p" = tree ]; then
      for form in "${forms[@]}"; do round_first_page "$p" "$form"; done
    fi
  done
  echo "  $p done, load average $(loadavg)"
done
echo "load average after:  $(loadavg)"
for what in "${!series[@]}"; do
  # shellcheck disable=SC2086 # the series is a list of numbers
  read -r best[$what] median[$what] < <(printf '%s\n' ${series[$what]} | best_median)
done
# The best parallel floor of a product: the threads whose best is lowest, with their median.
for p in "${products[@]}"; do
  floor_of "$p" || continue
  best[floor$p]=99999
  for t in "${threads[@]}"; do
    if awk -v a="${best[floor$t$p]}" -v b="${best[floor$p]}" 'BEGIN { exit !(a < b) }'; then
      best[floor$p]=${best[floor$t$p]} median[floor$p]=${median[floor$t$p]} floorthreads[$p]=$t
    fi
  done
done

# A goal's line for bench/run_all.sh: label, best, median, limit (the figure must be at most it).
goal() { printf '%s\t%s\t%s\t%s\n' "$@" >>"$goals"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "Products under Wine, $runs interleaved rounds (seconds; ratio ours/peer best and median; peak working set MiB)"
printf '%-7s %-22s %8s %8s %-12s %8s %8s %6s %6s %6s %6s\n' product what "best" "median" peer \
  "best" "median" "r best" "r med" "MiB" "peer"
row() { # product label ours peer peerlabel [goal-label limit]
  local p=$1
  awk -v p="$p" -v w="$2" -v ob="${best[$3$p]}" -v om="${median[$3$p]}" -v pl="$5" \
    -v nb="${best[$4$p]}" -v nm="${median[$4$p]}" -v m1="${mem[$3$p]:-0}" -v m2="${mem[$4$p]:-0}" 'BEGIN {
      printf "%-7s %-22s %8.3f %8.3f %-12s %8.3f %8.3f %6.2f %6.2f %6.1f %6.1f\n",
             p, w, ob, om, pl, nb, nm, ob / nb, om / nm, m1 / 1024, m2 / 1024 }'
  [ -z "${6:-}" ] || goal "$6" "$(ratio "${best[$3$p]}" "${best[$4$p]}")" "$(ratio "${median[$3$p]}" "${median[$4$p]}")" "$7"
}
for p in "${products[@]}"; do
  small=""
  case $p in five | vendor) small=1 ;; esac
  row "$p" "install deflate" sideflate ninsis "NSIS zlib" ${small:+"2. install $p / NSIS zlib" 1.0}
  for form in "${forms[@]:1}"; do
    row "$p" "install $form" "si$form" ninsissolid "NSIS solid"
  done
  for form in "${forms[@]}"; do
    case $p in
      five | vendor) limit=1.5 ;;
      *) limit=0.8 ;;
    esac
    label=""
    [ "$form" = deflate ] && label="$([ -n "$small" ] && echo 2 || echo 3). removal $p / NSIS uninstaller"
    row "$p" "removal $form" "sr$form" nrnsis "NSIS unin" ${label:+"$label" $limit}
  done
  if floor_of "$p"; then
    for t in "${threads[@]}"; do
      printf '%-7s %-22s %8.3f %8.3f\n' "$p" "write floor, $t thread$([ "$t" = 1 ] || echo s)" \
        "${best[floor$t$p]}" "${median[floor$t$p]}"
    done
    for form in "${forms[@]}"; do
      label=""
      [ "$form" = deflate ] && case $p in
        small) label="4. install small / best floor" limit=1.15 ;;
        tree) label="4. install tree / best floor" limit=1.5 ;;
      esac
      row "$p" "install $form" "si$form" floor "floor ${floorthreads[$p]}t" ${label:+"$label" $limit}
    done
  fi
done
for p in "${products[@]}"; do
  echo "$p: files left in the folder after setup.exe's removal (to go at the next start): ${left[$p]}"
done
echo "(install: setup.exe /VERYSILENT against NSIS /S, goal <= 1.0 for five and vendor; lzma and"
echo " solid against NSIS solid lzma; removal: setup.exe -remove /VERYSILENT, relocated (two process"
echo " starts), against NSIS's uninstaller in place /S _?=, goal <= 1.5 for five and vendor, <= 0.8"
echo " for the larger ones; the floor: write_files on 1, 2, 4, 8 threads, install goal <= 1.15 x the"
echo " best at 20,000 small files, <= 1.5 x on the tree; memory: the started process's peak)"

# Peak working sets (the highest of the rounds): ours installing (deflate) against NSIS zlib.
echo "Peak working set, MiB (setup.exe /VERYSILENT deflate, NSIS zlib /S, difference):"
worst=-99999
for p in "${products[@]}"; do
  d=$(awk -v a="${mem[sideflate$p]}" -v b="${mem[ninsis$p]}" 'BEGIN { printf "%.1f", (a - b) / 1024 }')
  awk -v p="$p" -v a="${mem[sideflate$p]}" -v b="${mem[ninsis$p]}" -v d="$d" \
    'BEGIN { printf "  %-7s %6.1f %6.1f %+6.1f\n", p, a / 1024, b / 1024, d }'
  worst=$(maxof "$worst" "$d")
done
goal "6. peak working set - NSIS /S (MiB, worst)" "$worst" "$worst" 4

# The first page of each form of the tree, against the deflate form's (the goal: at most 1.2).
if [[ " ${products[*]} " = *" tree "* ]]; then
  echo "First page of the tree's installer, seconds (best, median; ratio to the deflate form's):"
  for form in "${forms[@]}"; do
    printf '  %-8s %8.3f %8.3f %6.2f %6.2f\n' "$form" "${best[fp${form}tree]}" "${median[fp${form}tree]}" \
      "$(ratio "${best[fp${form}tree]}" "${best[fpdeflatetree]}")" "$(ratio "${median[fp${form}tree]}" "${median[fpdeflatetree]}")"
  done
fi

# Download sizes: what a user fetches. Ours: every file of the installer folder (setup.exe, the
# four libraries, setup.cfg and setup.fil), or the one file.
echo "Download sizes, bytes (ratio to NSIS solid lzma):"
size() { find "$@" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }'; }
for p in "${products[@]}"; do
  ns=$(size "$work/$p/nsissolid.exe")
  line=$(printf '  %-7s' "$p")
  smallest="" smallestform=""
  for form in "${forms[@]}"; do
    s=$(size "$work/$p/installer-$form")
    line+=$(printf ' ours %s %d (%.2f),' "$form" "$s" "$(ratio "$s" "$ns")")
    if [ -z "$smallest" ] || [ "$s" -lt "$smallest" ]; then smallest=$s smallestform=$form; fi
  done
  nz=$(size "$work/$p/nsis.exe")
  u=$(size "$work/$p/ultra.7z")
  line+=$(printf ' NSIS zlib %d (%.2f), NSIS solid lzma %d, 7z ultra (files only) %d (%.2f)' "$nz" \
    "$(ratio "$nz" "$ns")" "$ns" "$u" "$(ratio "$u" "$ns")")
  echo "$line"
  if [ "$p" = tree ]; then
    r=$(ratio "$smallest" "$ns")
    goal "5. tree download ($smallestform) / NSIS solid lzma" "$r" "$r" 1.05
    goal "5. tree first page ($smallestform) / deflate's" "$(ratio "${best[fp${smallestform}tree]}" "${best[fpdeflatetree]}")" \
      "$(ratio "${median[fp${smallestform}tree]}" "${median[fpdeflatetree]}")" 1.2
    goal "5. tree install ($smallestform) / NSIS solid lzma" "$(ratio "${best[si${smallestform}tree]}" "${best[ninsissolidtree]}")" \
      "$(ratio "${median[si${smallestform}tree]}" "${median[ninsissolidtree]}")" 0.8
  fi
done
s=$(stat -c %s "$build/bin/setup.exe")
echo "setup.exe: $s bytes"
goal "7. setup.exe (bytes)" "$s" "$s" 409600
