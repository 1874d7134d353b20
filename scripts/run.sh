#!/usr/bin/env bash
# The README's first command: installs what is missing, builds, and opens the
# browser window. Arguments are passed to the program (for instance a
# velmora-browser:// launch URL).
set -euo pipefail
cd "$(dirname "$0")/.."

VELMORA_RERUN=scripts/run.sh bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the program: the tests and benchmarks are built by scripts/test.sh.
cmake --build build -j "$(nproc)" --target velmora-browser

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MESSAGE'
The browser is built (build/host/velmora-browser), but it opens a window and
needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set here.

Run this command again from a terminal inside a desktop session, or try the
program on a virtual display:

  xvfb-run -a build/host/velmora-browser

(the window then exists only inside Xvfb; Ctrl+C ends the program).
MESSAGE
  exit 1
fi

exec build/host/velmora-browser "$@"
