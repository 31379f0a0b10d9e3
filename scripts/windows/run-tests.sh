#!/usr/bin/env bash
# The Windows part of the test command: builds the client's Windows tests with
# MinGW-w64 against a Qt for MinGW and runs them under Wine, headless, in a
# Wine prefix of their own. Skipped, with one line saying so, when no Qt for
# MinGW is found: a prefix named by ORVEX_QT_MINGW, or the archive
# qt-*-mingw-w64.tar.xz in ../shared/qt6-mingw beside the repository.
#
# Runs after the Linux build (ORVEX_BUILD_DIR): its device simulator, its
# pseudo-terminal peer and its reading digest are what the Windows tests are
# held against.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
linux_build="${ORVEX_BUILD_DIR:-$root/build}"
build="${ORVEX_WINDOWS_BUILD_DIR:-$root/build-windows}"
started=$(date +%s)

qt="${ORVEX_QT_MINGW:-}"
archive=""
if [ -z "$qt" ]; then
  for candidate in "$root"/../shared/qt6-mingw/qt-*-mingw-w64.tar.xz; do
    [ -f "$candidate" ] && archive="$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")"
  done
  if [ -z "$archive" ]; then
    echo "Windows tests skipped: no Qt for MinGW (set ORVEX_QT_MINGW, or put qt-*-mingw-w64.tar.xz in ../shared/qt6-mingw)"
    exit 0
  fi
fi

"$root/scripts/windows/install-deps.sh" --sources
deps="$build/deps"
mkdir -p "$deps"

# A fresh Wine prefix of the tests' own, made while the build runs.
prefix="$(mktemp -d /tmp/orvex-wine.XXXXXX)"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
"$root/scripts/windows/wine-prefix.sh" "$prefix" >"$build/wine-prefix.log" 2>&1 &
prefix_job=$!

# The Qt archive, unpacked once into the build folder (again when it changes).
if [ -n "$archive" ]; then
  name="$(basename "$archive" .tar.xz)"
  stamp="$(stat -c '%s %Y' "$archive")"
  if [ ! -d "$deps/$name" ] || [ "$(cat "$deps/$name.stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "${deps:?}/$name"
    tar xJf "$archive" -C "$deps"
    echo "$stamp" >"$deps/$name.stamp"
  fi
  qt="$deps/$name"
fi

# SQLite's single-file source beside the Qt archive, for the recorder.
sqlite=""
for candidate in "$(dirname "${archive:-$qt}")"/sqlite-amalgamation-*.tar.xz; do
  [ -f "$candidate" ] || continue
  sqlite="$deps/$(basename "$candidate" .tar.xz)"
  [ -f "$sqlite/sqlite3.c" ] || { mkdir -p "$sqlite" && tar xJf "$candidate" -C "$sqlite" --strip-components=1; }
done

# libxlsxwriter from Debian's source package, for the export without Excel.
xlsx="$deps/libxlsxwriter"
if [ ! -f "$xlsx/include/xlsxwriter.h" ]; then
  if (cd "$deps" && apt-get source --download-only libxlsxwriter >"$deps/apt-source.log" 2>&1); then
    mkdir -p "$xlsx"
    tar xzf "$deps"/libxlsxwriter_*.orig.tar.gz -C "$xlsx" --strip-components=1
  else
    echo "Windows build: no libxlsxwriter source (apt-get source failed, see $deps/apt-source.log);" \
      "the export without Excel is not built"
    xlsx=""
  fi
fi

digest="$("$linux_build/tests/device/reading_digest")"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DORVEX_QT_MINGW="$qt" \
  -DORVEX_SQLITE_SOURCE_DIR="$sqlite" \
  -DORVEX_XLSXWRITER_SOURCE_DIR="$xlsx" \
  -DORVEX_LINUX_BUILD_DIR="$linux_build" \
  -DORVEX_EXPECTED_READING_DIGEST="$digest" \
  -DORVEX_WERROR=ON -DORVEX_BUILD_TESTS=ON -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2

wait "$prefix_job" || { cat "$build/wine-prefix.log"; exit 1; }

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export QT_QPA_PLATFORM=offscreen
# One server for the whole run, so that each test does not wait for one to start.
wineserver -p >"$build/wineserver.log" 2>&1 || true
# Qt's DLLs and plugins straight from the Qt prefix, MinGW's runtime from the toolchain.
WINEPATH="$(winepath -w "$qt/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix)"
WINEPATH="$WINEPATH;$(winepath -w /usr/x86_64-w64-mingw32/lib)"
QT_PLUGIN_PATH="$(winepath -w "$qt/plugins")"
export WINEPATH QT_PLUGIN_PATH
cd "$build"
status=0
ctest --output-on-failure -j2 --timeout 300 || status=$?
echo "Windows part: $(($(date +%s) - started)) s"
exit $status
