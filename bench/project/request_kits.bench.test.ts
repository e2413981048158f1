// Request kits for 1 and 30 companies, the check of a first-tier company with
// five children and 300 workers (without external returns, then with two
// rounds of the 10-sheet workbook), the recheck after an item change, and the
// import of a 300-worker return, through a real test host. Targets: kits
// under 3 s and 60 s, the check under 5 s, the recheck under 300 ms, the
// import under 5 s. Nothing here asserts a time; the figures are printed.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { createCompany, createWorker } from '../../web/data/db_companies';
import { assignCompanyToProject, assignWorkerToProject, createProject } from '../../web/data/db_projects';
import { getProjectRequests } from '../../web/data/db_requests';
import { analyzeExternalWorkbook } from '../../web/exchange/external_workbook';
import { parsePackageText } from '../../web/exchange/package';
import { buildCompanyRequest, loadRequestProjectData, requesterFor } from '../../web/exchange/request_workflow';
import { parseReceivedPaper, parseStoredAnswers, readStoredRequest } from '../../web/exchange/submission_request';
import { saveRequestKits } from '../../web/output/request_kits';
import { useNodeFonts } from '../../web/output/testing/node_fonts';
import { checkReturnedRequest, importReturn, matchReturnToRequest, recheckReturn } from '../../web/received/request_returns';

let host: TestHost | undefined;
let projectId = 0;
const firstTier: number[] = [];
const children: number[] = [];

function heap(): string {
  return `${(process.memoryUsage().heapUsed / 1024 / 1024).toFixed(0)} MB heap`;
}

async function timed<T>(label: string, target: string, fn: () => Promise<T>): Promise<T> {
  const t0 = performance.now();
  const out = await fn();
  console.log(
    `${label.padEnd(52)} ${(performance.now() - t0).toFixed(0).padStart(7)} ms  ${heap()}  (target ${target}; load ${loadavg()
      .map((n) => n.toFixed(1))
      .join(' ')})`,
  );
  return out;
}

async function queueFolder(path: string): Promise<void> {
  mkdirSync(path, { recursive: true });
  await fetch(`${host!.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host!.token },
    body: JSON.stringify({ answers: [path] }),
  });
}

beforeAll(async () => {
  useNodeFonts();
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  projectId = await createProject({ project_name: 'ベンチ工事', public_works: 1, contract_amount: 900000000 });
  const prime = await createCompany({ company_name: '元請ベンチ建設', representative: '代表', is_own_company: 1 });
  await assignCompanyToProject(projectId, prime, '元請');
  for (let i = 0; i < 30; i++) {
    const id = await createCompany({ company_name: `一次ベンチ工業${i + 1}`, representative: '代表' });
    await assignCompanyToProject(projectId, id, '1次', prime, 10000000);
    firstTier.push(id);
  }
  for (let c = 0; c < 5; c++) {
    const child = await createCompany({ company_name: `二次ベンチ設備${c + 1}`, representative: '代表' });
    await assignCompanyToProject(projectId, child, '2次', firstTier[0], 1000000);
    children.push(child);
  }
  for (let w = 0; w < 300; w++) {
    const worker = await createWorker({ company_id: firstTier[0], last_name: `姓${w}`, first_name: `名${w}`, birth_date: '1980-01-01' });
    await assignWorkerToProject(projectId, worker);
  }
}, 900_000);

afterAll(async () => {
  await host?.stop();
});

async function kits(ids: readonly number[], folder: string): Promise<void> {
  const data = await loadRequestProjectData(projectId);
  const list = [];
  for (const id of ids) {
    const company = data.determination.companies.find((c) => c.companyId === id)!;
    list.push({
      companyId: id,
      request: await buildCompanyRequest({ reqs: data, company, party: requesterFor(data), today: '2026-12-01', dueDate: '2026-12-15' }),
    });
  }
  await queueFolder(folder);
  await saveRequestKits(projectId, list);
}

test('request kits, checks and imports', async () => {
  await timed('kit for 1 company (300 workers), cold', '3 s', () => kits(firstTier.slice(0, 1), join(host!.home, 'kits-1')));
  await timed('kit for 1 company (300 workers), warm', '3 s', () => kits(firstTier.slice(0, 1), join(host!.home, 'kits-1-again')));
  await timed('kits for 30 companies', '60 s', () => kits(firstTier, join(host!.home, 'kits-30')));
  const row = (await getProjectRequests(projectId)).find((r) => r.company_id === firstTier[0])!;
  const request = readStoredRequest(row);
  await timed('check of a first-tier company with 5 children', '5 s', () =>
    checkReturnedRequest(projectId, row, request, parseStoredAnswers(row.answers_json), parseReceivedPaper(row.received_paper)),
  );
  await timed('recheck without external returns', '300 ms', () => recheckReturn(projectId, row));

  // Two rounds of the 10-sheet returned workbook: the first for the
  // first-tier company, the second for one of its children, so the check
  // re-reads both stored files.
  const folder = join(host!.appData, 'returned');
  mkdirSync(folder, { recursive: true });
  const books = [join(folder, 'round1.xlsx'), join(folder, 'round2.xlsx')];
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), books[0]]);
  copyFileSync(books[0], books[1]);
  const analysis = await analyzeExternalWorkbook(new Uint8Array(readFileSync(books[0])), 'big.xlsx', [], null, { today: '2026-12-01' });
  const entry = (path: string, companyId: number) => ({
    id: 'big',
    type: 'excel',
    filename: 'big.xlsx',
    storedPath: path,
    companyId,
    companyName: '株式会社山田建設',
    outcome: 'imported',
    sheets: analysis.sheets,
  });
  const rounds = {
    rounds: [
      { number: 1, receivedAt: '2026-12-05T00:00:00Z', state: 'complete', entries: [entry(books[0], firstTier[0])] },
      { number: 2, receivedAt: '2026-12-08T00:00:00Z', state: 'complete', entries: [entry(books[1], children[0])] },
    ],
  };
  const db = await getDb();
  await db.execute('UPDATE submission_requests SET foreign_json = $1 WHERE id = $2', [JSON.stringify(rounds), row.id]);
  const withReturns = (await getProjectRequests(projectId)).find((r) => r.id === row.id)!;
  const check = await timed('check with two rounds of the 10-sheet workbook', '5 s', () =>
    checkReturnedRequest(projectId, withReturns, request, parseStoredAnswers(withReturns.answers_json), parseReceivedPaper(withReturns.received_paper)),
  );
  console.log(`  ${check.foreignDocuments.length} external documents, ${check.issues.length} findings`);
  await timed('recheck with the two rounds', '—', () => recheckReturn(projectId, withReturns));
  await db.execute("UPDATE submission_requests SET foreign_json = '' WHERE id = $1", [row.id]);
  const workers = Array.from({ length: 300 }, (_, i) => ({
    worker: { last_name: `返送${i}`, first_name: `太郎${i}`, birth_date: '1985-02-03' },
    qualifications: [],
  }));
  const read = parsePackageText(
    JSON.stringify({
      kind: 'Calverond-SubmissionPackage',
      version: '1.0.0',
      company: { company_name: '一次ベンチ工業1' },
      workers,
      response: { request_id: row.request_id, answers: {} },
    }),
  );
  const loaded = { pkg: read.pkg!, summary: read.summary!, filePath: 'bench.json', source: 'package' as const, warnings: [] };
  const match = await matchReturnToRequest(projectId, loaded);
  await timed('import of a 300-worker return', '5 s', () => importReturn(projectId, match, { updateExistingCompany: false }));
});
