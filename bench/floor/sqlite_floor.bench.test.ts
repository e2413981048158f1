// The list, dump and restore figures through the real host, each beside the
// sqlite3 shell doing the same work on the same database file as a whole
// process (its start included, so the floor is if anything generous to us).
// Nothing asserts a time; the figures and ratios are printed.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { getWorkers } from '../../web/data/db_companies';
import { dumpAllTables, dumpBackupBytes } from '../../web/data/backup/dump';
import { restoreFromBackupName, restoreFromText } from '../../web/data/backup/restore';
import { saveBackupNow } from '../../web/data/backup/backup';
import { backupRead } from '../../web/data/backup/backup_store';
import { seedBenchmarkDatabase } from '../shared/dataset';

const WORKERS_SQL = 'SELECT w.*, c.company_name AS company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id ORDER BY w.last_name, w.first_name';

let host: TestHost | undefined;
let home = '';
let work = '';

const dbFile = () => join(host!.appData, 'calverond.db');

function statusKb(field: string): number {
  const m = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${host!.process.pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

/** Processor time the host has used so far (user and system), in ms. */
function hostCpuMs(): number {
  const fields = readFileSync(`/proc/${host!.process.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * (1000 / 100);
}

/** Processor time this process (the page's side) has used so far, in ms. */
function pageCpuMs(): number {
  const used = process.cpuUsage();
  return (used.user + used.system) / 1000;
}

async function restartHost(): Promise<void> {
  await host?.stop();
  host = await startTestHost({ home });
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  await getDb();
}

async function median(runs: number, fn: () => unknown): Promise<number> {
  await fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function sqlite3(args: string[], input?: string): void {
  const r = spawnSync('sqlite3', args, { input, maxBuffer: 1 << 30, stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'] });
  if (r.status !== 0) throw new Error(`sqlite3 ${args.join(' ')}: ${r.stderr}`);
}

function line(label: string, now: number, floor: number, goal: string): void {
  console.log(
    `${label.padEnd(40)} now ${now.toFixed(0).padStart(6)} ms  floor ${floor.toFixed(0).padStart(6)} ms  ratio ${(now / floor).toFixed(2)}x  (goal ${goal})`,
  );
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'calverond-bench-floor-'));
  work = mkdtempSync(join(tmpdir(), 'calverond-bench-floor-work-'));
  execFileSync('sqlite3', ['-version']);
  await restartHost();
  await seedBenchmarkDatabase();
  // The shell reads the file while the host keeps it open: a checkpoint puts every row in the main file.
  await (await getDb()).execute('PRAGMA wal_checkpoint(TRUNCATE)');
});

afterAll(async () => {
  await host?.stop();
  for (const d of [home, work]) if (d) rmSync(d, { recursive: true, force: true });
});

test('figures beside their floors', async () => {
  const rows = (await getWorkers()).length;
  const list = await median(10, () => getWorkers());
  const listFloor = await median(10, () => sqlite3(['-readonly', '-json', dbFile(), WORKERS_SQL]));
  line(`getWorkers (${rows} rows)`, list, listFloor, '≤ 1.6x');

  // What a backup runs: the compact text as the bytes handed to the store.
  const dump = await median(5, () => dumpBackupBytes());
  const dumpFloor = await median(5, () => sqlite3(['-readonly', dbFile(), '.dump']));
  line('dump for a backup', dump, dumpFloor, '≤ 3x');

  const text = await dumpAllTables(false);
  const sqlText = spawnSync('sqlite3', ['-readonly', dbFile(), '.dump'], { maxBuffer: 1 << 30 }).stdout.toString();
  const sqlFile = join(work, 'dump.sql');
  writeFileSync(sqlFile, sqlText);
  const name = await saveBackupNow('delete-worker');

  await restartHost();
  const idle = statusKb('VmRSS');
  const restoreText = await median(3, async () => expect((await restoreFromText(text)).errors).toEqual([]));
  let n = 0;
  const restoreFloor = await median(3, () => {
    const target = join(work, `restore-${n++}.db`);
    sqlite3([target, `.read ${sqlFile}`]);
    rmSync(target, { force: true });
  });
  line('restoreFromText', restoreText, restoreFloor, '≤ 4x');

  await restartHost();
  const restoreName = await median(3, async () => expect((await restoreFromBackupName(name)).errors).toEqual([]));
  const peakKb = statusKb('VmHWM');
  line('restoreFromBackupName', restoreName, restoreFloor, '≤ 4x');
  // Where the by-name restore's time goes beyond the restore itself: the
  // read of the copy and the copy saved before the data is replaced, each
  // with the processor time the host and the page spent on it.
  for (const [label, work] of [
    ['  of which backup_read', () => backupRead(name)],
    ['  of which saveBackupNow', () => saveBackupNow('restore')],
  ] as const) {
    const hostCpu0 = hostCpuMs();
    const pageCpu0 = pageCpuMs();
    const time = await median(3, work);
    console.log(
      `${label.padEnd(40)} now ${time.toFixed(0).padStart(6)} ms  (host cpu ${((hostCpuMs() - hostCpu0) / 4).toFixed(0)} ms, ` +
        `page cpu ${((pageCpuMs() - pageCpu0) / 4).toFixed(0)} ms per run)`,
    );
  }
  const textMb = Buffer.byteLength(text) / 1048576;
  console.log(
    `host memory peak during restores: ${(peakKb / 1024).toFixed(0)} MiB (idle ${(idle / 1024).toFixed(0)} MiB) for a ${textMb.toFixed(1)} MiB backup: ` +
      `${(peakKb / 1024 / textMb).toFixed(1)}x the text (goal ≤ 6x)`,
  );
});
