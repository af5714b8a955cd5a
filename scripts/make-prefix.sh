#!/usr/bin/env bash
# Creates the 32-bit Wine prefix of the test runs once, in the build folder.
# A step that fails stops the set-up and shows what it printed.
set -euo pipefail
source "$(dirname "$0")/env.sh"
STAMP="$WINEPREFIX/.orvn-prefix-v1"
[ -f "$STAMP" ] && exit 0
echo "creating the Wine prefix in $WINEPREFIX"
rm -rf "$WINEPREFIX"; mkdir -p "$(dirname "$WINEPREFIX")"
LOG="$(dirname "$WINEPREFIX")/wine-prefix.log"
: >"$LOG"

step() {  # runs one step, its output kept in the log and shown when it fails
    echo "+ $*" >>"$LOG"
    if ! "$@" >>"$LOG" 2>&1; then
        echo "creating the Wine prefix failed at: $*" >&2
        cat "$LOG" >&2
        exit 1
    fi
}

step wineboot -i
step wineserver -w
# Only DejaVu exists here; the product keeps asking for "Segoe UI".
step wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f
# Every program runs inside one virtual desktop: with no window manager on Xvfb,
# hiding or destroying a top-level window otherwise costs about 2 s.
step wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f
step wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x1024 /f
step wineserver -w
touch "$STAMP"
