#!/usr/bin/env bash
# The OCR form page against Debian's Tesseract with its Japanese data
# (installed by scripts/install.sh for this comparison only).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD="${BUILD:-build}"
exec "$BUILD/bench/ocr_recognize_bench" --benchmark_filter=BM_FormPageAgainstTesseract --benchmark_min_warmup_time=0.1
