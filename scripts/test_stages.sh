#!/usr/bin/env bash
# Runs the given make targets (the suites of `make test`) side by side, as many
# at once as the cores allow (TEST_STAGES_AT_ONCE overrides), longest first in
# the order given. Each suite's output goes to build/test-output/stages/NAME.log
# and is shown whole, in the order given, once that suite and those before it
# have ended. Ends with the time of each suite and the line "N passed, M failed"
# (suites).
set -uo pipefail
cd "$(dirname "$0")/.."
suites=("$@")
logs=build/test-output/stages
mkdir -p "$logs"

cores=$(nproc)
at_once=${TEST_STAGES_AT_ONCE:-$(( cores >= 2 * ${#suites[@]} ? ${#suites[@]} : (cores / 2 > 2 ? cores / 2 : 2) ))}
echo "test: ${#suites[@]} suites, ${at_once} at a time on ${cores} cores; slowness factor ${CALVEROND_TEST_SLOWNESS:-measured per suite}; load average $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A pid_of started status seconds
running=0
next=0
shown=0
show_ready() {
  while [ "$shown" -lt "${#suites[@]}" ] && [ -n "${status[${suites[$shown]}]:-}" ]; do
    local s=${suites[$shown]}
    echo "==== ${s} ($( [ "${status[$s]}" -eq 0 ] && echo passed || echo "FAILED, exit ${status[$s]}" ), ${seconds[$s]} s)"
    cat "$logs/$s.log"
    shown=$((shown + 1))
  done
}

while [ "$next" -lt "${#suites[@]}" ] || [ "$running" -gt 0 ]; do
  while [ "$next" -lt "${#suites[@]}" ] && [ "$running" -lt "$at_once" ]; do
    s=${suites[$next]}
    started[$s]=$(date +%s)
    "${MAKE:-make}" --no-print-directory "$s" >"$logs/$s.log" 2>&1 &
    pid_of[$s]=$!
    running=$((running + 1))
    next=$((next + 1))
  done
  wait -n
  for s in "${suites[@]}"; do
    p=${pid_of[$s]:-}
    [ -n "$p" ] && [ -z "${status[$s]:-}" ] || continue
    if ! kill -0 "$p" 2>/dev/null; then
      wait "$p"
      status[$s]=$?
      seconds[$s]=$(( $(date +%s) - ${started[$s]} ))
      running=$((running - 1))
      echo "test: ${s} ended after ${seconds[$s]} s ($( [ "${status[$s]}" -eq 0 ] && echo passed || echo failed ))" >&2
    fi
  done
  show_ready
done

passed=0
failed=0
echo "==== time of each suite (load average now $(cut -d' ' -f1-3 /proc/loadavg))"
for s in "${suites[@]}"; do
  printf '  %-16s %5d s  %s\n' "$s" "${seconds[$s]}" "$( [ "${status[$s]}" -eq 0 ] && echo passed || echo FAILED )"
  if [ "${status[$s]}" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
# What failed, again: a reader who sees only the end of a long run must still
# learn which tests to look at.
for s in "${suites[@]}"; do
  [ "${status[$s]}" -eq 0 ] && continue
  echo "==== what failed in ${s}"
  sed 's/\x1b\[[0-9;]*m//g' "$logs/$s.log" |
    grep -a -E '^\s*(✗|×|FAIL\b)|\*\*\*Failed|tests FAILED|^\s*[0-9]+ - .*\(Failed|Timeout\)|^[A-Za-z ]*Error: ' | tail -n 20 | cut -c1-400
done
echo "${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
