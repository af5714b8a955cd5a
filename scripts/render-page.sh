#!/usr/bin/env bash
# Renders a saved document of the library page in headless Chromium.
#   render-page.sh DOCUMENT_HTML OUTPUT_PNG
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup-node.sh" tests/page page-node
NODE_PATH="$BUILD/page-node/node_modules" exec node "$ROOT/tests/page/render-document.js" "$1" "$2"
