#!/usr/bin/env bash
# Times the copy step's extraction under Wine against its peer, a program that writes the same
# files from memory with plain Win32 calls, both measured in this run under the same wineserver.
# Builds both in build/bench-win (Release), makes the archives on the first run (kept in
# build/bench-win/copybench), runs each program RUNS times in turn and prints the best and the
# median seconds, the ratios ours/peer, the time per member at 2,000 against 20,000 members,
# and the peak memory of extracting one 1 GiB member.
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
cmake --build "$build" --target copy_extract write_files >/dev/null
python3 "$here/bench/make_copy_archives.py" "$work"

"$here/tools/winenv" start "$build" >/dev/null
trap '"$here/tools/winenv" stop "$build"' EXIT
# shellcheck source=/dev/null
. "$build/winenv.sh"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
out="$work/out"

# One run of a program into an empty output folder; prints its line of figures.
run() {
  local program="$1" input="$2"
  rm -rf "$out" && mkdir -p "$out"
  wine "$build/bench/$program.exe" "$(winpath "$input")" "$(winpath "$out")" </dev/null
}

# The value of field name in a line "program name=value ...".
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

# Best and median of the numbers on stdin, one a line.
best_median() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s\n", v[1], m}'; }

declare -A best median
for n in 2000 20000; do
  ours=() peer=()
  for ((i = 0; i < runs; i++)); do
    line=$(run copy_extract "$work/small$n.zip")
    ours+=("$(field "$line" seconds)")
    line=$(run write_files "$work/small$n.txt")
    peer+=("$(field "$line" seconds)")
  done
  read -r best[ours$n] median[ours$n] < <(printf '%s\n' "${ours[@]}" | best_median)
  read -r best[peer$n] median[peer$n] < <(printf '%s\n' "${peer[@]}" | best_median)
done

echo "Copy step extraction under Wine, $runs runs each (seconds; ratio ours/peer, goal <= 1.3)"
printf '%-8s %10s %10s %10s %10s %8s %8s %13s %13s\n' members "ours best" "ours med" "peer best" \
  "peer med" "r best" "r med" "ours us/mbr" "peer us/mbr"
for n in 2000 20000; do
  awk -v n="$n" -v ob="${best[ours$n]}" -v om="${median[ours$n]}" -v pb="${best[peer$n]}" \
    -v pm="${median[peer$n]}" 'BEGIN {
      printf "%-8d %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %13.1f %13.1f\n",
             n, ob, om, pb, pm, ob / pb, om / pm, ob / n * 1e6, pb / n * 1e6 }'
done
awk -v o2="${best[ours2000]}" -v o20="${best[ours20000]}" -v m2="${median[ours2000]}" \
  -v m20="${median[ours20000]}" 'BEGIN {
    printf "time per member at 20,000 / at 2,000 (ours, goal <= 1.2): best %.2f, median %.2f\n",
           (o20 / 20000) / (o2 / 2000), (m20 / 20000) / (m2 / 2000) }'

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
