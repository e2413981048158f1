#!/usr/bin/env python3
"""A stand-in for the local language-model server, for tests only.

Serves /api/version, /api/show and /api/generate on 127.0.0.1 with scripted
answers and keeps a log of every request. Prints one line
"listening PORT" once it accepts connections; runs until standard input
closes or SIGTERM.

Control (plain JSON over HTTP on the same port):
  POST /__script  {"path": [step, ...], ...}  replaces the script of each path
                  given; each request takes the next step, the last step stays.
                  A step: {"status": 200, "body": text or JSON value,
                  "delay_ms": 0, "hang": false, "chunked": false,
                  "redirect": "http://..."}
  POST /__reset   the default script and an empty log
  GET  /__log     [{"method", "path", "body"}, ...]
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_SCRIPT = {
    "/api/version": [{"body": {"version": "0.12.0"}}],
    "/api/show": [{"body": {"capabilities": ["completion", "vision"]}}],
    "/api/generate": [{"body": {"response": json.dumps({"kind": "construction_license", "confidence": 0.82})}}],
}

lock = threading.Lock()
script = {k: list(v) for k, v in DEFAULT_SCRIPT.items()}
log = []
stopping = threading.Event()


def next_step(path):
    with lock:
        steps = script.get(path)
        if not steps:
            return {"status": 404, "body": {"error": "not found"}}
        return steps.pop(0) if len(steps) > 1 else steps[0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, payload, content_type="application/json", chunked=False, extra=None):
        data = payload if isinstance(payload, bytes) else payload.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            half = len(data) // 2
            for part in (data[:half], data[half:]):
                if part:
                    self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    def _control(self, method, body):
        global script, log
        if method == "GET" and self.path == "/__log":
            with lock:
                self._send(200, json.dumps(log, ensure_ascii=False))
            return True
        if method == "POST" and self.path == "/__reset":
            with lock:
                script = {k: list(v) for k, v in DEFAULT_SCRIPT.items()}
                log = []
            self._send(200, "null")
            return True
        if method == "POST" and self.path == "/__script":
            given = json.loads(body or b"{}")
            with lock:
                for path, steps in given.items():
                    script[path] = list(steps)
            self._send(200, "null")
            return True
        return False

    def _serve(self, method):
        body = self._read_body()
        if self.path.startswith("/__") and self._control(method, body):
            return
        text = body.decode("utf-8", "replace")
        try:
            logged = json.loads(text) if text else None
        except ValueError:
            logged = text
        with lock:
            log.append({"method": method, "path": self.path, "body": logged})
        step = next_step(self.path)
        if step.get("hang"):
            stopping.wait(120)
            return
        if step.get("delay_ms"):
            time.sleep(step["delay_ms"] / 1000)
        if step.get("redirect"):
            self._send(302, "", extra={"Location": step["redirect"]})
            return
        payload = step.get("body", "")
        if not isinstance(payload, str):
            payload = json.dumps(payload, ensure_ascii=False)
        self._send(step.get("status", 200), payload, step.get("content_type", "application/json"), step.get("chunked", False))

    def do_GET(self):
        self._serve("GET")

    def do_POST(self):
        self._serve("POST")


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"listening {server.server_address[1]}", flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    stopping.set()
    server.shutdown()


if __name__ == "__main__":
    import signal

    signal.signal(signal.SIGTERM, lambda *_: (stopping.set(), sys.exit(0)))
    main()
