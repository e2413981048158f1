// Times the list queries the pages use, with 500 companies, 10,000 workers
// (three qualifications each) and 200 projects, through the real host: the
// figures include the IPC, the SQL plugin's pool and the JSON of every row.
// Nothing here asserts a time; the figures are printed.
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { getCompanies, getQualifications, getWorkers } from '../../web/data/db_companies';
import { getProjectCompanies, getProjectWorkers, getProjects } from '../../web/data/db_projects';
import { notRetiredSql, retirementStatus } from '../../web/data/retirement';

import { seedBenchmarkDatabase } from '../shared/dataset';

const TODAY = '2026-05-15';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  const seedStart = performance.now();
  await seedBenchmarkDatabase();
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
  console.log(
    `${label.padEnd(46)} rows ${String(rows).padStart(6)}  median ${median.toFixed(1).padStart(7)} ms  min ${times[0].toFixed(1).padStart(7)} ms  per row ${perRowUs} µs`,
  );
}

test('list queries', async () => {
  const db = await getDb();
  await measure('getCompanies', async () => (await getCompanies()).length);
  await measure('getWorkers (all, with company name)', async () => (await getWorkers()).length);
  await measure('getWorkers + retirementStatus filter', async () => (await getWorkers()).filter((w) => retirementStatus(w, TODAY) !== 'retired').length);
  await measure(
    'workers not retired (notRetiredSql in SQL)',
    async () =>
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
