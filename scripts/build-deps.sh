#!/usr/bin/env bash
# Cross-builds static i686 libraries of dav1d, libwebp and minizip from
# Debian's sources (Debian ships no mingw build of any). Cached in the build
# folder by version.
set -euo pipefail
source "$(dirname "$0")/env.sh"
mkdir -p "$DEPS/src" "$DEPS_PREFIX"
# Builds sharing one cache folder take turns.
exec 9>"$DEPS/.lock"
flock 9

# The version to build: that of a build already in the cache (apt is not
# asked again), else the one Debian 12's own deb-src entry offers (bookworm
# main, not a newer suite or another source the machine may have).
src_version() {
    local stamp
    stamp=$(find "$DEPS" -maxdepth 1 -name "$1-*.stamp" | head -1)
    if [ -n "$stamp" ]; then
        stamp=$(basename "$stamp" .stamp); echo "${stamp#"$1"-}"; return
    fi
    local ver
    ver=$(apt-cache madison "$1" | awk -F'|' '$3 ~ /debian bookworm\/main Sources/ {gsub(/ /, "", $2); print $2; exit}')
    if [ -z "$ver" ]; then
        echo "no source of $1 in Debian 12's deb-src entry (bookworm main): is $1 in it and apt updated?" >&2
        exit 1
    fi
    echo "$ver"
}

fetch() {  # fetch and unpack (with Debian's patches) into $DEPS/src/$1-$2
    local pkg=$1 ver=$2 dir="$DEPS/src/$1-$2"
    rm -rf "$dir" "$DEPS/src/tmp"; mkdir -p "$DEPS/src/tmp"
    (cd "$DEPS/src/tmp" && apt-get source -qq "$pkg=$ver" >"$DEPS/$pkg-fetch.log" 2>&1) || {
        echo "apt-get source $pkg=$ver failed:" >&2; cat "$DEPS/$pkg-fetch.log" >&2; exit 1; }
    local unpacked; unpacked=$(find "$DEPS/src/tmp" -maxdepth 1 -mindepth 1 -type d | head -1)
    if [ -z "$unpacked" ]; then
        echo "apt-get source $pkg=$ver unpacked nothing:" >&2; cat "$DEPS/$pkg-fetch.log" >&2; exit 1
    fi
    mv "$unpacked" "$dir"; rm -rf "$DEPS/src/tmp"
}

ver=$(src_version dav1d)
if [ ! -f "$DEPS/dav1d-$ver.stamp" ]; then
    echo "building dav1d $ver"
    fetch dav1d "$ver"
    cat > "$DEPS/meson-i686.txt" <<CROSS
[binaries]
c = 'i686-w64-mingw32-gcc-posix'
ar = 'i686-w64-mingw32-ar'
strip = 'i686-w64-mingw32-strip'
windres = 'i686-w64-mingw32-windres'
[host_machine]
system = 'windows'
cpu_family = 'x86'
cpu = 'i686'
endian = 'little'
CROSS
    rm -rf "$DEPS/dav1d-build"
    meson setup "$DEPS/dav1d-build" "$DEPS/src/dav1d-$ver" --cross-file "$DEPS/meson-i686.txt" \
        --prefix "$DEPS_PREFIX" --libdir lib --buildtype release -Ddefault_library=static \
        -Denable_tools=false -Denable_tests=false -Denable_examples=false >"$DEPS/dav1d-build.log" 2>&1 \
        || { cat "$DEPS/dav1d-build.log"; exit 1; }
    ninja -C "$DEPS/dav1d-build" install >>"$DEPS/dav1d-build.log" 2>&1 || { tail -50 "$DEPS/dav1d-build.log"; exit 1; }
    rm -f "$DEPS"/dav1d-*.stamp; touch "$DEPS/dav1d-$ver.stamp"
fi

ver=$(src_version libwebp)
if [ ! -f "$DEPS/libwebp-$ver.stamp" ]; then
    echo "building libwebp $ver"
    fetch libwebp "$ver"
    rm -rf "$DEPS/libwebp-build"
    cmake -S "$DEPS/src/libwebp-$ver" -B "$DEPS/libwebp-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$DEPS_PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
        -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
        >"$DEPS/libwebp-build.log" 2>&1 || { cat "$DEPS/libwebp-build.log"; exit 1; }
    ninja -C "$DEPS/libwebp-build" install >>"$DEPS/libwebp-build.log" 2>&1 || { tail -50 "$DEPS/libwebp-build.log"; exit 1; }
    rm -f "$DEPS"/libwebp-*.stamp; touch "$DEPS/libwebp-$ver.stamp"
fi

ver=$(src_version minizip)
if [ ! -f "$DEPS/minizip-$ver.stamp" ]; then
    echo "building minizip $ver"
    fetch minizip "$ver"
    # The library's own sources, as its Makefile.am lists them for Windows;
    # compiled straight with the cross compiler against mingw's zlib.
    src="$DEPS/src/minizip-$ver" out="$DEPS/minizip-build"
    rm -rf "$out"; mkdir -p "$out" "$DEPS_PREFIX/lib" "$DEPS_PREFIX/include/minizip"
    for f in ioapi unzip zip mztools iowin32; do
        i686-w64-mingw32-gcc-posix -O2 -c "$src/$f.c" -o "$out/$f.o" >>"$DEPS/minizip-build.log" 2>&1 \
            || { cat "$DEPS/minizip-build.log"; exit 1; }
    done
    rm -f "$DEPS_PREFIX/lib/libminizip.a"
    i686-w64-mingw32-ar rcs "$DEPS_PREFIX/lib/libminizip.a" "$out"/*.o
    cp "$src"/{ioapi,unzip,zip,mztools,iowin32,crypt}.h "$DEPS_PREFIX/include/minizip/"
    rm -f "$DEPS"/minizip-*.stamp; touch "$DEPS/minizip-$ver.stamp"
fi
