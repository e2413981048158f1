#!/usr/bin/env bash
# Each whole-process figure beside what this machine can do at best, from the
# same run: start-up against a bare WebKitGTK window with one custom-scheme
# round trip (the floor probe kept beside the repository), and the list, dump
# and restore figures against Debian's sqlite3 shell on the same database file.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD="${BUILD:-build}"
export CALVEROND_TESTHOST="${CALVEROND_TESTHOST:-$PWD/$BUILD/calverond-testhost}" TZ=Asia/Tokyo
status=0

# The probe sits beside the repository: one level up from the main checkout,
# two from a worktree under wt/.
shared="${CALVEROND_FLOOR_DIR:-}"
if [ -z "$shared" ]; then
  for up in .. ../..; do
    if [ -f "$up/shared/bench/floor.c" ]; then shared="$(cd "$up" && pwd)/shared/bench"; break; fi
  done
  shared="${shared:-$(cd .. && pwd)/shared/bench}"
fi
if [ -f "$shared/floor.c" ] && [ -f "$shared/compare.py" ]; then
  mkdir -p "$BUILD/bench"
  # shellcheck disable=SC2046
  if gcc -O2 "$shared/floor.c" -o "$BUILD/bench/startup_floor" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0); then
    echo "-- start-up: floor probe and application alternated under one Xvfb (ordinary start, database present)"
    xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 "$shared/compare.py" "$PWD/$BUILD/bench/startup_floor" "$PWD/$BUILD/calverond" "${RUNS:-9}" || status=1
  else
    echo "start-up floor: the probe did not build"; status=1
  fi
else
  echo "start-up floor: no floor probe at $shared (set CALVEROND_FLOOR_DIR)"
fi

echo "-- lists, dump and restore beside the sqlite3 shell"
npx vitest run --config bench/floor/vitest.config.ts --reporter=verbose --silent=false || status=1
exit $status
