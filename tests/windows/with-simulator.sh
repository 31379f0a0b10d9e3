#!/usr/bin/env bash
# Runs a Windows test under Wine beside the Linux device simulator:
#   with-simulator.sh SIMULATOR [SIMULATOR OPTIONS...] -- COMMAND [ARGUMENTS...]
# The simulator listens on a free port of 127.0.0.1 (never a fixed one); the
# command finds it in ORVEX_SIM_PORT, and the simulator's output (one line per
# command line received) in the file ORVEX_SIM_OUTPUT. Exits with the command's
# exit code.
set -euo pipefail
simulator=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
shift

output="$(mktemp /tmp/orvex-sim.XXXXXX)"
"$simulator" --port 0 "${options[@]}" >"$output" 2>&1 &
sim=$!
cleanup() {
  kill -INT "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$output"
}
trap cleanup EXIT

# The simulator prints its port as soon as it listens, or fails and exits.
port=""
while [ -z "$port" ]; do
  port="$(sed -n 's/^listening on port \([0-9]*\)$/\1/p' "$output")"
  if [ -z "$port" ]; then
    kill -0 "$sim" 2>/dev/null || { cat "$output"; exit 1; }
    sleep 0.05
  fi
done

export ORVEX_SIM_PORT="$port" ORVEX_SIM_OUTPUT="$output"
status=0
"$@" || status=$?
exit $status
