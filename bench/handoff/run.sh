#!/usr/bin/env bash
# Receiving a hand-off of 100 large photos from Pellumo, in Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
node bench/handoff/handoff_bench.mjs
