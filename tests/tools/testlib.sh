# What the tools' shell tests share: a scratch folder made new, the failure count and its
# checks, the native cfgcheck when a native build has one, and the closing line that turns the
# count into the exit code. Sourced by each *_test.sh after it has read its arguments.
#   . testlib.sh; testlib_start SCRATCH_DIR; ...; testlib_finish NAME

# Makes SCRATCH_DIR empty and enters it.
testlib_start() {
  rm -rf -- "$1"
  mkdir -p -- "$1"
  cd -- "$1" || exit 1
  failures=0
}

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expect_same() { # what expected actual
  if [ "$2" != "$3" ]; then fail "$1"$'\n'"expected:"$'\n'"$2"$'\n'"actual:"$'\n'"$3"; fi
}

# tools/package checks setup.cfg with the native cfgcheck when the native build has one.
testlib_use_native_cfgcheck() { # source_dir
  local native=${NUVEX_BUILD_NATIVE:-$1/build/native}
  if [ -x "$native/tools/cfgcheck/cfgcheck" ]; then export NUVEX_PACKAGE_CFGCHECK="$native/tools/cfgcheck/cfgcheck"; fi
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Ends the test: exit 1 when a check failed.
testlib_finish() { # name
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1 passed"
  exit 0
}
