// IPC round trips per second through the test host: get_shared_dir (a
// synchronous command on the host's event loop) and plugin:app|version,
// from 1 and from 8 concurrent callers.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const bin = process.env.CALVEROND_TESTHOST ?? 'build/calverond-testhost';
const home = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
const host = spawn(bin, [], { env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data') }, stdio: ['pipe', 'pipe', 'inherit'] });
const line = await new Promise((ok) => createInterface({ input: host.stdout }).once('line', ok));
const [, origin, token] = /^listening (\S+)\/ token=(\S+)$/.exec(line);

async function call(cmd) {
  const r = await fetch(`${origin}/ipc/${encodeURIComponent(cmd)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': token },
    body: '{}',
  });
  if (!r.ok) throw new Error(await r.text());
  await r.text();
}

async function measure(cmd, callers, total) {
  for (let i = 0; i < 200; i++) await call(cmd); // warm up
  const per = Math.ceil(total / callers);
  const t0 = performance.now();
  await Promise.all(Array.from({ length: callers }, async () => {
    for (let i = 0; i < per; i++) await call(cmd);
  }));
  const secs = (performance.now() - t0) / 1000;
  return (per * callers) / secs;
}

for (const cmd of ['get_shared_dir', 'plugin:app|version']) {
  for (const callers of [1, 8]) {
    const rate = await measure(cmd, callers, 5000);
    console.log(`${cmd.padEnd(20)} callers=${callers}  ${rate.toFixed(0)} calls/s`);
  }
}
host.kill('SIGTERM');
rmSync(home, { recursive: true, force: true });
