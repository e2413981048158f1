#!/usr/bin/env bash
# Filling a prime's workbook, planning the copies for 30 companies, and the
# project list read with five 20 MiB forms registered.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/prime_form/vitest.config.ts --reporter=verbose --silent=false
