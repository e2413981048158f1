#!/usr/bin/env bash
# The submission page: package building, import and the page itself, in Node and Chromium against a test host.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/exchange/vitest.config.ts --reporter=verbose --silent=false
