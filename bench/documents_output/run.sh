#!/usr/bin/env bash
# Statutory boards, inspection sheets, postings (warm) and the spreadsheet template merge;
# then, in Chromium through the test host, the preview modal's first page of a 300-worker roster.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}" TZ=Asia/Tokyo
npx vitest run --config bench/documents_output/vitest.config.ts
node bench/documents_output/preview_bench.mjs
