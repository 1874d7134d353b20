#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit
# tests, the page's tests, the end-to-end tests of the real executable under
# Xvfb, the packaging checks (the set-up's Node.js check, the desktop entry,
# the metainfo and the installed tree), the unit tests again under ASan and
# UBSan, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-60}

step() { printf '\n==== %s\n' "$*"; }

step "set-up"
VELMORA_RERUN=scripts/test.sh bash scripts/setup.sh

step "page tests (Vitest)"
(cd web && npx vitest run)

step "build"
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

step "unit, end-to-end and packaging tests"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

step "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-asan -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_APP=OFF \
  -DVELMORA_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs" --target velmora_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L unit --timeout 300)

step "fuzzing (${fuzz_seconds} s per target)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_BUILD_APP=OFF \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs"
pids=()
for fuzzer in build-fuzz/host/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="host/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" $seeds >"build-fuzz/$name.log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$name.log" || echo done)"
  else
    echo "$name FAILED"; tail -n 60 "build-fuzz/$name.log"; failed=1
  fi
done
[ "$failed" -eq 0 ]

step "all tests passed"
