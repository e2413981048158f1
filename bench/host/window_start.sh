#!/usr/bin/env bash
# Time from process start to the page's first successful IPC answer in the
# real window under Xvfb; median of several runs.
set -euo pipefail
app="${CALVEROND_APP:-build/calverond}"
runs="${RUNS:-7}"
xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/python3 - "$app" "$runs" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
app, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    home = tempfile.mkdtemp(prefix="calverond-bench-")
    ready = os.path.join(home, "ready")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", CALVEROND_READY_FILE=ready)
    t0 = time.time()
    p = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not os.path.exists(ready) and time.time() - t0 < 60:
        time.sleep(0.01)
    times.append(time.time() - t0)
    p.terminate(); p.wait()
print(f"window start to first IPC answer: median {statistics.median(times)*1000:.0f} ms over {runs} runs "
      f"(min {min(times)*1000:.0f}, max {max(times)*1000:.0f})")
PY
