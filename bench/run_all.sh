#!/usr/bin/env bash
# Every figure of the speed, size and memory goals in one run under Wine: the whole products
# against NSIS (bench/run_product_wine.sh: five files, a vendor's 200, the realistic tree,
# 20,000 small files and 8 x 64 MiB; install, removal, the parallel write floor, the tree's
# first page, peak working sets, download sizes of every compression against NSIS and 7z), then
# the one-file installer's first page against the folder form's (bench/run_first_page.sh), and
# last a table of the goals: each figure as best and median of the interleaved rounds, its
# limit and whether it holds. Ratios are only comparable within one run: the load average is
# printed before and after.
#   bench/run_all.sh [RUNS]     (default 3)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
runs="${1:-3}"
goals=$(mktemp)
trap 'rm -f "$goals"' EXIT
export NUVEX_BENCH_GOALS=$goals
start=$(date +%s)
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
echo "== products against NSIS (bench/run_product_wine.sh $runs)"
"$here/bench/run_product_wine.sh" "$runs"
echo "== first page (bench/run_first_page.sh $runs)"
"$here/bench/run_first_page.sh" "$runs"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(($(date +%s) - start)) s in all"

echo "== goals ($runs interleaved rounds; a figure holds when it is at most its limit)"
printf '%-52s %9s %9s %9s  %s\n' goal best median limit holds
awk -F '\t' '{
  holds = ($2 + 0 <= $4 + 0) ? (($3 + 0 <= $4 + 0) ? "yes" : "best only") : "no"
  printf "%-52s %9s %9s %9s  %s\n", $1, $2, $3, $4, holds
}' "$goals"
echo "(1. no fixed waits in unattended runs: the tests check it; the wizard's memory against NSIS"
echo " with its window: bench/run_copy_wine.sh)"
