#!/usr/bin/env bash
# A 10-page scanned PDF read through OCR in Chromium with the real test host:
# total time, the share spent inside ocr_recognize, and memory of the page.
# Then the same reading in the real window (WebKitGTK under Xvfb), its web
# process's memory taken from /proc, when the window's probe build exists.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/build/calverond-testhost}"
node bench/ocr_pages/ocr_pages.mjs
probe="${CALVEROND_PROBE:-$PWD/build/calverond-probe}"
if [ -x "$probe" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 bench/ocr_pages/window_memory.py \
    "$probe" "$PWD/bench/ocr_pages/window_probe.js" "$PWD/bench/ocr_pages/scan_pdf.mjs"
fi
