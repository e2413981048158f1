// Prints figures (nothing is asserted about time): the five reads of the home
// page with the ordering of today's actions on the shared benchmark database
// (all projects active, 1,000 requests of which a third have no due date), the
// calendar's grouping and a month step over those alerts, and the feature
// search over 1,000 queries.
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { getCompanies, getWorkers } from '../../web/data/db_companies';
import { getProjects } from '../../web/data/db_projects';
import type { SqlInput } from '../../web/host/sql';
import { collectAlerts } from '../../web/rules/alerts';
import { pendingRequestNotices } from '../../web/rules/request_notices';
import { todayActions } from '../../web/rules/today_actions';
import { alertsByDay, alertsOfMonth, stepMonth } from '../../web/screens/home/calendar_month';
import { FEATURE_INDEX, searchFeatures } from '../../web/screens/search/feature_index';
import { COMPANIES, PROJECTS, insertRows, seedBenchmarkDatabase } from '../shared/dataset';

const REQUESTS = 1_000;
const RUNS = 5;
let host: TestHost | undefined;

function median(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)].toFixed(1);
}

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  await seedBenchmarkDatabase();
  const db = await getDb();
  await db.execute("UPDATE projects SET status = 'active'");
  const assignments: SqlInput[][] = [];
  const requests: SqlInput[][] = [];
  for (let r = 0; r < REQUESTS; r++) {
    const project = (r % PROJECTS) + 1;
    const company = ((project - 1 + 50 * Math.floor(r / PROJECTS) + 20) % COMPANIES) + 1;
    assignments.push([project, company, '1次']);
    requests.push([`bench-home-${r}`, project, company, 'incomplete', r % 3 === 0 ? '' : `2026-0${1 + (r % 9)}-15`, '{}']);
  }
  await insertRows('project_companies', ['project_id', 'company_id', 'role'], assignments);
  await insertRows('submission_requests', ['request_id', 'project_id', 'company_id', 'status', 'due_date', 'request_json'], requests);
}, 900_000);

afterAll(async () => {
  await host?.stop();
});

test('home page reads and today’s actions', async () => {
  const times: number[] = [];
  let alerts = 0;
  let tasks = 0;
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const [a, , , , notices] = await Promise.all([collectAlerts(), getCompanies(), getWorkers(), getProjects(), pendingRequestNotices()]);
    tasks = todayActions([...a, ...notices]).length;
    alerts = a.length;
    times.push(performance.now() - t0);
  }
  console.log(`home reads: ${alerts} alerts, ${tasks} actions; median ${median(times)} ms (target: tasks shown under 1,500 ms)`);
  const counts: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await Promise.all([collectAlerts(), pendingRequestNotices()]);
    counts.push(performance.now() - t0);
  }
  console.log(`sidebar count load: median ${median(counts)} ms (target under 1,000 ms)`);
  expect(tasks).toBeGreaterThan(0);

  const all = await collectAlerts();
  const t0 = performance.now();
  const byDay = alertsByDay(all);
  let shown = { year: 2026, month: 1 };
  const group = performance.now() - t0;
  const steps: number[] = [];
  for (let i = 0; i < 24; i++) {
    const s0 = performance.now();
    shown = stepMonth(shown, 1);
    alertsOfMonth(all, shown);
    steps.push(performance.now() - s0);
  }
  console.log(
    `calendar: ${all.length} alerts on ${byDay.size} days grouped in ${group.toFixed(1)} ms; month step median ${median(steps)} ms (target under 100 ms)`,
  );
});

test('feature search over 1,000 queries', () => {
  const words = FEATURE_INDEX.flatMap((e) => [e.label, ...e.aliases]);
  const queries = Array.from({ length: 1_000 }, (_, i) => (i % 10 === 9 ? '＠'.repeat(10_000) : words[i % words.length].slice(0, 1 + (i % 3))));
  searchFeatures('warm-up');
  const t0 = performance.now();
  let hits = 0;
  for (const q of queries) hits += searchFeatures(q).length;
  const per = (performance.now() - t0) / queries.length;
  console.log(`searchFeatures: ${per.toFixed(3)} ms per query over ${queries.length} queries (target under 1 ms)`);
  expect(hits).toBeGreaterThan(0);
});
