#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    need_update=1
fi
SRC=/etc/apt/sources.list.d/orvn-deb-src.sources
if [ ! -f "$SRC" ]; then
    $SUDO tee "$SRC" >/dev/null <<'SRCEOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRCEOF
    need_update=1
fi
# nlohmann-json3-dev: the DOM stand-in UI engine's messages; fonts-wqy-zenhei:
# CJK names on the library page's picture.
PKGS="g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
 wine wine32:i386 wine64 xvfb xauth x11-apps x11-utils cmake ninja-build nasm meson pkg-config
 libz-mingw-w64-dev libsimpleini-dev googletest dpkg-dev g++ zlib1g-dev chromium
 webp aom-tools nlohmann-json3-dev fonts-wqy-zenhei"
missing=0
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || { missing=1; break; }
done
if [ $missing = 1 ] || [ $need_update = 1 ]; then
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $PKGS
fi

# The page test drives Chromium from node. A node and npm that came from
# elsewhere are kept: Debian's npm package conflicts with them.
if ! command -v npm >/dev/null 2>&1; then
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends nodejs npm
fi
