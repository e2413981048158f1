#!/usr/bin/env bash
# Saving the shared company profile, and exporting and planning the import of an archive, through a real test host.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/profile/vitest.config.ts --reporter=verbose --silent=false
