// The submission page with 30 companies, 300 workers of the own company (60 on
// the project) and 100 projects: the preview count of a scope, building the
// 300-worker package, importing it as a prime would (backup and merge, with
// the backup's share), the page opened from the menu and a keystroke with 50
// machine rows on the page. Targets: page 1 s, count 300 ms, build 2 s,
// import 5 s, keystroke 50 ms. Nothing asserts a time; the figures are printed.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { saveBackupNow } from '../../web/data/backup';
import { buildCompanyPackage, countPackageWorkers, importSubmissionPackage } from '../../web/exchange/package_db';
import { launchBenchChromium } from '../shared/page_bench';

let host: TestHost;
let browser: BrowserContext;
let page: Page;
const profile = mkdtempSync(join(tmpdir(), 'calverond-exchange-bench-'));
let ownId = 0;
let projectId = 0;

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  const status = await invoke<{ terms_sha256: string }>('get_eula_status');
  await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const db = await getDb();
  ownId = (await db.execute("INSERT INTO companies (company_name, representative, is_own_company) VALUES ('自社工業', '代表', 1)")).lastInsertId!;
  await db.execute(
    "INSERT INTO companies (company_name, representative) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 29) SELECT printf('取引先%02d', i), '代表' FROM n",
  );
  await db.execute(
    "INSERT INTO projects (project_name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) SELECT printf('工事%03d', i) FROM n",
  );
  projectId = Number((await db.select<{ id: number }>('SELECT MAX(id) AS id FROM projects'))[0]!.id);
  await db.execute(
    "INSERT INTO workers (company_id, last_name, first_name, birth_date, address, emergency_contact) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT $1, printf('姓%03d', i), '名', printf('19%02d-0%d-1%d', 60 + i % 40, 1 + i % 9, i % 10), '東京都', '090' FROM n",
    [ownId],
  );
  await db.execute("INSERT INTO qualifications (worker_id, qualification_name) SELECT id, '玉掛け技能講習' FROM workers WHERE company_id = $1", [ownId]);
  await db.execute('INSERT INTO project_workers (project_id, worker_id) SELECT $1, id FROM workers WHERE company_id = $2 ORDER BY id LIMIT 60', [
    projectId,
    ownId,
  ]);
  await db.execute("INSERT INTO project_companies (project_id, company_id, role, chief_engineer, contract_amount) VALUES ($1, $2, '1次', '主任', 1000000)", [
    projectId,
    ownId,
  ]);
  browser = await launchBenchChromium(profile);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
  // The own company in the database brings the shared-profile offer: set aside.
  const offer = page.getByRole('dialog', { name: '自社情報を Obrivan 製品共通にしますか' });
  await offer.getByRole('button', { name: '今はしない' }).click();
  await offer.waitFor({ state: 'detached' });
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(profile, { recursive: true, force: true });
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const ms = (x: number) => `${x.toFixed(1).padStart(7)} ms`;

async function timed<T>(fn: () => Promise<T>): Promise<[number, T]> {
  const t0 = performance.now();
  const value = await fn();
  return [performance.now() - t0, value];
}

