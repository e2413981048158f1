#!/usr/bin/env bash
# The Windows stage of `make test`, under Wine, in a fresh Wine prefix:
#   (a) the whole native suite as built for Windows (ctest runs every test
#       executable through Wine, the build's cross-compiling emulator);
#   (b) the Windows test host under Wine, against the host tests that
#       exercise the platform layer (files, folders, SQL, backups, code page
#       932, law data, consent, shared folder, hand-off reader, OCR with the
#       Windows ONNX Runtime, the language-model bridge).
# WINDOWS_BUILD names the Windows build folder (make test-windows sets it).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
WINDOWS_BUILD=${WINDOWS_BUILD:-$root/build-windows}
JOBS=${JOBS:-$(nproc)}
# wine64 itself, not the /usr/bin/wine script: a signal to the process the
# tests start then reaches the Windows program.
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
export TZ=Asia/Tokyo WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or a browser engine, and Wine
# would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree=;mshtml="

work=$(mktemp -d /tmp/calverond-wine.XXXXXX)
export WINEPREFIX=$work/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
started=$(date +%s)
winpath() { printf 'Z:%s' "${1//\//\\}"; }

echo "windows: new Wine prefix"
bash tests/windows/wine_prefix.sh "$WINE"

# What the native tests would make with programs of the build machine,
# made here beforehand: the tiny OCR models and one rendered text line.
mkdir -p "$work/home" "$work/tiny"
/usr/bin/python3 src/ocr_rapid/tools/make_tiny_models.py "$work/tiny" >/dev/null
convert -size 700x120 xc:white -font Noto-Sans-CJK-JP -fill black -pointsize 40 -annotate +40+75 \
  '工事名称 ABC-123' -colorspace Gray -depth 8 "pgm:$work/line.pgm"
export CALVEROND_WINE_HOME CALVEROND_TINY_MODELS CALVEROND_OCR_LINE_PGM
CALVEROND_WINE_HOME=$(winpath "$work/home")
CALVEROND_TINY_MODELS=$(winpath "$work/tiny")
CALVEROND_OCR_LINE_PGM=$(winpath "$work/line.pgm")
prepared=$(date +%s)

echo "windows: native suite under Wine"
native_rc=0
# The limit only catches a hang: the Linux suite's, scaled by the same factor
# (a test under Wine takes longer still, and the machine may be busy).
limit=$(node -e 'import("./tests/slowness.mjs").then((s) => console.log(s.scaled(1_800_000) / 1000))')
(cd "$WINDOWS_BUILD" && ctest --output-on-failure -j "$JOBS" --timeout "$limit") || native_rc=$?
native_done=$(date +%s)

echo "windows: host tests against calverond-testhost.exe under Wine"
host_rc=0
CALVEROND_TESTHOST="$WINDOWS_BUILD/calverond-testhost.exe" CALVEROND_TESTHOST_WINE="$WINE" \
  CALVEROND_SIGN_LAW_DATA="$root/${BUILD:-build}/src/law_data/calverond-sign-law-data" \
  npx vitest run --project host $(cat tests/windows/host_tests.txt | grep -v '^#') || host_rc=$?
done_at=$(date +%s)

echo "windows: prefix $((prepared - started)) s, native suite $((native_done - prepared)) s, host tests $((done_at - native_done)) s"
[ $native_rc -eq 0 ] && [ $host_rc -eq 0 ]
