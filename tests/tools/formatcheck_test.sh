#!/usr/bin/env bash
# Test of tools/formatcheck: it names every conversion that msvcrt.dll lacks with its file and
# line and fails, passes sources without one, and passes the product's own sources (so that
# such a conversion cannot enter setup.exe unnoticed).
#   formatcheck_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf -- "$scratch"
mkdir -p -- "$scratch/setup" "$scratch/framework/osys/posix"
cd -- "$scratch"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

cat >setup/bad.cpp <<'SRC'
void f() {
  Logit("n=%zu of %d\n", n, m);
  text.Format("%-8hhx|%Lf|%jd|%td", a, b, c, d);
  Logit("fine: %lu %llu %lld %08lx %07.3lf %g %s %c %%zu\n", a, b, c, d, e, f, g, h);
}
SRC
# The POSIX layer never goes into setup.exe.
echo 'void g() { printf("%zu", n); }' >framework/osys/posix/port.cpp
expected='setup/bad.cpp:2: %zu
setup/bad.cpp:3: %-8hhx
setup/bad.cpp:3: %Lf
setup/bad.cpp:3: %jd
setup/bad.cpp:3: %td'
if actual=$("$source_dir/tools/formatcheck" setup framework); then
  fail "a source with %zu passed"
fi
[ "$actual" = "$expected" ] || fail "reported"$'\n'"$actual"$'\n'"expected"$'\n'"$expected"

rm setup/bad.cpp
echo 'void f() { Logit("%s has %lu members\n", a, b); }' >setup/good.cpp
"$source_dir/tools/formatcheck" setup framework >/dev/null || fail "a clean source failed"

(cd "$source_dir" && tools/formatcheck) || fail "the product's sources hold conversions msvcrt.dll lacks"

[ "$failures" -eq 0 ] && echo "formatcheck_test: all passed"
exit $((failures > 0))
