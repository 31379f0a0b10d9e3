#!/usr/bin/env bash
# Runs the client under Xvfb against the device simulator and a local mosquitto
# broker, as a user would: connects to the device, lets the client publish,
# switches "Allow control" on in the MQTT page of the Monitoring window and
# takes docs/mqtt-window.png.
# Everything the broker saw under orvex/# and homeassistant/# is written to
# standard output, one "topic payload" line each (the README's examples).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$root/build}"
mqtt_port="${ORVEX_MQTT_PORT:-18830}"
if [ -z "${ORVEX_IN_XVFB:-}" ]; then
  command -v xdotool >/dev/null || { echo "this needs xdotool (apt-get install xdotool)" >&2; exit 1; }
  ORVEX_BUILD_DIR="$build" ORVEX_TARGETS="orvex-controller orvex-device-sim orvex-demo-settings" \
    "$root/scripts/build.sh" >&2
  ORVEX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work"
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$mqtt_port" >"$work/broker.conf"
/usr/sbin/mosquitto -c "$work/broker.conf" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
mosquitto_sub -v -p "$mqtt_port" -t 'orvex/#' -t 'homeassistant/#' >"$work/seen.txt" &
pids+=($!)
"$build/tools/demo-settings/orvex-demo-settings" "$work/orvex/orvex-controller.ini" 127.0.0.1 \
  "$mqtt_port"
"$build/tools/device-sim/orvex-device-sim" --port 2000 --rate 2 --start-hour 12 >/dev/null &
pids+=($!)
"$build/src/app/orvex-controller" >/dev/null 2>&1 &
pids+=($!)

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
main=$(window "Orvex controller v2")
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep "${3:-0.5}"; }

click 829 32 6        # Connect; a few seconds of frames
click 1121 76 1       # the MQTT button, under the toolbar's right end
mqtt=$(window "^Monitoring$")
eval "$(xdotool getwindowgeometry --shell "$mqtt")"
click 27 305 0.3      # "Allow switching the digital inputs through the broker"
click 404 332 3       # Apply
import -window "$mqtt" "$root/docs/mqtt-window.png"
echo "docs/mqtt-window.png" >&2
cat "$work/seen.txt"
