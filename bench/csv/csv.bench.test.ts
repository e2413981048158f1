// Times the list export (CSV, Shift_JIS with its scan, spreadsheet, PDF), the
// CSV imports and the sample data through a real test host on the data-layer
// benchmark's database. Nothing here asserts a time; the figures are printed.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { csvText, QUALIFICATION_CSV_HEADERS, WORKER_CSV_HEADERS } from '../../web/data/csv/csv_format';
import { importQualificationsCsv, importWorkersCsv } from '../../web/data/csv/csv_import';
import { insertSampleData, removeSampleData } from '../../web/data/sample_data';
import { buildListData, encodeCsv, exportList, shiftJisIssueLines } from '../../web/output/list_export';
import { useNodeFonts } from '../../web/output/testing/node_fonts';
import { seedBenchmarkDatabase } from '../shared/dataset';

let host: TestHost;

async function answer(path: string | null): Promise<void> {
  await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers: [path] }),
  });
}

function loadAverage(): string {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

async function time(label: string, fn: () => Promise<unknown>): Promise<number> {
  const t0 = performance.now();
  await fn();
  const ms = performance.now() - t0;
  console.log(`${label.padEnd(52)} ${ms.toFixed(0).padStart(7)} ms`);
  return ms;
}

/** The median of five timed runs. */
async function median(label: string, fn: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  const ms = times.sort((a, b) => a - b)[2];
  console.log(`${label.padEnd(52)} ${ms.toFixed(0).padStart(7)} ms (median of 5)`);
  return ms;
}

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  useNodeFonts();
  await seedBenchmarkDatabase();
});

afterAll(async () => {
  await host?.stop();
});

test('list export', async () => {
  const db = join(host.appData, 'calverond.db');
  // The first export warms the page's code and the database's cache; the figures are medians of five.
  await buildListData('workers');
  const floor = await median('sqlite3 -csv of the same worker rows', async () =>
    execFileSync(
      'sqlite3',
      ['-csv', db, 'SELECT w.*, c.company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id ORDER BY w.last_name, w.first_name'],
      {
        maxBuffer: 256 * 1024 * 1024,
      },
    ),
  );
  const csv = await median('10,000 workers as UTF-8 CSV (build + encode)', async () => {
    const list = await buildListData('workers');
    await encodeCsv(csvText(list.headers, list.rows), 'utf-8');
  });
  console.log(`CSV against the sqlite3 floor: ${(csv / floor).toFixed(1)}× (target ≤ 3×), load ${loadAverage()}`);
  await time('10,000 workers as Shift_JIS with the scan', async () => {
    const list = await buildListData('workers');
    await shiftJisIssueLines(list);
    await encodeCsv(csvText(list.headers, list.rows), 'shift_jis', true);
  });
  await answer(join(host.home, 'w.xlsx'));
  await time('10,000 workers as spreadsheet (written)', () => exportList('workers', 'xlsx'));
  await time('10,000-row preview data', () => buildListData('workers'));
});

test('PDF of 1,000 qualifications', async () => {
  const handle = await getDb();
  await handle.execute('DELETE FROM qualifications WHERE id NOT IN (SELECT id FROM qualifications ORDER BY id LIMIT 1000)');
  await answer(join(host.home, 'q.pdf'));
  await time('1,000 qualifications as PDF (written)', () => exportList('qualifications', 'pdf'));
});

test('imports', async () => {
  const workers = Array.from({ length: 300 }, (_, i) => ['取込', `作業員${i}`, 'トリコミ', 'サギョウイン', '取込テスト建設', '1990-01-01']);
  const wPath = join(host.home, 'w.csv');
  writeFileSync(wPath, csvText(WORKER_CSV_HEADERS.slice(0, 6), workers));
  await answer(wPath);
  await time('300 workers imported (copy included)', () => importWorkersCsv(() => Promise.resolve(true)));
  const quals = Array.from({ length: 1000 }, (_, i) => ['取込', `作業員${i % 300}`, `資格${i}`, '技能講習', '2020-01-01', '', '', '', '']);
  const qPath = join(host.home, 'q.csv');
  writeFileSync(qPath, csvText(QUALIFICATION_CSV_HEADERS, quals));
  await answer(qPath);
  await time('1,000 qualifications imported (copy included)', () => importQualificationsCsv(() => Promise.resolve(true)));
});

test('sample data', async () => {
  await time('sample insertion (without the copy)', insertSampleData);
  await time('sample removal (without the copy)', removeSampleData);
});
