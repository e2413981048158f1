#!/usr/bin/env bash
# Home page data on the benchmark database, calendar grouping, feature search.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/home/vitest.config.ts --reporter=verbose --silent=false
