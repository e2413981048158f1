# The OCR pages benchmark in the real window (WebKitGTK): the scan is read five
# times by calverond-probe while the resident size of the window's web
# processes (children of the application named WebKitWebProcess) is sampled
# from /proc. Prints idle, peak and what stays after each run.
import json, os, subprocess, sys, tempfile, threading, time

probe, script, scan_maker = sys.argv[1], sys.argv[2], sys.argv[3]
MB = 1024 * 1024

home = tempfile.mkdtemp(prefix="calverond-bench-window-")
env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config")
app_data = os.path.join(env["XDG_DATA_HOME"], "com.obrivan.calverond")
os.makedirs(app_data, exist_ok=True)
subprocess.run(["node", scan_maker, os.path.join(app_data, "scan.pdf")], check=True, timeout=300)


def web_processes(parent):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == parent and name.startswith("WebKitWebProces"):
            found.append(int(pid))
    return found


def rss(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


samples = []
p = subprocess.Popen([probe, script], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def sample():
    while p.poll() is None:
        samples.append((time.time() * 1000, rss(web_processes(p.pid))))
        time.sleep(0.2)


sampler = threading.Thread(target=sample)
sampler.start()
stdout, stderr = p.communicate(timeout=3600)
sampler.join()
line = next((l for l in stdout.decode().splitlines() if l.startswith("PROBE: ")), "")
got = json.loads(line[len("PROBE: "):]) if line else {"error": stderr.decode()[-800:]}
if "error" in got or len(got.get("marks", [])) != 6:
    print(f"window (WebKitGTK): not measured: {got.get('error', got)}")
    sys.exit(1)


def at(mark):
    before = [s for s in samples if s[0] <= mark and s[1] > 0]
    return before[-1][1] if before else 0


idle = at(got["marks"][0])
peak = max(s[1] for s in samples)
after_one = at(got["marks"][1])
after_each = [at(mark) for mark in got["marks"][1:]]
print(f"window (WebKitGTK) runs: {got['runs']}")
print(
    f"window web process RSS: idle {idle / MB:.0f} MB, peak +{(peak - idle) / MB:.0f} MB, "
    f"after each run {', '.join(f'+{(a - idle) / MB:.0f}' for a in after_each)} MB; "
    f"after five runs +{(after_each[-1] - idle) / MB:.0f} MB (target < 100)"
)
