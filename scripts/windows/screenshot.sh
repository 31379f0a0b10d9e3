#!/usr/bin/env bash
# Takes docs/main-windows-wine.png: the Windows build of the client under Wine
# on Xvfb, connected to the Linux device simulator. Needs the Linux build
# (ORVEX_BUILD_DIR) and the Windows build (ORVEX_WINDOWS_BUILD_DIR) made by
# scripts/run-tests.sh. Runs in a network namespace of its own, so that the
# simulator can take the device's port 2000 without meeting anything else.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export ORVEX_BUILD_DIR="${ORVEX_BUILD_DIR:-$root/build}"
export ORVEX_WINDOWS_BUILD_DIR="${ORVEX_WINDOWS_BUILD_DIR:-$root/build-windows}"
if [ -z "${ORVEX_IN_NAMESPACE:-}" ]; then
  command -v xdotool >/dev/null || { echo "needs xdotool" >&2; exit 1; }
  ORVEX_IN_NAMESPACE=1 exec unshare -n "$0" "$@"
fi
if [ -z "${ORVEX_IN_XVFB:-}" ]; then
  ip link set lo up
  ORVEX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

qt="$(ls -d "$ORVEX_WINDOWS_BUILD_DIR"/deps/qt-*-mingw-w64 | head -1)"
prefix="$(mktemp -d /tmp/orvex-wine.XXXXXX)"
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
"$root/scripts/windows/wine-prefix.sh" "$prefix" >/dev/null 2>&1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPATH="$(winepath -w "$qt/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix)"
export WINEPATH="$WINEPATH;$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH="$(winepath -w "$qt/plugins")"
unset QT_QPA_PLATFORM

wine "$ORVEX_WINDOWS_BUILD_DIR/tools/demo-settings/orvex-demo-settings.exe" registry 127.0.0.1
"$ORVEX_BUILD_DIR/tools/device-sim/orvex-device-sim" --port 2000 --rate 2 --start-hour 11 \
  >/dev/null &
pids+=($!)
wine "$ORVEX_WINDOWS_BUILD_DIR/src/app/orvex-controller.exe" >/dev/null 2>&1 &
pids+=($!)

main=$(xdotool search --sync --onlyvisible --name "Orvex controller v2" | head -1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 829)) $((Y + 32)) click 1  # Connect
sleep 13                                            # two log intervals of live values
import -window "$main" "$root/docs/main-windows-wine.png"
echo docs/main-windows-wine.png
