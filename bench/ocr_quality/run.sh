#!/usr/bin/env bash
# Character error rates and fields of known papers in every scan variant: the
# recogniser alone, through the page worker's road, and Tesseract (jpn) on the
# same grey pages; time per A4 page of ours and of Tesseract, and their ratio.
# CALVEROND_EVAL_DOCS / CALVEROND_EVAL_VARIANTS (comma-separated) narrow the set.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/build/calverond-testhost}"
npx vitest run --config bench/ocr_quality/vitest.config.ts --reporter=verbose --silent=false
