#!/usr/bin/env bash
# Times the copy step under Wine against its peer, a program that writes the same files from
# memory with plain Win32 calls (the floor of any extraction), all measured in this run under
# the same wineserver: the extraction core (copy_extract) and the copy page as the wizard runs
# it (copy_page: the copy thread against real windows until Next is enabled, with the uninstall
# entry, its pause of 500 ms left out), each with the members in order (one worker) and on the
# workers as shipped (one per processor, at most 8). Builds them in build/bench-win (Release), makes the
# archives on the first run (kept in build/bench-win/copybench), runs the three programs RUNS
# times interleaved and prints the best and the median seconds, the ratios to the floor, the
# time per member at 2,000 against 20,000 members, and the peak memory of extracting one 1 GiB
# member. With makensis on the PATH the same payloads also go into NSIS installers (made once),
# run silently (/S) in the same rounds and measured from outside (peak_run): wall time and
# peak working set beside the copy page's. setup.exe itself installs the same files in the same
# rounds, measured from outside the same way: /VERYSILENT against NSIS /S (no window in
# either), and /SILENT (its frame with the copy page's progress) against the NSIS installer run
# with its window (its progress page, closed at the end).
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
cmake --build "$build" --target copy_extract copy_page write_files peak_run setup setupenglish >/dev/null
python3 "$here/bench/make_copy_archives.py" "$work"

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
out="$work/out"

# One run of a program into an empty output folder; prints its line of figures. Further
# arguments go to the program (copy_page, copy_extract: the workers, 1 for in order).
run() {
  local program="$1" input="$2"
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  if [ "$program" = nsis ]; then
    wine "$build/bench/peak_run.exe" "$(winpath "$input")" /S "/D=$(winpath "$out")" </dev/null
  elif [ "$program" = nsis_window ]; then
    wine "$build/bench/peak_run.exe" "$(winpath "$input")" "/D=$(winpath "$out")" </dev/null
  elif [ "$program" = setup_silent ] || [ "$program" = setup_window ]; then
    local level=/VERYSILENT
    [ "$program" = setup_window ] && level=/SILENT
    # setup.exe finds its settings and archive in the folder it is started in.
    (cd "$input" && wine "$build/bench/peak_run.exe" "$(winpath "$input")\\setup.exe" /LANG:ENGL \
      "$level" /NOICONS "/DIR=$(winpath "$out")" </dev/null)
    wine reg delete "$setupentry" /f /reg:32 >/dev/null 2>&1 || true
  elif [ "$program" = copy_page ]; then
    wine "$build/bench/$program.exe" "$(winpath "$input")" "$(winpath "$out")" \
      "$(winpath "$build/bin/setupenglish.dll")" "$@" </dev/null
  else
    wine "$build/bench/$program.exe" "$(winpath "$input")" "$(winpath "$out")" "$@" </dev/null
  fi
}

# The NSIS installers of the payloads: the members unpacked once, packed by makensis (zlib);
# nsis<N>.exe installs silently, nsiswindow<N>.exe shows its progress page and closes itself.
nsis=""
if command -v makensis >/dev/null; then
  nsis=1
  for n in 2000 20000; do
    [ -f "$work/nsis$n.exe" ] && [ -f "$work/nsiswindow$n.exe" ] && continue
    rm -rf "$work/nsis$n-src" && mkdir -p "$work/nsis$n-src"
    unzip -qq "$work/small$n.zip" -d "$work/nsis$n-src"
    for kind in nsis nsiswindow; do
      mode="SilentInstall silent"
      # The window shows what the copy page shows: a status line and the progress bar (the
      # details list of every file would cost NSIS far more than the files).
      [ "$kind" = nsiswindow ] && mode=$'Page instfiles\nAutoCloseWindow true'
      cat >"$work/$kind$n.nsi" <<NSI
Unicode true
Name "Benchmark"
OutFile "$work/$kind$n.exe"
RequestExecutionLevel user
$mode
InstallDir "\$TEMP\nuvexbench"
Section
  $([ "$kind" = nsiswindow ] && echo "SetDetailsPrint textonly")
  SetOutPath "\$INSTDIR"
  File /r "$work/nsis$n-src/*"
SectionEnd
NSI
      makensis -V1 "$work/$kind$n.nsi" >/dev/null
    done
    rm -rf "$work/nsis$n-src"
  done
fi

