#!/usr/bin/env bash
# Statutory boards, inspection sheets, postings (warm) and the spreadsheet template merge.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/documents_output/vitest.config.ts
