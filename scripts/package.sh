#!/usr/bin/env bash
# Builds the client and the device simulator into build/ (or $ORVEX_BUILD_DIR)
# and packs them, with their desktop entry, icon and metainfo, into a Debian
# package in build/package/. Only these two programs are built; a build folder
# that holds them already is packaged as it is. Arguments go to cmake's
# configure step. Prints the package's path last.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${ORVEX_BUILD_DIR:-$root/build}")"

ORVEX_BUILD_DIR="$build" ORVEX_TARGETS="orvex-controller orvex-device-sim" \
  "$root/scripts/build.sh" "$@" >&2

rm -rf "$build/package"
mkdir -p "$build/package"
if ! (cd "$build" && cpack -G DEB -B "$build/package" >"$build/package/cpack.log" 2>&1); then
  cat "$build/package/cpack.log" >&2
  echo "cpack could not build the package." >&2
  exit 1
fi
packages=("$build/package/"*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "cpack did not leave exactly one package in $build/package." >&2
  exit 1
fi
echo "${packages[0]}"
