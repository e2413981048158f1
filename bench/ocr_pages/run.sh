#!/usr/bin/env bash
# A 10-page scanned PDF read through OCR in Chromium with the real test host:
# total time, the share spent inside ocr_recognize, and memory of the page.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/build/calverond-testhost}"
node bench/ocr_pages/ocr_pages.mjs
