#!/usr/bin/env bash
# Builds Qt base 6.4.2 for 64-bit Windows with Debian's MinGW-w64 from Debian's
# own source package (qt6-base), the Qt the Windows build and its tests use:
#   scripts/build-qt-mingw.sh WORKDIR
# Leaves WORKDIR/qt-6.4.2-mingw-w64 (a prefix for ORVEX_QT_MINGW) and
# WORKDIR/qt-6.4.2-mingw-w64.tar.xz. About 40 minutes on 2 cores. Needs a
# deb-src entry for bookworm (main); the packages it needs are installed here.
set -euo pipefail
work=${1:?usage: build-qt-mingw.sh WORKDIR}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/windows/install-deps.sh" --sources
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  dpkg-dev qt6-base-dev-tools >/dev/null

mkdir -p "$work" && cd "$work"
src=qtbase-everywhere-src-6.4.2
if [ ! -d "$src" ]; then
  apt-get source --download-only qt6-base=6.4.2+dfsg-10
  tar xf qt6-base_6.4.2+dfsg.orig.tar.xz
fi
# Debian's source has no Wintab header (src/3rdparty/wintab): no tablet input in
# the Windows platform plugins.
w=$src/src/plugins/platforms/windows
sed -i 's/QT_CONFIG(tabletevent)/0/' $w/qwindowscontext.cpp $w/qwindowspointerhandler.cpp \
  $w/qwindowspointerhandler.h
sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE/' $w/CMakeLists.txt
sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE/' \
  $src/src/plugins/platforms/direct2d/CMakeLists.txt

prefix="$PWD/qt-6.4.2-mingw-w64"
cmake -S $src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_opengl=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF -DFEATURE_system_zlib=OFF -DFEATURE_openssl=OFF \
  -DFEATURE_schannel=ON -DINPUT_opengl=no
cmake --build build --parallel 2
cmake --install build
x86_64-w64-mingw32-strip --strip-unneeded "$prefix"/bin/*.dll "$prefix"/plugins/*/*.dll
tar cJf qt-6.4.2-mingw-w64.tar.xz qt-6.4.2-mingw-w64
echo "Qt for MinGW-w64 in $prefix"
