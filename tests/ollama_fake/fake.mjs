// Starts the stand-in language-model server (server.py) on a free port of
// 127.0.0.1 for one test file or journey, and talks to its control paths.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { scaled } from '../slowness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export async function startOllamaFake() {
  const child = spawn('/usr/bin/python3', [join(here, 'server.py'), '0'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((ok, bad) => {
    const timer = setTimeout(() => bad(new Error('the fake model server did not start')), scaled(60_000));
    createInterface({ input: child.stdout }).once('line', (l) => {
      clearTimeout(timer);
      ok(l);
    });
    child.once('exit', (code) => bad(new Error(`the fake model server exited with ${code}`)));
  });
  const m = /^listening (\d+)$/.exec(line);
  if (!m) throw new Error(`unexpected start line: ${line}`);
  const port = Number(m[1]);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const res = await fetch(base + path, { method, ...(body === undefined ? {} : { body: JSON.stringify(body) }) });
    if (!res.ok) throw new Error(`${path}: ${res.status}`);
    return await res.json();
  };
  return {
    port,
    /** The host's own option that points it at this server. */
    hostArgs: ['--ollama-port', String(port)],
    script: (steps) => call('POST', '/__script', steps),
    reset: () => call('POST', '/__reset', {}),
    log: () => call('GET', '/__log'),
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.stdin.end();
      child.kill('SIGTERM');
      await exited;
    },
  };
}
