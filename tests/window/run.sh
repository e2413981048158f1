#!/usr/bin/env bash
# The real application window under Xvfb: start failure, first IPC answer,
# window size and position, close → exit code 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
: "${CALVEROND_APP:=$PWD/build/calverond}"
export CALVEROND_APP CALVEROND_FAILSTART="${CALVEROND_FAILSTART:-$(dirname "$CALVEROND_APP")/calverond-failstart}"
export CALVEROND_PROBE="${CALVEROND_PROBE:-$(dirname "$CALVEROND_APP")/calverond-probe}"
# The run's temporary files go under one folder, removed when it ends.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/calverond-window-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 tests/window/window_test.py
