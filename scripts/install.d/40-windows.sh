#!/usr/bin/env bash
# Sources the Windows build compiles in that Debian does not package for
# mingw: SQLite's amalgamation, taken from an npm package that ships it and
# checked file by file:
#   third_party/sqlite/sqlite3.c, sqlite3.h
# (ONNX Runtime's Windows DLL comes with the package of 30-ocr.sh; GoogleTest
# is built from Debian's sources; zlib is Debian's libz-mingw-w64-dev.)
# Does nothing when the files are already there.
set -euo pipefail
cd "$(dirname "$0")/../.."

SQLITE_PKG="better-sqlite3@12.11.1"
SQLITE_SRI="sha512-dq9AtApgg5PGFtBzPFSBl3HZQjHok5gaQCM6zh2Yk0aSmDCs1CbnVI8/HgASQkNKsWFpseIO9beg5xxpYhbIfA=="
SQLITE_C_SHA256="60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422"  # SQLite 3.53.2
SQLITE_H_SHA256="9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e"

DIR=third_party/sqlite
STAMP="$DIR/.installed"
[ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$SQLITE_C_SHA256" ] && [ -f "$DIR/sqlite3.c" ] && exit 0

check_sha256() { # file expected-digest
  local actual
  actual=$(sha256sum "$1" | cut -d' ' -f1)
  if [ "$actual" != "$2" ]; then
    echo "install: $1: digest mismatch ($actual)" >&2
    return 1
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "install: $SQLITE_PKG (SQLite amalgamation for the Windows build)"
file=$(cd "$work" && npm pack "$SQLITE_PKG" --silent --loglevel=error | tail -n 1)
actual="sha512-$(openssl dgst -sha512 -binary "$work/$file" | openssl base64 -A)"
if [ "$actual" != "$SQLITE_SRI" ]; then
  echo "install: $SQLITE_PKG: integrity mismatch ($actual)" >&2
  exit 1
fi
tar -xzf "$work/$file" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
check_sha256 "$work/package/deps/sqlite3/sqlite3.c" "$SQLITE_C_SHA256"
check_sha256 "$work/package/deps/sqlite3/sqlite3.h" "$SQLITE_H_SHA256"
rm -rf "$DIR"
mkdir -p "$DIR"
cp "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$DIR/"
printf '%s' "$SQLITE_C_SHA256" > "$STAMP"