# The copy page reads "setup.fil" in the installer's folder; setup.exe's installer folder holds
# it beside setup.exe, its English library and a settings file of a product without extras.
setupkey=NuvexCopyBench
setupentry="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$setupkey"
for n in 2000 20000; do
  mkdir -p "$work/installer$n"
  ln -f "$work/small$n.zip" "$work/installer$n/setup.fil"
  cp "$build/bin/setup.exe" "$build/bin/setupenglish.dll" "$work/installer$n/"
  printf 'AppName=Benchmark\r\nAppVersion=1.0\r\nIniKey=%s\r\nInstallPath=Benchmark\r\n' \
    "$setupkey" >"$work/installer$n/setup.cfg"
done

# The value of field name in a line "program name=value ...".
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

# Best and median of the numbers on stdin, one a line.
# The larger of two numbers (the peaks of a program over the rounds).
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }

best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }

declare -A best median pagemem nsismem silentmem windowmem nsiswindowmem
echo "load average before the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in 2000 20000; do
  ours=() corepar=() pageser=() page=() peer=() peer2=() peer4=() peer8=() nsisrun=() silent=() window=() nsiswindow=()
  for ((i = 0; i < runs; i++)); do
    line=$(run copy_extract "$work/small$n.zip" 1)
    ours+=("$(field "$line" seconds)")
    line=$(run copy_extract "$work/small$n.zip" 0)
    corepar+=("$(field "$line" seconds)")
    line=$(run copy_page "$work/installer$n" 1)
    [ "$(field "$line" members)" -ge "$n" ] || { echo "copy_page recorded too few members: $line" >&2; exit 1; }
    pageser+=("$(field "$line" seconds)")
    line=$(run copy_page "$work/installer$n" 0)
    # Every member is recorded (the files and their folders).
    [ "$(field "$line" members)" -ge "$n" ] || { echo "copy_page recorded too few members: $line" >&2; exit 1; }
    page+=("$(field "$line" seconds)")
    pagemem[$n]=$(max "${pagemem[$n]:-0}" "$(field "$line" peak_ws_kib)")
    line=$(run write_files "$work/small$n.txt")
    peer+=("$(field "$line" seconds)")
    # The parallel floor: the same files written by 2, 4 and 8 threads.
    for t in 2 4 8; do
      line=$(run write_files "$work/small$n.txt" "$t")
      declare -n floor="peer$t"
      floor+=("$(field "$line" seconds)")
      unset -n floor
    done
    if [ -n "$nsis" ]; then
      line=$(run nsis "$work/nsis$n.exe")
      nsisrun+=("$(field "$line" seconds)")
      nsismem[$n]=$(max "${nsismem[$n]:-0}" "$(field "$line" peak_ws_kib)")
    fi
    # NSIS with its window takes far longer than the rest (a window message per file): once.
    if [ -n "$nsis" ] && [ "$i" -eq 0 ]; then
      line=$(run nsis_window "$work/nsiswindow$n.exe")
      nsiswindow+=("$(field "$line" seconds)")
      nsiswindowmem[$n]=$(field "$line" peak_ws_kib)
    fi
    line=$(run setup_silent "$work/installer$n")
    [ "$(field "$line" exit)" = 0 ] || { echo "setup.exe /VERYSILENT failed: $line" >&2; exit 1; }
    silent+=("$(field "$line" seconds)")
    silentmem[$n]=$(max "${silentmem[$n]:-0}" "$(field "$line" peak_ws_kib)")
    line=$(run setup_window "$work/installer$n")
    [ "$(field "$line" exit)" = 0 ] || { echo "setup.exe /SILENT failed: $line" >&2; exit 1; }
    window+=("$(field "$line" seconds)")
    windowmem[$n]=$(max "${windowmem[$n]:-0}" "$(field "$line" peak_ws_kib)")
  done
  if [ -n "$nsis" ]; then
    read -r best[nsis$n] median[nsis$n] < <(printf '%s\n' "${nsisrun[@]}" | best_median)
    read -r best[nsiswindow$n] median[nsiswindow$n] < <(printf '%s\n' "${nsiswindow[@]}" | best_median)
  fi
  read -r best[silent$n] median[silent$n] < <(printf '%s\n' "${silent[@]}" | best_median)
  read -r best[window$n] median[window$n] < <(printf '%s\n' "${window[@]}" | best_median)
  read -r best[ours$n] median[ours$n] < <(printf '%s\n' "${ours[@]}" | best_median)
  read -r best[corepar$n] median[corepar$n] < <(printf '%s\n' "${corepar[@]}" | best_median)
  read -r best[pageser$n] median[pageser$n] < <(printf '%s\n' "${pageser[@]}" | best_median)
  read -r best[page$n] median[page$n] < <(printf '%s\n' "${page[@]}" | best_median)
  read -r best[peer$n] median[peer$n] < <(printf '%s\n' "${peer[@]}" | best_median)
  for t in 2 4 8; do
    declare -n floor="peer$t"
    read -r best[peer$t$n] median[peer$t$n] < <(printf '%s\n' "${floor[@]}" | best_median)
    unset -n floor
  done
