#!/usr/bin/env bash
# The project's documents tab on a 30-company, 300-worker site with 1,000 history rows.
set -euo pipefail
cd "$(dirname "$0")/../.."
node bench/documents_tab/tab_bench.mjs
