#!/usr/bin/env bash
# Analysis of a 10-sheet returned workbook (Node, then Chromium) and the pre-check of a 30 MB archive.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
npx vitest run --config bench/foreign/vitest.config.ts --reporter=verbose --silent=false
node bench/foreign/page_analysis.mjs
