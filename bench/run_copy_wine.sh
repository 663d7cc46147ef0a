#!/usr/bin/env bash
# Times the copy step under Wine against its peer, a program that writes the same files from
# memory with plain Win32 calls (the floor of any extraction), all measured in this run under
# the same wineserver: the extraction core (copy_extract) and the copy page as the wizard runs
# it (copy_page: the copy thread against real windows until Next is enabled, with the uninstall
# entry, its pause of 500 ms left out), each with the members in order and on the workers as
# shipped. Builds them in build/bench-win (Release), makes the
# archives on the first run (kept in build/bench-win/copybench), runs the three programs RUNS
# times interleaved and prints the best and the median seconds, the ratios to the floor, the
# time per member at 2,000 against 20,000 members, and the peak memory of extracting one 1 GiB
# member. With makensis on the PATH the same payloads also go into NSIS installers (made once),
# run silently (/S) in the same rounds and measured from outside (peak_run): wall time and
# peak working set beside the copy page's.
#   bench/run_copy_wine.sh [RUNS]     (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/bench-win"
work="$build/copybench"
runs="${1:-5}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-i686-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target copy_extract copy_page write_files peak_run >/dev/null
python3 "$here/bench/make_copy_archives.py" "$work"

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
out="$work/out"

# One run of a program into an empty output folder; prints its line of figures.
# Further arguments go to the program (copy_page, copy_extract: the workers, 1 for in order).
run() {
  local program="$1" input="$2"
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  if [ "$program" = nsis ]; then
    wine "$build/bench/peak_run.exe" "$(winpath "$input")" /S "/D=$(winpath "$out")" </dev/null
  elif [ "$program" = copy_page ]; then
    wine "$build/bench/$program.exe" "$(winpath "$input")" "$(winpath "$out")" \
      "$(winpath "$build/bin/setupenglish.dll")" "$@" </dev/null
  else
    wine "$build/bench/$program.exe" "$(winpath "$input")" "$(winpath "$out")" "$@" </dev/null
  fi
}

# The NSIS installers of the payloads: the members unpacked once, packed by makensis (zlib).
nsis=""
if command -v makensis >/dev/null; then
  nsis=1
  for n in 2000 20000; do
    [ -f "$work/nsis$n.exe" ] && continue
    rm -rf "$work/nsis$n-src" && mkdir -p "$work/nsis$n-src"
    unzip -qq "$work/small$n.zip" -d "$work/nsis$n-src"
    cat >"$work/nsis$n.nsi" <<NSI
