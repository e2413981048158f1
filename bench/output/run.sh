#!/usr/bin/env bash
# Generated PDFs in Chromium: 100-worker roster and 30-company ledger.
set -euo pipefail
cd "$(dirname "$0")/../.."
node bench/output/pdf_bench.mjs
