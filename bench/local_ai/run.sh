#!/usr/bin/env bash
# Marked return workbooks (Node, one of them against a test host) and the local model's first-page image (Chromium, stand-in server).
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/build/calverond-testhost}" npx vitest run --config bench/local_ai/vitest.config.ts --reporter=verbose --silent=false
node bench/local_ai/page_refine.mjs
