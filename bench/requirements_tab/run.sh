#!/usr/bin/env bash
# The requests tab in Chromium against the test host: issuing, first loads, refresh and card.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
node bench/requirements_tab/requirements_tab.bench.mjs
