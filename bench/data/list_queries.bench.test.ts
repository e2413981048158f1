// Times the list queries the pages use, with 500 companies, 10,000 workers
// (three qualifications each) and 200 projects, through the real host: the
// figures include the IPC, the SQL plugin's pool and the JSON of every row.
// Nothing here asserts a time; the figures are printed.
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import type { SqlInput } from '../../web/host/sql';
import { forgetDb, getDb } from '../../web/data/connection';
import { getCompanies, getQualifications, getWorkers } from '../../web/data/db_companies';
import { getProjectCompanies, getProjectWorkers, getProjects } from '../../web/data/db_projects';
import { notRetiredSql, retirementStatus } from '../../web/data/retirement';

const COMPANIES = 500;
const WORKERS = 10_000;
const QUALIFICATIONS_PER_WORKER = 3;
const PROJECTS = 200;
const TODAY = '2026-05-15';

let host: TestHost;

/** Inserts rows in multi-row statements of bound parameters. */
async function insertRows(table: string, columns: string[], rows: SqlInput[][], perStatement = 400): Promise<void> {
  const db = await getDb();
  for (let start = 0; start < rows.length; start += perStatement) {
    const chunk = rows.slice(start, start + perStatement);
    const values: SqlInput[] = [];
    const tuples = chunk.map((r) => {
      const marks = r.map((v) => {
        values.push(v);
        return `$${values.length}`;
      });
      return `(${marks.join(', ')})`;
    });
    await db.execute(`INSERT INTO ${table} (${columns.join(', ')}) VALUES ${tuples.join(', ')}`, values);
  }
}

function retiredAt(i: number): string {
  // One in ten left in the past, one in twenty leaves in the future, the rest are active.
  if (i % 10 === 0) return '2024-03-31';
  if (i % 20 === 5) return '2027-03-31';
  return '';
}

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  const seedStart = performance.now();
  await insertRows(
    'companies',
    ['company_name', 'representative', 'address', 'phone', 'insurance_number'],
    Array.from({ length: COMPANIES }, (_, i) => [`見本建設${i}`, `代表 ${i}`, `東京都千代田区${i}-1`, `03-0000-${String(i).padStart(4, '0')}`, `1310${i}`]),
  );
  await insertRows(
    'workers',
    ['company_id', 'last_name', 'first_name', 'last_name_kana', 'first_name_kana', 'birth_date', 'address', 'occupation', 'ccus_id', 'retired_at'],
    Array.from({ length: WORKERS }, (_, i) => [
      (i % COMPANIES) + 1,
      `姓${i % 997}`,
      `名${i}`,
      'セイ',
      'メイ',
      `19${60 + (i % 40)}-0${1 + (i % 9)}-1${i % 9}`,
      `大阪府大阪市北区${i}`,
      '鉄筋工',
      String(10_000_000_000_000 + i),
      retiredAt(i),
    ]),
  );
  await insertRows(
    'qualifications',
    ['worker_id', 'qualification_name', 'qualification_type', 'acquired_date', 'expiry_date'],
    Array.from({ length: WORKERS * QUALIFICATIONS_PER_WORKER }, (_, i) => [
      Math.floor(i / QUALIFICATIONS_PER_WORKER) + 1,
      ['玉掛け技能講習', '職長・安全衛生責任者教育', 'フルハーネス型墜落制止用器具特別教育'][i % 3],
      '技能講習',
      '2015-04-01',
      '',
    ]),
  );
  await insertRows(
    'projects',
    ['project_name', 'client_name', 'site_address', 'start_date', 'end_date', 'contract_amount'],
    Array.from({ length: PROJECTS }, (_, i) => [`見本工事${i}`, `発注者${i}`, `現場${i}`, '2026-04-01', '2027-03-31', 10_000_000 + i]),
  );
  // The first project: 20 companies and 300 workers, a large site.
  await insertRows('project_companies', ['project_id', 'company_id', 'role'], Array.from({ length: 20 }, (_, i) => [1, i + 1, i === 0 ? '元請' : '1次']));
  await insertRows('project_workers', ['project_id', 'worker_id', 'assigned_date'], Array.from({ length: 300 }, (_, i) => [1, i * 7 + 1, '2026-04-01']));
  console.log(`seeded in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);
});

afterAll(async () => {
  await host?.stop();
});

async function measure(label: string, fn: () => Promise<number>, runs = 10): Promise<void> {
  let rows = 0;
  for (let i = 0; i < 2; i++) rows = await fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    rows = await fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const perRowUs = rows > 0 ? ((median * 1000) / rows).toFixed(1) : '-';
  console.log(`${label.padEnd(46)} rows ${String(rows).padStart(6)}  median ${median.toFixed(1).padStart(7)} ms  min ${times[0].toFixed(1).padStart(7)} ms  per row ${perRowUs} µs`);
}

test('list queries', async () => {
  const db = await getDb();
  await measure('getCompanies', async () => (await getCompanies()).length);
  await measure('getWorkers (all, with company name)', async () => (await getWorkers()).length);
  await measure('getWorkers + retirementStatus filter', async () => (await getWorkers()).filter((w) => retirementStatus(w, TODAY) !== 'retired').length);
  await measure('workers not retired (notRetiredSql in SQL)', async () =>
    (
      await db.select(
        `SELECT w.*, c.company_name AS company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id WHERE ${notRetiredSql('w', TODAY)} ORDER BY w.last_name, w.first_name`,
      )
    ).length,
  );
  await measure('getProjects', async () => (await getProjects()).length);
  await measure('getQualifications (one worker)', async () => (await getQualifications(5_000)).length, 50);
  await measure('getProjectCompanies (20 companies)', async () => (await getProjectCompanies(1)).length, 50);
  await measure('getProjectWorkers (300 workers)', async () => (await getProjectWorkers(1)).length, 20);
});
