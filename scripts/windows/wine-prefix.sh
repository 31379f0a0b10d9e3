#!/usr/bin/env bash
# Creates a Wine prefix for the Windows build's tests and its screenshots:
#   wine-prefix.sh PREFIX
# The prefix gets no Mono or Gecko (nothing here needs .NET or a browser) and a
# font for the families that Windows programs ask for by default: Qt takes "MS
# Shell Dlg" as its default family and the main window asks for Tahoma. Left
# alone, Wine resolves them through fontconfig to whatever font sorts first,
# which can be a math font that draws wrong glyphs (seen with "DejaVu Math TeX
# Gyre" and "cmex10"). Liberation Sans (fonts-liberation2) serves them instead.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
fonts="$prefix/drive_c/orvex-fonts.reg"
cat >"$fonts" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="Liberation Sans"
"MS Shell Dlg 2"="Liberation Sans"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="Liberation Sans"
REG
wine regedit /S 'C:\orvex-fonts.reg'
# Everything written to disk before the prefix is used elsewhere.
wineserver -k 2>/dev/null || true
