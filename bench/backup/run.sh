#!/usr/bin/env bash
# Full backup and full restore of the data-layer benchmark's database, with the host's peak memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/backup/vitest.config.ts --reporter=verbose --silent=false
