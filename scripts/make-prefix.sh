#!/usr/bin/env bash
# Creates the 32-bit Wine prefix of the test runs once, in the build folder.
set -euo pipefail
source "$(dirname "$0")/env.sh"
STAMP="$WINEPREFIX/.orvn-prefix-v1"
[ -f "$STAMP" ] && exit 0
echo "creating the Wine prefix in $WINEPREFIX"
rm -rf "$WINEPREFIX"; mkdir -p "$(dirname "$WINEPREFIX")"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# Only DejaVu exists here; the product keeps asking for "Segoe UI".
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
# Every program runs inside one virtual desktop: with no window manager on Xvfb,
# hiding or destroying a top-level window otherwise costs about 2 s.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x1024 /f >/dev/null 2>&1
wineserver -w
touch "$STAMP"
