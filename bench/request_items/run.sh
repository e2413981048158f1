#!/usr/bin/env bash
# The request items table with 300 items, in Chromium against a real test host.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/request_items/vitest.config.ts --reporter=verbose --silent=false
