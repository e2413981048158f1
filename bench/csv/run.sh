#!/usr/bin/env bash
# List export, CSV import and sample data on the data-layer benchmark's database.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/csv/vitest.config.ts --reporter=verbose --silent=false
