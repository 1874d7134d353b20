#!/usr/bin/env bash
# The whole-program benchmark (see scripts/bench_program.py). Builds the
# program when no binary is given and prints the figures; it never fails.
set -uo pipefail
cd "$(dirname "$0")/.."
binary=${VELMORA_BINARY:-build/host/velmora-browser}
if [ ! -x "$binary" ]; then
  cmake -S . -B build >/dev/null && cmake --build build -j "$(nproc)" --target velmora-browser || true
fi
VELMORA_BINARY=$(realpath "$binary") /usr/bin/python3 scripts/bench_program.py || true
