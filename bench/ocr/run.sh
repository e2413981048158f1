#!/usr/bin/env bash
# The OCR form page against Debian's Tesseract with its Japanese data. The
# Tesseract packages serve this comparison only, so they are installed here
# rather than by the install step.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD="${BUILD:-build}"
if ! command -v tesseract >/dev/null 2>&1 || ! tesseract --list-langs 2>/dev/null | grep -qx jpn; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y --no-install-recommends tesseract-ocr tesseract-ocr-jpn >/dev/null ||
    echo "bench/ocr: tesseract-ocr-jpn could not be installed; the comparison is skipped" >&2
fi
exec "$BUILD/bench/ocr_recognize_bench" --benchmark_filter=BM_FormPageAgainstTesseract --benchmark_min_warmup_time=0.1
