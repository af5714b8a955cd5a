#!/usr/bin/env bash
# Runs the library page's browser test: headless Chromium driven by
# puppeteer-core from the build folder (installed by scripts/setup-node.sh).
#   page-test.sh PAGE_FOLDER OUTPUT_PNG
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup-node.sh" tests/page page-node
NODE_PATH="$BUILD/page-node/node_modules" exec node "$ROOT/tests/page/library-page-test.js" "$1" "$2"
