#!/usr/bin/env bash
# Generated PDFs in Chromium: 100-worker roster, 30-company ledger, the large
# site's five-document batch, a 200-company system diagram, and the request
# letter, checklist, weekly summary and entry notice.
set -euo pipefail
cd "$(dirname "$0")/../.."
node bench/output/pdf_bench.mjs
node bench/output/site_bench.mjs
node bench/output/request_bench.mjs