test('submission page: count, build, import, page and keystroke', async () => {
  console.log(
    `load average at start: ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}`,
  );
  const counts: number[] = [];
  for (let i = 0; i < 7; i++) counts.push((await timed(() => countPackageWorkers({ companyId: ownId, onlyProjectId: i % 2 ? projectId : undefined })))[0]);
  console.log(`${'scope change → worker count (target < 300 ms)'.padEnd(52)} median ${ms(median(counts))}`);

  const builds: number[] = [];
  let pkg = await buildCompanyPackage({ companyId: ownId });
  for (let i = 0; i < 3; i++) {
    const [t, p] = await timed(() => buildCompanyPackage({ companyId: ownId }));
    builds.push(t);
    pkg = p;
  }
  console.log(`${'build of a 300-worker package (target < 2000 ms)'.padEnd(52)} median ${ms(median(builds))}  workers ${pkg.workers.length}`);

  const [backupAlone] = await timed(() => saveBackupNow('import'));
  const renamed = { ...pkg, company: { ...pkg.company, company_name: '受け取った工業' } };
  const [importTime, result] = await timed(() =>
    importSubmissionPackage(renamed, { updateExistingCompany: false, assignToProjectId: projectId, assignRole: '2次' }, { exclusive: true }),
  );
  console.log(
    `${'prime import with project, backup and merge (target < 5000 ms)'.padEnd(52)} ${ms(importTime)}  backup alone ${ms(backupAlone)} (about ${((backupAlone / importTime) * 100).toFixed(0)} %)  added ${result.workersAdded}`,
  );

  // The page, opened from the menu until the preview count is drawn.
  const opens: number[] = [];
  for (let i = 0; i < 4; i++) {
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: 'ホーム', exact: true }).click();
    await page.getByRole('heading', { name: 'ホーム' }).waitFor();
    const t0 = Date.now();
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '書類のやりとり' }).click();
    await page.locator('[data-preview]').waitFor();
    opens.push(Date.now() - t0);
  }
  console.log(`${'menu → page with preview count (target < 1000 ms)'.padEnd(52)} median ${ms(median(opens))}  (includes the driver's round trips)`);

  // 50 machine rows from saved inputs with a request asking for machinery.
  await page.evaluate((companyId) => {
    const machine = (i: number) => ({
      machine_name: `機械${i}`,
      specification: '',
      manufacturer: '',
      inspection_date: '',
      operator: '',
      qualification_name: '',
      use_period: '',
      machine_kind: '',
      self_inspection_date: '',
      certificate_expiry: '',
      insurance_company: '',
      insurance_expiry: '',
    });
    const request = {
      kind: 'Calverond-SubmissionRequest',
      version: '1.0.0',
      request_id: 'REQ-BENCH',
      project: { name: '工事' },
      requester: {},
      target: { company_name: '自社工業' },
      prime: {},
      ledger: { status: 'no' },
      docs: [
        {
          key: 'machinery',
          title: '持込機械等使用届',
          level: 'conditional',
          collect: 'sheet',
          requested: true,
          locked: false,
          condition: '',
          what: '',
          why: '',
          basis: '',
        },
      ],
    };
    sessionStorage.setItem(
      'calverond.packageDraft',
      JSON.stringify({
        v: 1,
        companyId,
        scopeProjectId: null,
        projectName: '',
        note: '',
        assignment: {},
        assignmentOpen: false,
        request,
        answers: { machinery_planned: 'あり' },
        machines: Array.from({ length: 50 }, (_, i) => machine(i)),
        siteRows: {},
      }),
    );
  }, ownId);
  await page.reload();
  await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '書類のやりとり' }).click();
  await page.getByText('持ち込む機械（50台）').waitFor();
  const field = page.locator('#machine-49-specification');
  await field.focus();
  await page.evaluate(() => {
    const w = window as unknown as { __keyTimes: number[]; __t0: number };
    w.__keyTimes = [];
    const input = document.getElementById('machine-49-specification')!;
    document.addEventListener('keydown', () => (w.__t0 = performance.now()), true);
    input.addEventListener('input', () => {
      const t0 = w.__t0;
      requestAnimationFrame(() => setTimeout(() => w.__keyTimes.push(performance.now() - t0), 0));
    });
  });
  for (const k of 'abcdefghij') {
    const before = await page.evaluate(() => (window as unknown as { __keyTimes: number[] }).__keyTimes.length);
    await page.keyboard.press(k);
    await page.waitForFunction((n) => (window as unknown as { __keyTimes: number[] }).__keyTimes.length > n, before, { timeout: 10_000 });
  }
  const keys = await page.evaluate(() => (window as unknown as { __keyTimes: number[] }).__keyTimes);
  console.log(`${'keystroke with 50 machine rows (target < 50 ms)'.padEnd(52)} median ${ms(median(keys))}  max ${ms(Math.max(...keys))}`);
});
