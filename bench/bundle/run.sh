#!/usr/bin/env bash
# Bring-in notices, the elderly report, 100 hand-off photos and a 40-entry bundle.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/bundle/vitest.config.ts
