#!/usr/bin/env bash
# Fuzzes the .log reader: builds the libFuzzer target with clang (AddressSanitizer
# and UndefinedBehaviorSanitizer) in its own build folder, building nothing but
# the target and the reader, then runs it on a copy of fuzz/corpus.
#
# Usage: scripts/fuzz-log-reader.sh [--runs N | --seconds S] [--seed N]
#   --runs N     stop after N inputs. With the same seed such a run repeats
#                exactly: the same inputs, coverage and result each time, at
#                any speed. The test command fuzzes this way.
#   --seconds S  stop after S seconds (default: 30 seconds); a faster machine
#                gets further.
#   --seed N     libFuzzer's seed (default 1); 0 picks a fresh one.
# A crash, hang or sanitizer report fails the run and leaves its input in
# fuzz-artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVEX_FUZZ_BUILD_DIR:-$root/build-fuzz}"

usage() { sed -n 's/^# \{0,1\}//;6,12p' "${BASH_SOURCE[0]}" >&2; exit 2; }
limit=(-max_total_time=30)
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || usage; limit=(-runs="$2"); shift 2 ;;
    --seconds) [ $# -ge 2 ] || usage; limit=(-max_total_time="$2"); shift 2 ;;
    --seed) [ $# -ge 2 ] || usage; seed="$2"; shift 2 ;;
    *) usage ;;
  esac
done

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_BUILD_FUZZERS=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target log_reader_fuzz

# Two runs with the same seed and number of runs are the same run, wherever the
# checkout lies and whoever starts it. libFuzzer reads the corpus once
# (-reload=0: reading it again every second would let the clock decide which
# inputs come in when). The fuzzer learns from the values the code under test
# compares, and those can depend on where its buffers lie; so address
# randomisation is off, and the fuzzer starts in the build folder with relative
# paths and a fixed environment (a PATH for the sanitizers' symbolizer): the same
# strings on the heap and the stack in every run. Switching randomisation off for this one process needs no
# privileges, but a sandbox may refuse it; then the run goes on, only not
# exactly repeatable.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=("$(command -v setarch)" "$(uname -m)" -R)
else
  echo "warning: address randomisation cannot be switched off here; the fuzz run" \
    "may not repeat exactly" >&2
fi

cd "$build"
rm -rf fuzz-corpus fuzz-failures
mkdir fuzz-corpus fuzz-failures
cp "$root"/fuzz/corpus/* fuzz-corpus/

# -timeout only catches a hang: an input takes about a millisecond.
status=0
env -i PATH=/usr/local/bin:/usr/bin:/bin "${norandom[@]}" ./fuzz/log_reader_fuzz fuzz-corpus \
  "${limit[@]}" -seed="$seed" -reload=0 -timeout=60 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix=fuzz-failures/ || status=$?

if [ -n "$(ls -A fuzz-failures)" ]; then
  mkdir -p "$root/fuzz-artifacts"
  mv fuzz-failures/* "$root/fuzz-artifacts/"
  echo "The inputs written to fuzz-failures/ are now in $root/fuzz-artifacts/." >&2
fi
exit "$status"
