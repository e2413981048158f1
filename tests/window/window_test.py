"""Window tests of the real application under Xvfb (no window manager)."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import xtest

TITLE = "Calverond - 安全書類作成ツール"
APP = os.environ["CALVEROND_APP"]
FAILSTART = os.environ["CALVEROND_FAILSTART"]
PROBE = os.environ["CALVEROND_PROBE"]
results = []
# Limits only catch a hang: each is generous for a quiet machine and scaled by
# the suite's slowness factor, or by the load at the moment the limit is set if
# the machine has grown busier since the run began (tests/slowness.mjs).
SLOWNESS = float(os.environ.get("CALVEROND_TEST_SLOWNESS") or 1)


def limit(seconds):
    cores = max(1, len(os.sched_getaffinity(0)))
    busy = max(1.0, os.getloadavg()[0] / cores) * max(1.0, 8 / cores)
    return seconds * max(SLOWNESS, min(16.0, busy))


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else f": {detail}"), flush=True)


def fresh_env():
    home = tempfile.mkdtemp(prefix="calverond-window-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/.local/share", XDG_CONFIG_HOME=f"{home}/.config",
               XDG_CACHE_HOME=f"{home}/.cache", TZ="Asia/Tokyo")
    env.pop("OBRIVAN_SHARED_DIR", None)
    return home, env


def find_window(d, title):
    net_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")

    def walk(w):
        try:
            prop = w.get_full_property(net_name, utf8)
            name = prop.value.decode("utf-8") if prop else None
            if name is None:
                n = w.get_wm_name()
                name = n.decode("utf-8", "replace") if isinstance(n, bytes) else n
            if name == title and w.get_attributes().map_state == X.IsViewable:
                return w
            for c in w.query_tree().children:
                found = walk(c)
                if found:
                    return found
        except Exception:
            return None
        return None

    return walk(d.screen().root)


def close_window(win):
    """Asks the window to close, as a window manager would."""
    wm_delete = d.intern_atom("WM_DELETE_WINDOW")
    win.send_event(protocol.event.ClientMessage(window=win, client_type=d.intern_atom("WM_PROTOCOLS"),
                                                data=(32, [wm_delete, X.CurrentTime, 0, 0, 0])))
    d.flush()


def exit_code(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        return "timeout"


def wait_for(pred, timeout):
    end = time.time() + timeout
    while time.time() < end:
        v = pred()
        if v:
            return v
        time.sleep(0.05)
    return None


d = display.Display()

# A failing start: exit code 101, a message, no window.
_, env = fresh_env()
p = subprocess.run([FAILSTART], env=env, capture_output=True, timeout=limit(60))
check("start failure ends with 101", p.returncode == 101, f"exit {p.returncode}")
check("start failure says why", b"context failed during creation" in p.stderr, p.stderr.decode(errors="replace"))
check("start failure shows no window", find_window(d, TITLE) is None)

# A normal start.
home, env = fresh_env()
ready = os.path.join(home, "ready")
env["CALVEROND_READY_FILE"] = ready
start = time.time()
app = subprocess.Popen([APP, "--ignored-argument"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
win = wait_for(lambda: find_window(d, TITLE), limit(60))
check("window appears", win is not None)
ok = wait_for(lambda: os.path.exists(ready), limit(60))
check("page reaches its first IPC answer", bool(ok))
if ok:
    print(f"     first IPC answer after {time.time() - start:.2f}s", flush=True)
if win:
    def settled():
        g = win.get_geometry()
        return g if (g.width, g.height) == (1200, 800) else None
    g = wait_for(settled, limit(10)) or win.get_geometry()
    check("window is 1200 x 800", (g.width, g.height) == (1200, 800), f"{g.width} x {g.height}")
    # Without a window manager the window sits where the application put it.
    pos = win.translate_coords(d.screen().root, 0, 0)
    x, y = -pos.x, -pos.y
    check("window is centred", abs(x - (1920 - 1200) // 2) <= 2 and abs(y - (1080 - 800) // 2) <= 2, f"at {x},{y}")
    hints = win.get_wm_normal_hints()
    check("window cannot be made smaller than 900 x 600",
          hints is not None and (hints.min_width, hints.min_height) == (900, 600),
          f"{hints and (hints.min_width, hints.min_height)}")
    close_window(win)
code = exit_code(app, limit(20))
check("closing the window ends with exit code 0", code == 0, f"exit {code}; {app.stderr.read().decode(errors='replace')[-2000:]}")

# IPC through the real web view: commands, plugins, raw bytes, a task
# answered from another thread, the policy and the navigation rule.
import json
home, env = fresh_env()
p = subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "probe.js")], env=env, capture_output=True,
                   timeout=limit(120))
line = next((l for l in p.stdout.decode().splitlines() if l.startswith("PROBE: ")), "")
try:
    got = json.loads(line[len("PROBE: "):])
except ValueError:
    got = {}
check("the page reaches the host through the window", bool(got), p.stdout.decode() + p.stderr.decode()[-2000:])
if got:
    expect = {
        "sharedDir": [200, {"path": None, "from_env": False, "error": None}],
        "version": [200, "1.15.8"],
        "unknown": [400, "Command no_such_command not found"],
        "load": [200, "sqlite:calverond.db"],
        "select": [200, [{"b": "x", "a": 42}]],
        "write": [200, None],
        "read": [200, [0, 1, 255]],
        "outside": 400,
        "ocr": [200, []],
        "foreign": "refused",
        "stayed": "app://localhost",
    }
    for key, value in expect.items():
        check(f"window IPC: {key}", got.get(key) == value, f"{got.get(key)!r}")
check("the probe run ends with exit code 0", p.returncode == 0, f"exit {p.returncode}")

# Request bodies the window's engine cannot hand over as they are (a Blob, a
# File, form data, a stream) arrive as their bytes, and the window lives on.
home, env = fresh_env()
p = subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "ipc_body_probe.js")], env=env, capture_output=True,
                   timeout=limit(120))
line = next((l for l in p.stdout.decode().splitlines() if l.startswith("PROBE: ")), "")
try:
    got = json.loads(line[len("PROBE: "):])
except ValueError:
    got = {}
check("Blob bodies do not end the window", p.returncode == 0 and bool(got) and "error" not in got,
      f"exit {p.returncode}; {got!r} {p.stderr.decode()[-1500:]}")
if got:
    shared = [200, '{"path":null,"from_env":false,"error":null}']
    for key, value in {"blobJson": shared, "request": shared, "xhr": shared, "bigBlob": got.get("expected"),
                       "file": got.get("expected"), "typed": got.get("expected"), "blobType": [200, "null"],
                       "alive": [200, '"1.15.8"']}.items():
        check(f"window IPC body: {key}", got.get(key) == value, f"{got.get(key)!r}")
    check("window IPC body: a stream is sent whole or refused", got.get("stream") == got.get("expected")
          or str(got.get("stream")).startswith("refused"), f"{got.get('stream')!r}")
    check("window IPC body: form data with a file part is answered or refused in the page",
          got.get("form") == 400 or str(got.get("form")).startswith("refused"), f"{got.get('form')!r}")

# Page 1 of a Japanese PDF drawn in the real web view by the application's
# own PDF reader (worker and binary data from its assets, under its policy).
home, env = fresh_env()
app_data = os.path.join(env["XDG_DATA_HOME"], "com.obrivan.calverond")
os.makedirs(app_data, exist_ok=True)
subprocess.run(["node", os.path.join(os.path.dirname(__file__), "make_japanese_pdf.mjs"), os.path.join(app_data, "japanese.pdf")],
               check=True, timeout=limit(60))
p = subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "pdf_probe.js")], env=env, capture_output=True,
                   timeout=limit(120))
line = next((l for l in p.stdout.decode().splitlines() if l.startswith("PROBE: ")), "")
try:
    got = json.loads(line[len("PROBE: "):])
except ValueError:
    got = {}
check("a Japanese PDF renders non-blank in the window", got.get("pages") == 1 and got.get("dark", 0) > 2000 and "error" not in got,
      f"{got!r} {p.stderr.decode()[-1500:]}")

# The intake's readers in the real web view: a 5,000² PNG decoded straight to
# 3,464² (its dpi scaled alike) and a PDF page rendered at 200 dpi on the
# rasteriser's own worker.
home, env = fresh_env()
app_data = os.path.join(env["XDG_DATA_HOME"], "com.obrivan.calverond")
os.makedirs(app_data, exist_ok=True)
subprocess.run(["node", os.path.join(os.path.dirname(__file__), "make_japanese_pdf.mjs"), os.path.join(app_data, "japanese.pdf")],
               check=True, timeout=limit(60))
subprocess.run(["convert", "-size", "5000x5000", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 2499,4999",
                "-units", "PixelsPerInch", "-density", "300", "-type", "Grayscale", os.path.join(app_data, "photo-5000.png")],
               check=True, timeout=limit(60))
p = subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "intake_probe.js")], env=env, capture_output=True,
                   timeout=limit(120))
line = next((l for l in p.stdout.decode().splitlines() if l.startswith("PROBE: ")), "")
try:
    got = json.loads(line[len("PROBE: "):])
except ValueError:
    got = {}
check("a large PNG is decoded at the reduced size in the window", got.get("png") == [3464, 3464, 208],
      f"{got!r} {p.stderr.decode()[-1500:]}")
pdf = got.get("pdf") or [[0, 0, 0, 0]]
check("a PDF page is rasterised at 200 dpi in the window", len(pdf) == 1 and pdf[0][:3] == [1654, 2339, 200] and pdf[0][3] > 2000,
      f"{got!r} {p.stderr.decode()[-1500:]}")


def keyed_probe(script, ready_name, keysym, press, prelude=""):
    """Runs a probe in a fresh home whose terms are agreed (the first run only
    agrees, so the second opens on the home page); once the probe has written
    `ready_name` into the application-data folder, `press(win, keycode, probe)`
    sends keys through the X server, as a clerk's would reach the web view (a
    key event made inside the page would prove nothing). `prelude` is put in
    front of the probe's body. Answers the probe's JSON, the presses and its
    error output."""
    home, env = fresh_env()
    app_data = os.path.join(env["XDG_DATA_HOME"], "com.obrivan.calverond")
    subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "consent_probe.js")], env=env, capture_output=True,
                   timeout=limit(120))
    path = os.path.join(os.path.dirname(__file__), script)
    if prelude:
        with open(path, encoding="utf-8") as f:
            body = f.read()
        path = os.path.join(home, script)
        with open(path, "w", encoding="utf-8") as f:
            f.write(prelude + body)
    ready = os.path.join(app_data, ready_name)
    probe = subprocess.Popen([PROBE, path], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    win = wait_for(lambda: find_window(d, TITLE), limit(60))
    pressed = 0
    if win and wait_for(lambda: os.path.exists(ready) or probe.poll() is not None, limit(300)) and probe.poll() is None:
        pressed = press(win, d.keysym_to_keycode(XK.string_to_keysym(keysym)), probe)
    try:
        out, err = probe.communicate(timeout=limit(400))
    except subprocess.TimeoutExpired:
        probe.kill()
        out, err = probe.communicate()
    line = next((l for l in out.decode().splitlines() if l.startswith("PROBE: ")), "")
    try:
        got = json.loads(line[len("PROBE: "):])
    except ValueError:
        got = {}
    return got, pressed, err.decode(errors="replace")[-1500:]


def key(win, keycode):
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    d.sync()


# Help text scrolled with PageDown pressed on the keyboard until it moves.
def page_down_until_done(win, keycode, probe):
    pressed = 0
    end = time.time() + limit(30)
    while probe.poll() is None and time.time() < end:
        win.set_input_focus(X.RevertToParent, X.CurrentTime)
        key(win, keycode)
        pressed += 1
        time.sleep(0.4)
    return pressed


got, pressed, err = keyed_probe("help_probe.js", "help-ready", "Next", page_down_until_done)
check("help text scrolls with PageDown in the window",
      got.get("focused") and got.get("scrollable") and got.get("after", 0) > got.get("before", 0) and got.get("stillFocused"),
      f"{got!r} after {pressed} presses; {err}")


# The 体制 tab of a 300-worker site in the real window: windowed lists, the
# focus kept on its button while the page scrolls, and Tab pressed through the
# X server walking down the rows with the focus always on screen.
def tab_down_twelve_rows(win, keycode, probe):
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    # Five role toggles and 外す in each row.
    for _ in range(12 * 6):
        key(win, keycode)
        time.sleep(0.15)
    return 12 * 6


with open(os.path.join(os.path.dirname(__file__), "..", "fixtures", "structure_site.json"), encoding="utf-8") as f:
    site = f.read()
got, pressed, err = keyed_probe("structure_probe.js", "structure-ready", "Tab", tab_down_twelve_rows,
                                prelude=f"const SITE = {site};\n")
detail = f"{got!r} after {pressed} presses; {err}"
check("structure tab in the window: 300 workers counted, under 60 rows in the page",
      got.get("rowCount") == "301" and 0 < got.get("rowsAtTop", 0) < 60, detail)
check("structure tab in the window: the focus stays on its toggle while the page scrolls away",
      got.get("focusAtBottom") == {"label": "姓000 名の現場代理人", "row": 0} and 0 in (got.get("rowsAtBottom") or [])
      and len(got.get("rowsAtBottom") or []) < 60, detail)
check("structure tab in the window: the focus is still there after scrolling back",
      got.get("focusBack") == {"label": "姓000 名の現場代理人", "row": 0}, detail)
check("structure tab in the window: Tab through the X server walks twelve rows down, the focus on screen",
      got.get("focusAfterTabs") == {"label": "姓012 名の現場代理人", "row": 12} and got.get("focusInView")
      and 0 < got.get("rowsAfterTabs", 0) < 60, detail)
if got.get("frames"):
    print(f"     structure tab scroll in the window: {got['frames']} frames, p95 gap {got['frameP95Ms']} ms", flush=True)

# Closed while its first recognition runs (the engine being built, which
# nothing interrupts, or the page being read), the window ends with exit code
# 0 all the same.
import random


def maps_runtime(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return "libonnxruntime" in f.read()
    except OSError:
        return False


outcomes = []
for round_no in range(4):
    home, env = fresh_env()
    probe = subprocess.Popen([PROBE, os.path.join(os.path.dirname(__file__), "ocr_close_probe.js")], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    win = wait_for(lambda: find_window(d, TITLE), 60)
    loaded = wait_for(lambda: maps_runtime(probe.pid) or probe.poll() is not None, 120)
    delay = random.uniform(0, 2.5) * (round_no + 1) / 4
    time.sleep(delay)
    if win and probe.poll() is None:
        close_window(win)
    code = exit_code(probe, limit(180))
    err = probe.stderr.read().decode(errors="replace")[-1500:]
    outcomes.append((round(delay, 2), bool(win), bool(loaded), code))
    if code != 0:
        print(f"     round {round_no}: {delay:.2f}s after the runtime was loaded: exit {code}; {err}", flush=True)
check("closing the window during the first recognition ends with exit code 0",
      all(w and l and c == 0 for _, w, l, c in outcomes), f"(delay, window, runtime loaded, exit): {outcomes}")

# quit_app from the page ends the application with exit code 0.
home, env = fresh_env()
start = time.time()
p = subprocess.run([PROBE, os.path.join(os.path.dirname(__file__), "quit.js")], env=env, capture_output=True,
                   timeout=limit(120))
check("quit_app ends the application with exit code 0",
      p.returncode == 0 and b"still running" not in p.stdout,
      f"exit {p.returncode}, {time.time() - start:.1f}s, {p.stdout.decode()[-200:]}")

passed = sum(results)
failed = len(results) - passed
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
