#!/usr/bin/env bash
# Creates the throwaway Wine prefix of the uninstall bed: fresh on every test
# run, apart from the shared test prefix, set to Windows 10 (version 1903),
# with a user profile whose folder names carry blanks and '&'.
# Usage: make-uninstall-prefix.sh PREFIX
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX="$1"
# Nothing of the bed may reach the X server that the shared prefix's
# windows live on: no display at all, then Wine's null display driver.
unset DISPLAY
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
wineboot -i >/dev/null 2>&1 </dev/null || true
wineserver -w
# Wine links the profile's Desktop, Documents and the like to the Unix home:
# real folders instead, so that nothing the bed plants leaves the prefix.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link"; mkdir "$link"; fi
done
winecfg -v win10 >/dev/null 2>&1 </dev/null
reg() { wine reg add "$@" /f >/dev/null 2>&1 </dev/null; }
# Wine's Windows 10 has a build number but no release text.
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v ReleaseId /t REG_SZ /d 1903
# No windows are drawn here: the null display driver needs no X server.
reg 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null
# The per-user folders below a profile named like "Jo & Ann Smith".
PROFILE='C:\users\Jo & Ann Smith'
reg 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v 'Local AppData' /t REG_EXPAND_SZ /d "$PROFILE\\AppData\\Local"
reg 'HKCU\Environment' /v TEMP /t REG_SZ /d "$PROFILE\\Temp"
reg 'HKCU\Environment' /v TMP /t REG_SZ /d "$PROFILE\\Temp"
mkdir -p "$WINEPREFIX/drive_c/users/Jo & Ann Smith/AppData/Local" "$WINEPREFIX/drive_c/users/Jo & Ann Smith/Temp"
# The bed refuses to run in any prefix without this mark.
echo "orvn uninstall bed" > "$WINEPREFIX/drive_c/orvn-uninstall-bed.txt"
wineserver -w
# One persistent server for the bed's test, ended by the clean-up entry.
(wineserver -p >/dev/null 2>&1 </dev/null &)
wine wineboot >/dev/null 2>&1 </dev/null || true
