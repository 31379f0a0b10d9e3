#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run the client.
# Does nothing when everything is there. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-svg-dev
  qt6-qpa-plugins libqt6svg6
  libxlsxwriter-dev zlib1g-dev libsqlite3-dev sqlite3
  libmosquitto-dev mosquitto mosquitto-clients openssl
  clang libclang-rt-14-dev
  locales xvfb xauth xdotool qt6ct poppler-utils imagemagick fonts-dejavu-core
  desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