done
echo "load average after the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "Plain-write floor under Wine, best / median seconds on 1, 2, 4 and 8 threads:"
for n in 2000 20000; do
  line="  $n files:"
  bestfloor=${best[peer$n]}
  for t in "" 2 4 8; do
    line+=" $(printf '%s=%.3f/%.3f' "${t:-1}" "${best[peer$t$n]}" "${median[peer$t$n]}")"
    bestfloor=$(awk -v a="$bestfloor" -v b="${best[peer$t$n]}" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$line"
  awk -v n="$n" -v p="${best[page$n]}" -v c="${best[corepar$n]}" -v f="$bestfloor" -v s="${best[silent$n]}" 'BEGIN {
    printf "  %d files against the best parallel floor %.3f s: page %.2f, coreP %.2f, setupS %.2f (goal at 20,000: <= 1.15)\n",
           n, f, p / f, c / f, s / f }'
done
echo "Copy step under Wine, $runs interleaved runs each (seconds; ratio to the plain-write floor)"
printf '%-8s %-6s %10s %10s %10s %10s %8s %8s %10s\n' members what "best" "median" "floor best" \
  "floor med" "r best" "r med" "us/member"
for n in 2000 20000; do
  for what in pageser page ours corepar silent window ${nsis:+nsis nsiswindow}; do
    case $what in
      ours) label=core ;; corepar) label=coreP ;; pageser) label=pageS ;; silent) label=setupS ;;
      window) label=setupW ;; nsiswindow) label=nsisW ;; *) label=$what ;;
    esac
    awk -v n="$n" -v w="$label" -v ob="${best[$what$n]}" \
      -v om="${median[$what$n]}" -v pb="${best[peer$n]}" -v pm="${median[peer$n]}" 'BEGIN {
        printf "%-8d %-6s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %10.1f\n",
               n, w, ob, om, pb, pm, ob / pb, om / pm, om / n * 1e6 }'
  done
done
echo "(page: the copy page until Next on the workers as shipped, goal <= 0.8 at 20,000; pageS:"
echo " the same with the members in order, goal <= 1.15; core / coreP: the extraction alone, in"
echo " order / on the workers; setupS: setup.exe /VERYSILENT, setupW: setup.exe /SILENT, nsis: the"
echo " NSIS installer of the same files run silently, nsisW: the same with its window, first round"
echo " only; these four: the whole process)"
for what in ours pageser page; do
  awk -v w="$(case $what in ours) echo core;; pageser) echo pageS;; *) echo page;; esac)" -v o2="${best[${what}2000]}" \
    -v o20="${best[${what}20000]}" -v m2="${median[${what}2000]}" -v m20="${median[${what}20000]}" 'BEGIN {
      printf "%s: time per member at 20,000 / at 2,000 (goal <= 1.1): best %.2f, median %.2f\n",
             w, (o20 / 20000) / (o2 / 2000), (m20 / 20000) / (m2 / 2000) }'
done
# Peak working sets (the highest of the rounds), MiB at 2,000 and 20,000 members.
mib() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f / %.1f", a / 1024, b / 1024 }'; }
echo "Peak working set, MiB at 2,000 / 20,000 members:"
echo "  copy page (copy_page, its own windows)       $(mib "${pagemem[2000]}" "${pagemem[20000]}")"
echo "  setup.exe /VERYSILENT                        $(mib "${silentmem[2000]}" "${silentmem[20000]}")"
echo "  setup.exe /SILENT (frame and copy page)      $(mib "${windowmem[2000]}" "${windowmem[20000]}")"
if [ -n "$nsis" ]; then
  echo "  NSIS /S                                      $(mib "${nsismem[2000]}" "${nsismem[20000]}")"
  echo "  NSIS with its window                         $(mib "${nsiswindowmem[2000]}" "${nsiswindowmem[20000]}")"
  awk -v s="${silentmem[20000]}" -v n="${nsismem[20000]}" -v w="${windowmem[20000]}" \
    -v nw="${nsiswindowmem[20000]}" -v p="${pagemem[20000]}" 'BEGIN {
    printf "At 20,000 members (goal <= +2 MiB): setup.exe /VERYSILENT - NSIS /S %+.1f MiB; setup.exe /SILENT - NSIS window %+.1f MiB; copy page - NSIS /S %+.1f MiB\n",
           (s - n) / 1024, (w - nw) / 1024, (p - n) / 1024 }'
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
