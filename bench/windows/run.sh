#!/usr/bin/env bash
# The Windows test host under Wine against the Linux test host, from one run:
# the same work on the same data, printed as ratios. Skipped (and said so)
# when there is no Windows build.
set -euo pipefail
cd "$(dirname "$0")/../.."
WINDOWS_BUILD="${WINDOWS_BUILD:-$PWD/build-windows}"
if [ ! -f "$WINDOWS_BUILD/calverond-testhost.exe" ]; then
  echo "no Windows build in $WINDOWS_BUILD (make windows): Windows ratios not measured"
  exit 0
fi
work=$(mktemp -d /tmp/calverond-wine-bench.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" TZ=Asia/Tokyo
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# wine64 itself, not the /usr/bin/wine script: a signal to the process the
# tests start then reaches the Windows program.
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
bash tests/windows/wine_prefix.sh "$WINE"
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/${BUILD:-build}/calverond-testhost}"
export CALVEROND_WINDOWS_TESTHOST="$WINDOWS_BUILD/calverond-testhost.exe" CALVEROND_WINE="$WINE"
npx vitest run --config bench/windows/vitest.config.ts --reporter=verbose --silent=false
