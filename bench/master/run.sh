#!/usr/bin/env bash
# The workers page on the benchmark database (500 companies, 10,000 workers) and the structure tab of a 300-worker site, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/master/vitest.config.ts --reporter=verbose --silent=false
