#!/usr/bin/env bash
# collectAlerts over the benchmark database plus 2,000 requests of 20 dated items in 200 active projects.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/alerts/vitest.config.ts --reporter=verbose --silent=false
