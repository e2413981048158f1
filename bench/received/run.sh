#!/usr/bin/env bash
# The import of one received company group, through a real test host.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/received/vitest.config.ts --reporter=verbose --silent=false
