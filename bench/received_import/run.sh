#!/usr/bin/env bash
# The received-documents intake in Chromium against a test host: reading 10
# companies' workbooks and 20 text-layer copies, the worker rows against a
# 10,000-worker database, a table page switch, the receipt import, and the
# merge of the same packages alone as the floor.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/received_import/vitest.config.ts --reporter=verbose --silent=false
