#!/bin/sh
# Builds the benchmark in its own Release build without sanitizers and runs it. The archives
# are made on the first run and kept in the work folder (about 1 GiB with the sources removed).
#   bench/run_zip_extract.sh [work folder]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/archive-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVEX_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zip_extract >/dev/null
"$build/bench/zip_extract" "${1:-$build/zipbench}"
