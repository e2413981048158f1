// Starts a real calverond-testhost with its own temporary home, for tests
// that need the native side (data layer, commands, journeys).
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { scaled, testHostLimitArgs } from '../slowness.mjs';

export interface TestHost {
  base: string; // http://127.0.0.1:PORT/ipc
  origin: string; // http://127.0.0.1:PORT
  token: string;
  home: string;
  appData: string; // $XDG_DATA_HOME/com.obrivan.calverond
  process: ChildProcess;
  stop(): Promise<void>;
}

export interface TestHostOptions {
  home?: string; // reuse a home (restart); otherwise a fresh temporary one
  env?: Record<string, string | undefined>;
  keepHome?: boolean;
  /** The host's own options, such as ["--ollama-port", "N"]. */
  args?: string[];
  /** Another copy of the test host executable (default: testHostBinary()). */
  binary?: string;
  /** The wine program for a Windows test host; null: none (default: CALVEROND_TESTHOST_WINE). */
  wine?: string | null;
}

export function testHostBinary(): string {
  return process.env.CALVEROND_TESTHOST ?? resolve('build/calverond-testhost');
}

// The Windows test host runs under Wine (CALVEROND_TESTHOST_WINE names the
// wine program). Its folders are the Windows known folders, which the
// Windows stage's Wine prefix resolves below %CALVEROND_WINE_HOME%
// (tests/windows/run.sh): the same layout below the home as on Linux for
// Documents, Desktop and Downloads, and AppData\Roaming for the data folder.
const wine = process.env.CALVEROND_TESTHOST_WINE;

/** The file name of the OCR runtime library beside the test host. */
export function runtimeLibraryName(): string {
  return wine ? 'onnxruntime.dll' : 'libonnxruntime.so.1';
}

/** A path of this machine as the Windows host reads it (Wine's drive Z:). */
export function hostPath(path: string): string {
  return wine ? winePath(path) : path;
}

/**
 * Why a link planted by this machine means nothing to the host, or null. Wine
 * shows a Linux symbolic link to a Windows program as the file it leads to, not
 * as a reparse point, so the Windows host cannot tell it from a plain file.
 */
export function plantedLinksUnseen(): string | null {
  return wine ? 'Wine shows a Linux symbolic link to the Windows host as the file it leads to, not as a link' : null;
}

/** A path the host answered as this machine reads it (the inverse of hostPath). */
export function localPath(path: string): string {
  return wine && /^Z:\\/i.test(path) ? path.slice(2).replace(/\\/g, '/') : path;
}

function winePath(path: string): string {
  return path.startsWith('/') ? 'Z:' + path.replace(/\//g, '\\') : path;
}

/**
 * The folder below a test host's home that holds its data folder
 * (com.obrivan.calverond) and the default shared folder (Obrivan/Shared).
 */
export function dataHomeOf(home: string, runner: string | undefined = wine): string {
  return runner ? join(home, 'AppData', 'Roaming') : join(home, '.local', 'share');
}

export async function startTestHost(options: TestHostOptions = {}): Promise<TestHost> {
  const runner = options.wine === undefined ? wine : (options.wine ?? undefined);
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'calverond-home-'));
  const dataHome = dataHomeOf(home, runner);
  mkdirSync(dataHome, { recursive: true });
  // A Windows profile always holds these; Wine answers no known folder that is missing.
  if (runner) for (const name of ['Documents', 'Desktop', 'Downloads']) mkdirSync(join(home, name), { recursive: true });
  const env: Record<string, string> = {};
  for (const [k, v] of Object.entries({
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    TZ: process.env.TZ ?? 'Asia/Tokyo',
    ...options.env,
  })) {
    if (v !== undefined) env[k] = v;
  }
  if (options.env && 'OBRIVAN_SHARED_DIR' in options.env && options.env.OBRIVAN_SHARED_DIR === undefined) delete env.OBRIVAN_SHARED_DIR;
  if (runner) {
    env.CALVEROND_WINE_HOME = winePath(home);
    if (env.OBRIVAN_SHARED_DIR) env.OBRIVAN_SHARED_DIR = winePath(env.OBRIVAN_SHARED_DIR);
  }
  const hostArgs = [...testHostLimitArgs(), ...(options.args ?? [])];
  const [command, args] = runner ? [runner, [options.binary ?? testHostBinary(), ...hostArgs]] : [options.binary ?? testHostBinary(), hostArgs];
  const child = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise<string>((ok, bad) => {
    const rl = createInterface({ input: child.stdout! });
    // Wine starts a program in a few seconds on a busy machine; the limit
    // only catches a host that never starts.
    const timer = setTimeout(() => bad(new Error('calverond-testhost did not start')), scaled(runner ? 120_000 : 60_000));
    rl.once('line', (l) => {
      clearTimeout(timer);
      ok(l);
    });
    child.once('exit', (code) => bad(new Error(`calverond-testhost exited with ${code}`)));
  });
  const m = /^listening (http:\/\/127\.0\.0\.1:\d+)\/ token=(\S+?)\r?$/.exec(line);
  if (!m) throw new Error(`unexpected start line: ${line}`);
  const origin = m[1];
  return {
    base: `${origin}/ipc`,
    origin,
    token: m[2],
    home,
    appData: join(dataHome, 'com.obrivan.calverond'),
    process: child,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      if (!options.keepHome && !options.home) rmSync(home, { recursive: true, force: true });
    },
  };
}
