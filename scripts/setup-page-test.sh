#!/usr/bin/env bash
# Installs the page test's npm packages (tests/page/package-lock.json) into
# the build folder; kept while the lock file is unchanged. Several runs may
# set up at once: they take turns.
set -euo pipefail
source "$(dirname "$0")/env.sh"
DIR="$BUILD/page-node"
LOCK="$ROOT/tests/page/package-lock.json"
mkdir -p "$DIR"
exec 9>"$DIR/.setup.lock"
flock -w 600 9
stamp="$(sha256sum "$LOCK" | cut -d' ' -f1)"
if [ -f "$DIR/.installed" ] && [ "$(cat "$DIR/.installed")" = "$stamp" ] && [ -d "$DIR/node_modules/puppeteer-core" ]; then
    exit 0
fi
cp "$ROOT/tests/page/package.json" "$LOCK" "$DIR/"
echo "Installing the page test's npm packages into $DIR" >&2
# No download scripts: the browser is Debian's chromium.
(cd "$DIR" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
echo "$stamp" > "$DIR/.installed"
