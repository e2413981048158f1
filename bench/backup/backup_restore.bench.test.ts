// Times the full backup and the full restore with the data-layer benchmark's
// database (500 companies, 10,000 workers with three qualifications each, 200
// projects) through the real host, and reads the host's peak resident memory
// for each operation. Nothing here asserts a time; the figures are printed.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { saveBackupNow } from '../../web/data/backup/backup';
import { dumpAllTables } from '../../web/data/backup/dump';
import { restoreFromBackupName, restoreFromText } from '../../web/data/backup/restore';

import { COMPANIES, PROJECTS, WORKERS, seedBenchmarkDatabase } from '../shared/dataset';

const RUNS = 3;

let host: TestHost | undefined;
let home = '';

function statusKb(field: string): number {
  const m = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${host!.process.pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

const mb = (kb: number) => `${(kb / 1024).toFixed(1)} MB`;

/** A new host process on the benchmark's home, so that each operation's peak starts from a fresh heap. */
async function restartHost(): Promise<void> {
  await host?.stop();
  host = await startTestHost({ home });
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  await getDb();
}

/**
 * Runs the operation RUNS times in a fresh host process and prints the times
 * and the host's peak resident memory over those runs (the kernel's
 * high-water mark, measured from the process's start).
 */
async function measure<T>(label: string, fn: () => Promise<T>): Promise<T> {
  await restartHost();
  const idle = statusKb('VmRSS');
  let last!: T;
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    last = await fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label.padEnd(44)} median ${times[Math.floor(RUNS / 2)].toFixed(0).padStart(6)} ms  min ${times[0].toFixed(0).padStart(6)} ms  ` +
      `host peak ${mb(statusKb('VmHWM'))} (idle ${mb(idle)})`,
  );
  return last;
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'calverond-bench-backup-'));
  await restartHost();
  const t0 = performance.now();
  await seedBenchmarkDatabase();
  console.log(`seeded in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
});

afterAll(async () => {
  await host?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

test('full backup and full restore', async () => {
  const text = await measure('dump (one snapshot, compact)', () => dumpAllTables(false));
  console.log(`backup text ${(text.length / 1e6).toFixed(1)} M characters, ${(Buffer.byteLength(text) / 1e6).toFixed(1)} MB UTF-8`);
  await measure('dump (indented, as the manual file)', () => dumpAllTables(true));
  const name = await measure('saveBackupNow (dump + backup_save)', () => saveBackupNow('delete-worker'));
  const batch = await measure('restoreFromText (checks + one batch)', () => restoreFromText(text));
  const full = await measure('restoreFromBackupName (read + copy + batch)', () => restoreFromBackupName(name));
  for (const result of [batch, full]) {
    if (!result.success) console.log(`restore failed: ${result.errors.join(' ')}`);
    expect(result.errors).toEqual([]);
  }
  expect(full.tables).toMatchObject({ companies: COMPANIES, workers: WORKERS, projects: PROJECTS });
});
