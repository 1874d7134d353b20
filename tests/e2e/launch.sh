#!/bin/sh
# Started by WebKitWebDriver in place of the program: runs it with the given
# arguments and records its process id, its standard error and its exit
# status for the tests, which cannot see them through the driver. The
# recorder runs in a session of its own, so that it outlives this script when
# the driver kills it once the window has closed.
setsid sh -c '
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
