#!/usr/bin/env bash
# Every benchmark: native (Google Benchmark) and whole-process figures.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
export CALVEROND_TESTHOST="$PWD/$BUILD/calverond-testhost" CALVEROND_APP="$PWD/$BUILD/calverond" TZ=Asia/Tokyo
status=0
for b in "$BUILD"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_warmup_time=0.1 || status=1
done
echo "== IPC round trips"
node bench/host/ipc_roundtrip.mjs || status=1
echo "== test-host memory under a mixed soak (24 connections)"
node bench/host/soak.mjs 24 20 3 || status=1
echo "== window start"
bash bench/host/window_start.sh || status=1
echo "== data-layer list queries (500 companies, 10,000 workers, 200 projects)"
npx vitest run --config bench/data/vitest.config.ts || status=1
for s in bench/*/run.sh; do
  [ -e "$s" ] || continue
  echo "== $s"
  bash "$s" || status=1
done
exit $status
