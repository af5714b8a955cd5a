#!/usr/bin/env bash
# Installs the npm packages a folder's lock file pins into the build folder;
# kept while the lock file is unchanged. Several runs may set up at once:
# they take turns.
#   setup-node.sh PACKAGE_FOLDER TARGET_NAME   (installs into $BUILD/TARGET_NAME)
set -euo pipefail
source "$(dirname "$0")/env.sh"
SOURCE="$ROOT/$1"
DIR="$BUILD/$2"
LOCK="$SOURCE/package-lock.json"
mkdir -p "$DIR"
exec 9>"$DIR/.setup.lock"
flock -w 600 9
stamp="$(sha256sum "$LOCK" | cut -d' ' -f1)"
if [ -f "$DIR/.installed" ] && [ "$(cat "$DIR/.installed")" = "$stamp" ] && [ -d "$DIR/node_modules" ]; then
    exit 0
fi
cp "$SOURCE/package.json" "$LOCK" "$DIR/"
echo "Installing the npm packages of $1 into $DIR" >&2
# No download scripts: the browser is Debian's chromium.
(cd "$DIR" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
echo "$stamp" > "$DIR/.installed"
