#!/usr/bin/env bash
# Page evidence plus fields for every copy kind on one dense recognised page, in Node.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TZ=Asia/Tokyo
npx vitest run --config bench/intake/vitest.config.ts --reporter=verbose --silent=false
