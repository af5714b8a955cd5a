# Sourced by the scripts: where things live and how Wine runs.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ORVN_BUILD:-$ROOT/build}"
DEPS="$BUILD/deps"                 # cross-built dav1d and libwebp, cached by version
DEPS_PREFIX="$DEPS/i686"
CROSS="$BUILD/cross"               # the CMake build of the project
export WINEPREFIX="$BUILD/wine"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
JOBS="${ORVN_JOBS:-$(nproc)}"  # ORVN_JOBS: fewer when several runs share the machine
