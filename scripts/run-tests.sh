#!/usr/bin/env bash
# The test command: builds everything (warnings as errors), runs a fixed fuzz
# run of the .log reader, every test headless, checks the Debian package; then
# the Windows build's tests under Wine (scripts/windows/run-tests.sh), or one
# line saying why they were skipped.
#
# Usage: scripts/run-tests.sh [--sanitize]
#   --sanitize  builds the suite with AddressSanitizer and
#               UndefinedBehaviorSanitizer into build-sanitize/ (or
#               $ORVEX_SANITIZE_BUILD_DIR) and runs it there; any report fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sanitize=0
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=1 ;;
  *)
    sed -n 's/^# \{0,1\}//;5,8p' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac

if [ "$sanitize" = 1 ]; then
  build="${ORVEX_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  export ORVEX_BUILD_DIR="$build"
  "$root/scripts/build.sh" -DORVEX_WERROR=ON -DORVEX_BUILD_TESTS=ON -DORVEX_SANITIZE=ON \
    -DORVEX_BUILD_BENCHMARKS=OFF
else
  build="${ORVEX_BUILD_DIR:-$root/build}"
  export ORVEX_BUILD_DIR="$build"
  "$root/scripts/build.sh" -DORVEX_WERROR=ON -DORVEX_BUILD_TESTS=ON
fi

# A fixed fuzz run of the .log reader (clang with sanitizers): the same inputs
# every time, about 40 s on a two-core machine (each input is also read in
# parts, which costs more than the reading alone). Its full output stays in the
# build folder unless it finds something.
fuzz_runs=10000
fuzz_seed=1
fuzz_log="$build/fuzz-log-reader.txt"
if ! "$root/scripts/fuzz-log-reader.sh" --runs "$fuzz_runs" --seed "$fuzz_seed" \
  >"$fuzz_log" 2>&1; then
  cat "$fuzz_log"
  echo "The .log reader's fuzzer failed (seed $fuzz_seed, $fuzz_runs runs);" \
    "the input is in fuzz-artifacts/." >&2
  exit 1
fi
grep -E '^warning:|^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs' "$fuzz_log" | sed 's/^/fuzz: /'

# A C-library locale with a decimal comma, of the build's own, so that the tests
# can check that number parsing does not follow the process locale.
mkdir -p "$build/locale"
localedef -i de_DE -f UTF-8 "$build/locale/de_DE.UTF-8" 2>/dev/null || true
export LOCPATH="$build/locale"

if [ "$sanitize" = 1 ]; then
  # A leak fails its test too; the suppressions name the one that is not ours.
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j2 --timeout 300)

# Every parameterised test prints its parameter readably: a byte dump would
# hold addresses and so change the test's name from build to build.
if ctest -N | grep -E -- '-byte object <'; then
  echo "These tests' parameters have no printer (PrintTo) yet; their names change" \
    "with every build." >&2
  exit 1
fi

# The Debian package of what was just built (the sanitizer build is not one
# to ship), then the Windows build's tests under Wine, or one line saying why
# they were skipped.
if [ "$sanitize" = 0 ]; then
  "$root/scripts/check-package.sh"
  "$root/scripts/windows/run-tests.sh"
fi
