# Sourced by test, run and bench: set the machine up, configure and build.
bash "$ROOT/scripts/setup"
cmake -S "$ROOT" -B "$CROSS" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
    -DORVN_DEPS_PREFIX="$DEPS_PREFIX" >"$BUILD/configure.log" 2>&1 || { cat "$BUILD/configure.log"; exit 1; }
ninja -C "$CROSS" -j "$JOBS"
