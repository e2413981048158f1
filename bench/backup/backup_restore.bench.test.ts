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
import type { SqlInput } from '../../web/host/sql';
import { forgetDb, getDb } from '../../web/data/connection';
import { saveBackupNow } from '../../web/data/backup/backup';
import { dumpAllTables } from '../../web/data/backup/dump';
import { restoreFromBackupName, restoreFromText } from '../../web/data/backup/restore';

const COMPANIES = 500;
const WORKERS = 10_000;
const QUALIFICATIONS_PER_WORKER = 3;
const PROJECTS = 200;
const RUNS = 3;

let host: TestHost | undefined;
let home = '';

async function insertRows(table: string, columns: string[], rows: SqlInput[][], perStatement = 400): Promise<void> {
  const db = await getDb();
  for (let start = 0; start < rows.length; start += perStatement) {
    const values: SqlInput[] = [];
    const tuples = rows.slice(start, start + perStatement).map((r) => `(${r.map((v) => (values.push(v), `$${values.length}`)).join(', ')})`);
    await db.execute(`INSERT INTO ${table} (${columns.join(', ')}) VALUES ${tuples.join(', ')}`, values);
  }
}

/** The same rows as the data-layer benchmark. */
async function seed(): Promise<void> {
  await insertRows(
    'companies',
    ['company_name', 'representative', 'address', 'phone', 'insurance_number'],
    Array.from({ length: COMPANIES }, (_, i) => [`見本建設${i}`, `代表 ${i}`, `東京都千代田区${i}-1`, `03-0000-${String(i).padStart(4, '0')}`, `1310${i}`]),
  );
  await insertRows(
    'workers',
    ['company_id', 'last_name', 'first_name', 'last_name_kana', 'first_name_kana', 'birth_date', 'address', 'occupation', 'ccus_id', 'retired_at'],
    Array.from({ length: WORKERS }, (_, i) => [
      (i % COMPANIES) + 1, `姓${i % 997}`, `名${i}`, 'セイ', 'メイ', `19${60 + (i % 40)}-0${1 + (i % 9)}-1${i % 9}`,
      `大阪府大阪市北区${i}`, '鉄筋工', String(10_000_000_000_000 + i), i % 10 === 0 ? '2024-03-31' : i % 20 === 5 ? '2027-03-31' : '',
    ]),
  );
  await insertRows(
    'qualifications',
    ['worker_id', 'qualification_name', 'qualification_type', 'acquired_date', 'expiry_date'],
    Array.from({ length: WORKERS * QUALIFICATIONS_PER_WORKER }, (_, i) => [
      Math.floor(i / QUALIFICATIONS_PER_WORKER) + 1,
      ['玉掛け技能講習', '職長・安全衛生責任者教育', 'フルハーネス型墜落制止用器具特別教育'][i % 3],
      '技能講習', '2015-04-01', '',
    ]),
  );
  await insertRows(
    'projects',
    ['project_name', 'client_name', 'site_address', 'start_date', 'end_date', 'contract_amount'],
    Array.from({ length: PROJECTS }, (_, i) => [`見本工事${i}`, `発注者${i}`, `現場${i}`, '2026-04-01', '2027-03-31', 10_000_000 + i]),
  );
  await insertRows('project_companies', ['project_id', 'company_id', 'role'], Array.from({ length: 20 }, (_, i) => [1, i + 1, i === 0 ? '元請' : '1次']));
  await insertRows('project_workers', ['project_id', 'worker_id', 'assigned_date'], Array.from({ length: 300 }, (_, i) => [1, i * 7 + 1, '2026-04-01']));
}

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
  await seed();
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
