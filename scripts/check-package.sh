#!/usr/bin/env bash
# Builds the Debian package from the build folder (scripts/package.sh; in the
# test command everything is built already) and checks what it holds: exactly
# the expected files; a desktop entry and AppStream metainfo that validate and
# point at the packaged program and icon; dependencies computed from the
# binaries' libraries; stripped binaries; and a client and simulator that,
# extracted from the package, answer --version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fail() {
  echo "package check: $*" >&2
  exit 1
}

deb="$("$root/scripts/package.sh" | tail -n 1)"
work="$(mktemp -d -t orvex-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
version="$(dpkg-deb -f "$deb" Version)"
echo "package: $(basename "$deb")"

# Exactly these files, nothing left out and nothing else.
expected="./usr/bin/orvex-controller
./usr/bin/orvex-device-sim
./usr/share/applications/orvex-controller.desktop
./usr/share/icons/hicolor/scalable/apps/orvex-controller.svg
./usr/share/metainfo/com.orvex.controller.metainfo.xml"
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)"
if [ "$files" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$files") >&2 || true
  fail "the package holds other files than expected (< expected, > packaged)"
fi

tree="$work/root"
dpkg-deb -x "$deb" "$tree"
desktop="$tree/usr/share/applications/orvex-controller.desktop"

# Errors and warnings fail; hints (Monitor might go with System) do not.
validation="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $validation"
if grep -E ': (error|warning):' <<<"$validation" >&2; then fail "desktop-file-validate"; fi
[ -z "$validation" ] || echo "$validation" | sed 's/^/desktop-file-validate: /'

appstreamcli validate --no-net "$tree/usr/share/metainfo/com.orvex.controller.metainfo.xml" >&2 ||
  fail "appstreamcli validate"
# The metainfo's launchable is the packaged desktop entry.
appstreamcli validate-tree --no-net "$tree" >&2 || fail "appstreamcli validate-tree"

entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_program="$(entry Exec | cut -d' ' -f1)"
[ -x "$tree/usr/bin/$exec_program" ] || fail "Exec=$(entry Exec) names no packaged program"
icon="$(entry Icon)"
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  fail "Icon=$icon names no packaged icon"
categories="$(entry Categories)"
[ "$categories" = "Utility;Monitor;" ] || fail "Categories=$categories"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 \
  libqt6svg6 libqt6printsupport6 qt6-qpa-plugins; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

for program in orvex-controller orvex-device-sim; do
  if readelf -S --wide "$tree/usr/bin/$program" | grep -Eq '\.(debug_[a-z]+|symtab) '; then
    fail "$program is not stripped"
  fi
  answer="$(QT_QPA_PLATFORM=offscreen "$tree/usr/bin/$program" --version)" ||
    fail "$program --version failed"
  [ "$answer" = "$program $version" ] || fail "$program --version answered '$answer'"
  echo "$program --version: $answer"
done
QT_QPA_PLATFORM=offscreen "$tree/usr/bin/orvex-controller" --help | grep -q -- '--settings-dir' ||
  fail "orvex-controller --help does not name --settings-dir"
echo "package checks passed: $deb"
