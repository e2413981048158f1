// Times collectAlerts on the shared benchmark database (500 companies, 10,000
// workers with three qualifications each, 200 projects) plus 2,000 requests
// with 20 dated items each, spread over the 200 projects, all active. The
// target is under one second; the figures are printed, nothing is asserted
// about time.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import type { SqlInput } from '../../web/host/sql';
import { collectAlerts } from '../../web/rules/alerts';
import { COMPANIES, PROJECTS, insertRows, seedBenchmarkDatabase } from '../shared/dataset';

const REQUESTS = 2_000;
const ITEMS_PER_REQUEST = 20;
const RUNS = 5;

let host: TestHost | undefined;

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  await seedBenchmarkDatabase();
  const db = await getDb();
  await db.execute("UPDATE projects SET status = 'active'");
  // Ten requests per project, each to its own assigned company.
  const assignments: SqlInput[][] = [];
  const requests: SqlInput[][] = [];
  const items: SqlInput[][] = [];
  for (let r = 0; r < REQUESTS; r++) {
    const project = (r % PROJECTS) + 1;
    // Ten different companies per project, none of the 20 already on project 1.
    const company = ((project - 1 + 50 * Math.floor(r / PROJECTS) + 20) % COMPANIES) + 1;
    assignments.push([project, company, '1次']);
    const requestId = `bench-req-${r}`;
    const day = String(1 + (r % 28)).padStart(2, '0');
    requests.push([requestId, project, company, r % 3 === 0 ? 'incomplete' : 'sent', `2026-0${1 + (r % 9)}-${day}`, '{}', '{"issues":[1],"paperPending":[]}']);
    for (let i = 0; i < ITEMS_PER_REQUEST; i++) {
      items.push([requestId, `doc:item${i}`, 'license_copy', `書類${i}`, 'received', `2026-${String(1 + (i % 12)).padStart(2, '0')}-${day}`, '']);
    }
  }
  await insertRows('project_companies', ['project_id', 'company_id', 'role'], assignments);
  await insertRows('submission_requests', ['request_id', 'project_id', 'company_id', 'status', 'due_date', 'request_json', 'last_check_json'], requests);
  await insertRows('request_items', ['request_id', 'item_key', 'doc_key', 'label', 'status', 'expiry_date', 'subject'], items);
}, 900_000);

afterAll(async () => {
  await host?.stop();
});

test(`collectAlerts: benchmark database + ${REQUESTS} requests × ${ITEMS_PER_REQUEST} items`, async () => {
  const times: number[] = [];
  let count = 0;
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    count = (await collectAlerts({ today: '2026-03-01' })).length;
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  // A floor on this machine at this moment: the item rows alone, through the same host, no processing.
  const db = await getDb();
  const floors: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await db.select('SELECT id, request_id, item_key, label, expiry_date, subject FROM request_items');
    floors.push(performance.now() - t0);
  }
  floors.sort((a, b) => a - b);
  console.log(`floor: SELECT of the ${REQUESTS * ITEMS_PER_REQUEST} item rows alone: median ${floors[Math.floor(RUNS / 2)].toFixed(0)} ms`);
  console.log(
    `collectAlerts: ${count} alerts; median ${times[Math.floor(RUNS / 2)].toFixed(0)} ms, best ${times[0].toFixed(0)} ms, worst ${times[RUNS - 1].toFixed(0)} ms (target under 1,000 ms)`,
  );
  expect(count).toBeGreaterThan(REQUESTS * ITEMS_PER_REQUEST);
});
