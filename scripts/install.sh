#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing: Debian
# packages, the npm packages of the lock file, then each step of install.d/.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format libfuzzer-14-dev libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev libssl-dev nlohmann-json3-dev libbrotli-dev
  libgtest-dev googletest libbenchmark-dev
  nodejs npm
  xvfb xauth x11-utils python3-xlib chromium fonts-noto-cjk imagemagick
  python3 python3-onnx python3-numpy python3-openpyxl poppler-utils qpdf unzip sqlite3 openssl
  libreoffice-calc-nogui
  python3-pil
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 zlib1g-dev
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  # nodejs/npm may come from elsewhere than Debian: a working command is enough.
  case "$p" in nodejs) command -v node >/dev/null && continue ;; npm) command -v npm >/dev/null && continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install: Debian packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm packages, exactly as locked; reinstalled only when the lock changed.
stamp=node_modules/.calverond-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "install: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi

for step in scripts/install.d/*.sh; do
  [ -e "$step" ] || continue
  bash "$step"
done
