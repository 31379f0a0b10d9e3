#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need beside the Linux
# build's packages: MinGW-w64 (posix threads), zlib for MinGW, Wine, fonts for
# the Wine prefix and GoogleTest's source. With --sources, also a deb-src entry
# for bookworm (main), so that `apt-get source` reaches Debian's sources
# (libxlsxwriter for the Windows build, qt6-base for scripts/build-qt-mingw.sh).
# Does nothing that is already done. Uses sudo when not run as root.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 fonts-wine fonts-liberation2
  googletest
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

updated=no
if [ "${1:-}" = "--sources" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
  ! grep -qs '^deb-src .* bookworm main' /etc/apt/sources.list; then
  echo "Adding a deb-src entry for bookworm (main)"
  $sudo tee /etc/apt/sources.list.d/orvex-bookworm-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $sudo apt-get update -qq
  updated=yes
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
[ "$updated" = yes ] || $sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" \
  >/dev/null
