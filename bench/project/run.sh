#!/usr/bin/env bash
# Intake sheet writing and reading, and merging a large return into the data-layer benchmark's database.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/project/vitest.config.ts --reporter=verbose --silent=false
