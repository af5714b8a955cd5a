#!/usr/bin/env bash
# Runs a browser test of the library page: headless Chromium driven by
# puppeteer-core from the build folder (installed by scripts/setup-node.sh).
#   page-test.sh PAGE_FOLDER OUTPUT_PNG [TEST_SCRIPT]   (library-page-test.js)
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup-node.sh" tests/page page-node
NODE_PATH="$BUILD/page-node/node_modules" exec node "$ROOT/tests/page/${3:-library-page-test.js}" "$1" "$2"