Unicode true
Name "Benchmark"
OutFile "$work/nsis$n.exe"
RequestExecutionLevel user
SilentInstall silent
InstallDir "\$TEMP\nuvexbench"
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/nsis$n-src/*"
SectionEnd
NSI
    makensis -V1 "$work/nsis$n.nsi" >/dev/null
    rm -rf "$work/nsis$n-src"
  done
fi

# The copy page reads "setup.fil" in the installer's folder.
for n in 2000 20000; do
  mkdir -p "$work/installer$n"
  ln -f "$work/small$n.zip" "$work/installer$n/setup.fil"
done

# The value of field name in a line "program name=value ...".
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

# Best and median of the numbers on stdin, one a line.
best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }

# The copy page and the core each in order (1 worker) and as shipped (one worker per processor,
# at most 8): what, program and workers.
variants=("pser copy_page 1" "ppar copy_page 0" "cser copy_extract 1" "cpar copy_extract 0")
label() { case $1 in pser) echo "page serial";; ppar) echo "page par.";; cser) echo "core serial";;
  cpar) echo "core par.";; *) echo "$1";; esac; }

declare -A best median pagemem nsismem
for n in 2000 20000; do
  declare -A times=()
  for ((i = 0; i < runs; i++)); do
    for v in "${variants[@]}"; do
      read -r what program workers <<<"$v"
      if [ "$program" = copy_page ]; then
        line=$(run copy_page "$work/installer$n" "$workers")
        # Every member is recorded (the files and their folders).
        [ "$(field "$line" members)" -ge "$n" ] || { echo "copy_page recorded too few members: $line" >&2; exit 1; }
        [ "$what" = ppar ] && pagemem[$n]=$(field "$line" peak_ws_kib)
      else
        line=$(run copy_extract "$work/small$n.zip" "$workers")
      fi
      times[$what]+="$(field "$line" seconds) "
    done
    line=$(run write_files "$work/small$n.txt")
    times[peer]+="$(field "$line" seconds) "
    if [ -n "$nsis" ]; then
      line=$(run nsis "$work/nsis$n.exe")
      times[nsis]+="$(field "$line" seconds) "
      nsismem[$n]=$(field "$line" peak_ws_kib)
    fi
  done
  for what in pser ppar cser cpar peer ${nsis:+nsis}; do
    # shellcheck disable=SC2086
    read -r best[$what$n] median[$what$n] < <(printf '%s\n' ${times[$what]} | best_median)
  done
  unset times
done

echo "Copy step under Wine, $runs interleaved runs each (seconds; ratio to the plain-write floor)"
printf '%-8s %-12s %10s %10s %10s %10s %8s %8s %10s\n' members what "best" "median" "floor best" \
  "floor med" "r best" "r med" "us/member"
for n in 2000 20000; do
  for what in pser ppar cser cpar ${nsis:+nsis}; do
    awk -v n="$n" -v w="$(label "$what")" -v ob="${best[$what$n]}" \
      -v om="${median[$what$n]}" -v pb="${best[peer$n]}" -v pm="${median[peer$n]}" 'BEGIN {
        printf "%-8d %-12s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %10.1f\n",
               n, w, ob, om, pb, pm, ob / pb, om / pm, om / n * 1e6 }'
  done
done
echo "(page: the copy page until Next, members in order (serial, goal <= 1.15) and on the workers"
echo " as shipped (par., goal <= 0.8 at 20,000); core: the extraction alone; nsis: the NSIS"
echo " installer of the same files run silently, its whole process)"
for what in pser ppar cser; do
  awk -v w="$(label "$what")" -v o2="${best[${what}2000]}" \
    -v o20="${best[${what}20000]}" -v m2="${median[${what}2000]}" -v m20="${median[${what}20000]}" 'BEGIN {
      printf "%s: time per member at 20,000 / at 2,000 (goal <= 1.1): best %.2f, median %.2f\n",
             w, (o20 / 20000) / (o2 / 2000), (m20 / 20000) / (m2 / 2000) }'
done
awk -v a="${pagemem[2000]}" -v b="${pagemem[20000]}" 'BEGIN {
  printf "copy page peak working set: %.1f MiB at 2,000 members, %.1f MiB at 20,000\n", a / 1024, b / 1024 }'
if [ -n "$nsis" ]; then
  awk -v a="${nsismem[2000]}" -v b="${nsismem[20000]}" -v p="${pagemem[20000]}" 'BEGIN {
    printf "NSIS installer peak working set: %.1f MiB at 2,000 members, %.1f MiB at 20,000; copy page - NSIS at 20,000: %+.1f MiB (goal <= 2)\n",
           a / 1024, b / 1024, (p - b) / 1024 }'
fi

# Memory: the benchmark program's own peak working set and peak commit (GetProcessMemoryInfo),
# before the extraction and after extracting one 1 GiB member; the peer's peaks show what an
# almost empty program costs under Wine.
line=$(run copy_extract "$work/big.zip")
peerline=$(run write_files "$work/small2000.txt")
rm -rf "$out"
awk -v s="$(field "$line" seconds)" -v sw="$(field "$line" start_ws_kib)" \
  -v pw="$(field "$line" peak_ws_kib)" -v sc="$(field "$line" start_commit_kib)" \
  -v pc="$(field "$line" peak_commit_kib)" -v qw="$(field "$peerline" peak_ws_kib)" \
  -v qc="$(field "$peerline" peak_commit_kib)" 'BEGIN {
    printf "1 GiB member: %.2f s (%.0f MiB/s); peak working set %.1f MiB (%.1f at start), peak commit %.1f MiB (%.1f at start); goal < 32 MiB\n",
           s, 1024 / s, pw / 1024, sw / 1024, pc / 1024, sc / 1024
    printf "peer write_files (2,000 files): peak working set %.1f MiB, peak commit %.1f MiB\n", qw / 1024, qc / 1024 }'
