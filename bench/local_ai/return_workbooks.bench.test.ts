// Times `buildReturnWorkbooks` of a request whose return holds the workbooks
// of 10 companies, on a real test host: once with the 10-sheet book of the
// analysis benchmark (a 300-person roster, 200 machines) for each company,
// once with a small returned book of seven sheets. Goal: under 10 s.
// The figure is printed with the load average, beside a floor from the same
// run: each of the 10 books analysed once and marked once, each from a load
// of its own (the build itself loads each book once, so it can come in under
// the floor); nothing is asserted about time.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { getProjectRequests, saveRequest } from '../../web/data/db_requests';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../../web/exchange/request_workflow';
import { seedRequestProject } from '../../web/exchange/testing/request_project';
import { analyzeExternalWorkbook } from '../../web/exchange/external_workbook';
import { markReturnWorkbook } from '../../web/exchange/return_workbook';
import { buildReturnWorkbooks } from '../../web/received/external_review';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
});

afterAll(async () => {
  await host?.stop();
});

test.each([
  ['10-sheet books (300 persons, 200 machines)', 'big'],
  ['small seven-sheet books', 'small'],
])('marked workbooks of 10 companies: %s', async (label, size) => {
  const p = await seedRequestProject();
  const data = await loadRequestProjectData(p.projectId);
  const company = data.determination.companies.find((c) => c.companyId === p.firstA)!;
  const request = await buildCompanyRequest({ reqs: data, company, party: requesterFor(data), today: '2026-12-01', dueDate: '2026-12-15' });
  await saveRequest({
    requestId: request.request_id,
    projectId: p.projectId,
    companyId: p.firstA,
    dueDate: request.due_date,
    requestJson: JSON.stringify(request),
  });
  const row = (await getProjectRequests(p.projectId)).find((r) => r.company_id === p.firstA)!;

  const base = join(host.home, 'Documents', `projects-${size}`);
  const kept = join(base, 'kept');
  mkdirSync(kept, { recursive: true });
  if (size === 'big') execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), join(kept, 'big.xlsx')]);
  else {
    execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), kept]);
    copyFileSync(join(kept, 'recognition.xlsx'), join(kept, 'big.xlsx'));
  }
  const entries = Array.from({ length: 10 }, (_, i) => {
    const storedPath = join(kept, `company${i}.xlsx`);
    copyFileSync(join(kept, 'big.xlsx'), storedPath);
    return {
      id: String(i + 1),
      type: 'excel',
      filename: `様式${i}.xlsx`,
      storedPath,
      companyName: `見本協力会社${i}`,
      outcome: 'imported',
      sheets: [{ sheet: '作業員名簿', form: `form${i}` }],
    };
  });
  const db = await getDb();
  await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [
    JSON.stringify({ rounds: [{ number: 1, receivedAt: '2026-12-01T00:00:00Z', state: 'complete', entries }] }),
    row.id,
  ]);

  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers: [base] }),
  });
  expect(res.ok).toBe(true);
  const t = performance.now();
  const paths = await buildReturnWorkbooks({ id: p.projectId, project_name: '見本工事', doc_folder: '' }, row.request_id);
  const took = performance.now() - t;
  expect(paths).toHaveLength(10);
  expect(readdirSync(paths[0].slice(0, paths[0].lastIndexOf('/')))).toHaveLength(10);
  const f = performance.now();
  for (const e of entries) {
    const bytes = new Uint8Array(readFileSync(e.storedPath));
    await analyzeExternalWorkbook(bytes, e.filename);
    await markReturnWorkbook(bytes, [e.id], [], []);
  }
  const floor = performance.now() - f;
  console.log(
    `buildReturnWorkbooks for 10 companies (${label}, both re-checks included): ${(took / 1000).toFixed(2)} s (goal < 10 s); floor (each book analysed once and marked once): ${(floor / 1000).toFixed(2)} s; load average ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
});
