#!/bin/sh
# Started by WebKitWebDriver in place of the program: runs it with the given
# arguments and records its process id, its standard error and its exit
# status for the tests, which cannot see them through the driver.
"$VELMORA_BINARY" "$@" 2>>"$VELMORA_E2E_STDERR" &
child=$!
echo "$child" >"$VELMORA_E2E_PID"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT
while :; do
  wait "$child"
  status=$?
  # A trapped signal interrupts wait; the child may still be running.
  kill -0 "$child" 2>/dev/null || break
done
echo "$status" >"$VELMORA_E2E_STATUS"
