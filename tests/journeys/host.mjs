// Starts a calverond-testhost with its own temporary home for a journey (the
// same start-up contract as tests/host/testhost.ts: one line
// "listening http://127.0.0.1:PORT/ token=TOKEN", then serve until SIGTERM or
// until standard input closes).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { scaled, testHostLimitArgs } from '../slowness.mjs';

export function testHostBinary() {
  return process.env.CALVEROND_TESTHOST ?? resolve('build/calverond-testhost');
}

export function makeHome() {
  return mkdtempSync(join(tmpdir(), 'calverond-journey-home-'));
}

/**
 * Starts a host on `home` (a fresh one when omitted); `env` adds variables such
 * as OBRIVAN_SHARED_DIR; `args` are the host's own options (such as
 * "--ollama-port N"); `stop()` ends it, `exited` settles with its exit code.
 */
export async function startHost({ home, env: extraEnv = {}, args = [] } = {}) {
  const ownHome = !home;
  home ??= makeHome();
  const dataHome = join(home, '.local', 'share');
  mkdirSync(dataHome, { recursive: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_DOCUMENTS_DIR: join(home, 'Documents'),
    XDG_DESKTOP_DIR: join(home, 'Desktop'),
    XDG_DOWNLOAD_DIR: join(home, 'Downloads'),
    TZ: process.env.TZ ?? 'Asia/Tokyo',
  };
  delete env.OBRIVAN_SHARED_DIR;
  Object.assign(env, extraEnv);
  const hostArgs = [...testHostLimitArgs(), ...args];
  const child = spawn(testHostBinary(), hostArgs, { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((ok) => child.once('exit', (code, signal) => ok(code ?? signal)));
  const line = await new Promise((ok, bad) => {
    const rl = createInterface({ input: child.stdout });
    const timer = setTimeout(() => bad(new Error('calverond-testhost did not start')), scaled(60_000));
    rl.once('line', (l) => {
      clearTimeout(timer);
      ok(l);
    });
    child.once('error', bad);
    exited.then((code) => bad(new Error(`calverond-testhost exited with ${code}`)));
  });
  const m = /^listening (http:\/\/127\.0\.0\.1:\d+)\/ token=(\S+)$/.exec(line);
  if (!m) throw new Error(`unexpected start line: ${line}`);
  const [, origin, token] = m;
  return {
    origin,
    token,
    home,
    appData: join(dataHome, 'com.obrivan.calverond'),
    exited,
    /** Calls a host command directly, as the page would. */
    async invoke(cmd, args = {}) {
      const res = await fetch(`${origin}/ipc/${encodeURIComponent(cmd)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': token },
        body: JSON.stringify(args),
      });
      const text = await res.text();
      if (!res.ok) throw new Error(`${cmd}: ${text}`);
      return text === '' ? null : JSON.parse(text);
    },
    /** Queues the answers of the next open and save dialogs (a path, a list of paths, or null for cancel). */
    async queueDialog(answers) {
      const res = await fetch(`${origin}/__test/dialog`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': token },
        body: JSON.stringify({ answers }),
      });
      if (!res.ok) throw new Error(`queueDialog: ${await res.text()}`);
    },
    async stop({ keepHome = false } = {}) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
      if (ownHome && !keepHome) rmSync(home, { recursive: true, force: true });
    },
  };
}
