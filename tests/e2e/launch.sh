#!/bin/sh
# Started by WebKitWebDriver in place of the program: runs it with the given
# arguments and records its process id, its standard error and its exit
# status for the tests, which cannot see them through the driver. The
# recorder runs in a session of its own, so that it outlives this script when
# the driver kills it once the window has closed.
#
# The program runs as a terminal would start it: in a process group of its
# own (with the helpers it starts), so that a test can signal that group and
# the recorder lives on, and with SIGINT at its default action, which this
# shell's & would otherwise ignore. VELMORA_E2E_IGNORE names signals that the
# program should find ignored at start instead, as under nohup.
setsid sh -c '
  setsid env --default-signal=INT ${VELMORA_E2E_IGNORE:+--ignore-signal="$VELMORA_E2E_IGNORE"} \
    "$VELMORA_BINARY" "$@" 2>>"$VELMORA_E2E_STDERR" &
  echo "$!" >"$VELMORA_E2E_PID"
  wait "$!"
  echo "$?" >"$VELMORA_E2E_STATUS"
' velmora-recorder "$@" &
recorder=$!
trap 'kill -TERM "$(cat "$VELMORA_E2E_PID" 2>/dev/null)" 2>/dev/null' TERM INT
while kill -0 "$recorder" 2>/dev/null; do
  wait "$recorder"
done
