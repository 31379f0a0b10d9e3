#!/usr/bin/env bash
# Takes the screenshots under docs/ from the real program: the client runs
# under Xvfb against the device simulator, driven by xdotool as a user would.
# The main window at its designed size, enlarged, at its smallest, and in a
# dark desktop palette (Fusion with the dark "darker" scheme of qt6ct, the Qt 6
# configuration tool a Linux desktop uses to set one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$root/build}"
if [ -z "${ORVEX_IN_XVFB:-}" ]; then
  for tool in xdotool qt6ct; do
    command -v "$tool" >/dev/null ||
      { echo "screenshots need $tool (apt-get install $tool)" >&2; exit 1; }
  done
  ORVEX_BUILD_DIR="$build" ORVEX_TARGETS="orvex-controller orvex-device-sim orvex-demo-settings" \
    "$root/scripts/build.sh"
  ORVEX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work"
# The recorder's history too stays in the temporary folder.
export XDG_DATA_HOME="$work"
"$build/tools/demo-settings/orvex-demo-settings" "$work/orvex/orvex-controller.ini" 127.0.0.1
"$build/tools/device-sim/orvex-device-sim" --port 2000 --rate 2 --start-hour 11 >/dev/null &
pids+=($!)

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
start_client() {
  "$build/src/app/orvex-controller" >/dev/null 2>&1 &
  client=$!
  pids+=($client)
  main=$(window "Orvex controller v2")
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
}
stop_client() { kill "$client"; wait "$client" 2>/dev/null || true; }
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep "${3:-0.5}"; }
shoot() { import -window "$1" "$root/docs/$2"; echo "docs/$2"; }
# Resizes the main window, moved to the screen's corner so that all of it shows.
resize() {
  xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" "$1" "$2"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
}

# Connect by its key: a click on the window gives it the keyboard first.
connect_by_key() { click 1100 60 0.3; xdotool key ctrl+k; }

start_client
connect_by_key
sleep 13              # two log intervals of live values
shoot "$main" main-measure.png
click 133 78          # "Input/Output"
click 73 147          # Din1
click 893 147 2       # Din3
shoot "$main" main-io.png
click 224 78          # "Log file"
shoot "$main" main-log.png
click 39 78           # "Measure"
resize 1590 990
shoot "$main" main-large.png
resize 1024 700
shoot "$main" main-small.png
click 133 78 1        # "Input/Output"
shoot "$main" main-small-io.png
click 39 78           # "Measure"
resize 1249 837
click 1026 776        # "Measure  Settings"
shoot "$(window "Measure settings")" measure-settings.png
click 292 32          # Setup
shoot "$(window "^Setup$")" setup-window.png
stop_client

# The same program in a dark desktop palette.
mkdir -p "$work/qt6ct"
cat >"$work/qt6ct/qt6ct.conf" <<EOF
[Appearance]
style=Fusion
custom_palette=true
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
EOF
# A history of its own: the first client was stopped, not closed, and would be
# offered for restoring.
XDG_DATA_HOME="$work/dark" QT_QPA_PLATFORMTHEME=qt6ct start_client
connect_by_key
sleep 4
shoot "$main" main-dark.png
click 133 78          # "Input/Output"
shoot "$main" main-dark-io.png
stop_client
