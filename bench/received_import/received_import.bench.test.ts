// Received documents: 10 companies' workbooks (30 workers and 10 machines
// each) and 20 text-layer copies read in Chromium until the review shows;
// the worker rows of those 300 workers against a 10,000-worker database and
// a switch of the worker table's page; the receipt import of the 10
// companies; and, as the floor, `mergeSubmissionPackage` of the same
// packages alone on a fresh database. Goals: read 10 s, rows 300 ms, page
// switch 100 ms, import 15 s with its merge at most 1.5× the floor, rounds
// record under 2 MB. Nothing asserts a time; the figures are printed with
// the load average.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument } from 'pdf-lib';
import { afterAll, beforeAll, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { analyzeExternalWorkbook } from '../../web/exchange/external_workbook';
import { splitRecordsByCompany } from '../../web/exchange/sheet_companies';
import { mergeSubmissionPackage } from '../../web/exchange/package_merge';
import { parseSubmissionPackage } from '../../web/exchange/package';
import { recordsToImport, withoutExcludedWorkers } from '../../web/received/import_records';
import { workerImportRows } from '../../web/received/worker_import_rows';
import { loadRegisteredWorkers } from '../../web/received/wizard_data';
import type { ReceivedEntry } from '../../web/received/pick_received';
import { launchBenchChromium } from '../shared/page_bench';

const require = createRequire(import.meta.url);
const FONT = require.resolve('@expo-google-fonts/noto-sans-jp/400Regular/NotoSansJP_400Regular.ttf');

let host: TestHost;
let browser: BrowserContext;
let page: Page;
const dir = mkdtempSync(join(tmpdir(), 'calverond-received-bench-'));
const profile = mkdtempSync(join(tmpdir(), 'calverond-received-bench-profile-'));
let workbooks: string[] = [];
let copies: string[] = [];

const load = () =>
  loadavg()
    .map((x) => x.toFixed(2))
    .join(' ');
const ms = (x: number) => `${x.toFixed(1).padStart(8)} ms`;

async function textCopies(n: number): Promise<string[]> {
  const font = readFileSync(FONT);
  const out: string[] = [];
  for (let i = 0; i < n; i += 1) {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkit);
    const f = await doc.embedFont(font, { subset: true });
    const p = doc.addPage([595.28, 841.89]);
    p.drawText('建設業許可通知書', { x: 60, y: 760, size: 20, font: f });
    p.drawText(`許可番号 東京都知事 許可(般-6)第${String(10000 + i)}号`, { x: 60, y: 400, size: 10.5, font: f });
    p.drawText('許可年月日 2024-04-01 有効期間 2029-03-31', { x: 60, y: 380, size: 10.5, font: f });
    const path = join(dir, `許可_${String(i).padStart(2, '0')}.pdf`);
    writeFileSync(path, await doc.save());
    out.push(path);
  }
  return out;
}

beforeAll(async () => {
  execFileSync('/usr/bin/python3', [resolve('scripts/fixtures/received_import.py'), dir, '10', '30', '10']);
  workbooks = Array.from({ length: 10 }, (_, c) => join(dir, `bench_${String(c).padStart(2, '0')}.xlsx`));
  copies = await textCopies(20);
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  const status = await invoke<{ terms_sha256: string }>('get_eula_status');
  await invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const db = await getDb();
  await db.execute(
    "INSERT INTO companies (company_name, representative) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) SELECT printf('既存%03d工業', i), '代表' FROM n",
  );
  await db.execute(
    "INSERT INTO workers (company_id, last_name, first_name, birth_date) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) SELECT 1 + i % 100, printf('姓%05d', i), '名', printf('19%02d-0%d-1%d', 50 + i % 40, 1 + i % 9, i % 10) FROM n",
  );
  await db.execute("INSERT INTO companies (company_name, representative, is_own_company) VALUES ('ベンチ元請建設', '代表', 1)");
  await db.execute("INSERT INTO projects (project_name, prime_contractor) VALUES ('ベンチ工事', 'ベンチ元請建設')");
  browser = await launchBenchChromium(profile);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
  const offer = page.getByRole('dialog', { name: '自社情報を Obrivan 製品共通にしますか' });
  await offer
    .getByRole('button', { name: '今はしない' })
    .click({ timeout: 10_000 })
    .catch(() => undefined);
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function', null, { timeout: 30_000 });
}, 900_000);

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(dir, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
});

async function queueDialog(answers: unknown[]): Promise<void> {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  if (!res.ok) throw new Error(await res.text());
}

/** The entries the page would make of the 10 workbooks, built in Node for the row and floor figures. */
async function nodeEntries(): Promise<ReceivedEntry[]> {
  const out: ReceivedEntry[] = [];
  for (const path of workbooks) {
    const analysis = await analyzeExternalWorkbook(readFileSync(path), path.split('/').pop(), [], null, { skipHidden: true });
    for (const sheet of analysis.sheets)
      for (const part of splitRecordsByCompany(sheet)) {
        out.push({
          id: String(out.length + 1),
          path,
          filename: path.split('/').pop() ?? '',
          type: 'excel',
          sheets: [part],
          companyName: String(part.context.company_name ?? ''),
          tier: '1次',
          parentName: 'ベンチ元請建設',
          docKey: '',
          itemKey: '',
          enabled: part.form !== 'unknown' && part.status !== 'reference',
          warnings: [],
          matchedCompanyId: null,
        });
      }
  }
  return out;
}

test('received documents: read, worker rows, page switch, receipt import, merge floor', async () => {
  console.log(`load average before: ${load()}`);
  const projectId = Number((await (await getDb()).select<{ id: number }>("SELECT id FROM projects WHERE project_name = 'ベンチ工事'"))[0]!.id);
  await page.evaluate((id) => window.__calverondTest.output.mountPanel('received', id), projectId);
  const wizard = page.locator('[data-received-wizard="receipt"]');
  await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).waitFor();

  await queueDialog([[...workbooks, ...copies]]);
  const t0 = performance.now();
  await wizard.getByRole('button', { name: 'ファイルを選ぶ' }).click();
  await wizard.getByText(/確認画面：\d+件/).waitFor({ timeout: 300_000 });
  const read = performance.now() - t0;
  const heading = (await wizard.getByText(/登録する作業員の確認：/).textContent()) ?? '';
  console.log(`read 10 workbooks + 20 copies until the review: ${ms(read)} (goal 10 s; ${heading}) load ${load()}`);

  const next = wizard.getByRole('button', { name: '次の25人' });
  const switches: number[] = [];
  for (let i = 0; i < 5; i += 1) {
    const before = await page.locator('[data-worker-row]').first().getAttribute('data-worker-row');
    const s0 = performance.now();
    await next.click();
    await page.waitForFunction((b) => document.querySelector('[data-worker-row]')?.getAttribute('data-worker-row') !== b, before);
    switches.push(performance.now() - s0);
  }
  switches.sort((a, b) => a - b);
  console.log(`worker table page switch (median of 5, click to new rows drawn): ${ms(switches[2]!)} (goal 100 ms) load ${load()}`);

  const entries = await nodeEntries();
  const r0 = performance.now();
  const registered = await loadRegisteredWorkers();
  const loadTime = performance.now() - r0;
  const runs: number[] = [];
  let count = 0;
  for (let i = 0; i < 5; i += 1) {
    const w0 = performance.now();
    count = workerImportRows(entries, registered, '2026-04-01').length;
    runs.push(performance.now() - w0);
  }
  runs.sort((a, b) => a - b);
  console.log(
    `workerImportRows, ${count} workers against ${registered.workers.length} registered (Node, median of 5): ${ms(runs[2]!)} (goal 300 ms); loading the registry: ${ms(loadTime)} load ${load()}`,
  );

  // The copies name no company or item here: they are left out of this import.
  for (const article of await wizard.locator('article', { hasText: '.pdf' }).all()) await article.getByRole('checkbox').first().uncheck();
  const base = join(host.home, '書類');
  execFileSync('mkdir', ['-p', base]);
  await queueDialog([base]);
  const i0 = performance.now();
  await wizard.getByRole('button', { name: '確認した内容で取り込む' }).click();
  await wizard
    .getByText(/社の受領を記録しました。/)
    .or(wizard.getByText('取込を完了できませんでした'))
    .waitFor({ timeout: 600_000 });
  const imported = performance.now() - i0;
  if ((await wizard.getByText('取込を完了できませんでした').count()) > 0) throw new Error((await wizard.getByRole('alert').textContent()) ?? '');
  const result = (await wizard.getByText(/社の受領を記録しました。/).textContent()) ?? '';
  const sizes = JSON.parse(
    execFileSync(
      'sqlite3',
      [
        '-json',
        join(host.appData, 'calverond.db'),
        "SELECT MAX(length(CAST(foreign_json AS BLOB))) AS bytes FROM submission_requests WHERE record_kind = 'receipt'",
      ],
      {
        encoding: 'utf8',
      },
    ),
  ) as { bytes: number }[];
  console.log(
    `receipt import of 10 companies in the page (backup, merge, receipts, placing, rechecks): ${ms(imported)} (goal 15 s) — ${result.slice(0, 60)} load ${load()}`,
  );
  console.log(`largest rounds record: ${sizes[0]!.bytes} bytes (goal under 2 MB)`);

  // The floor: the same packages merged alone, on a fresh database; then, on
  // another fresh database, the import's merge part as the import runs it:
  // each company's package built from its sheets and checked (once to
  // validate, once to merge), then merged with the same options.
  const byCompany = new Map<string, ReceivedEntry[]>();
  for (const e of entries.filter((x) => x.enabled)) byCompany.set(e.companyName, [...(byCompany.get(e.companyName) ?? []), e]);
  const build = (name: string, list: ReceivedEntry[]) =>
    parseSubmissionPackage(
      JSON.parse(
        JSON.stringify(
          recordsToImport(
            list.flatMap((e) => withoutExcludedWorkers(e)),
            name,
            new Date().toISOString(),
          ).pkg,
        ),
      ),
    ).pkg!;
  const packages = [...byCompany].map(([name, list]) => build(name, list));
  const fresh = async () => {
    const h = await startTestHost();
    configureHost({ base: h.base, token: h.token });
    forgetDb();
    const fdb = await getDb();
    await fdb.execute("INSERT INTO projects (project_name) VALUES ('床')");
    return { h, project: Number((await fdb.select<{ id: number }>('SELECT MAX(id) AS id FROM projects'))[0]!.id) };
  };
  const options = (project: number) => ({
    backupTaken: true as const,
    updateExistingCompany: false,
    assignToProjectId: project,
    assignRole: '1次',
    forceNewCompany: true,
  });
  const a = await fresh();
  const f0 = performance.now();
  for (const pkg of packages) await mergeSubmissionPackage(pkg, options(a.project));
  const floor = performance.now() - f0;
  await a.h.stop();
  const b = await fresh();
  const m0 = performance.now();
  for (const [name, list] of byCompany) build(name, list);
  for (const [name, list] of byCompany) await mergeSubmissionPackage(build(name, list), options(b.project));
  const mergePart = performance.now() - m0;
  await b.h.stop();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  console.log(`floor: mergeSubmissionPackage of the same ${packages.length} packages alone: ${ms(floor)}`);
  console.log(
    `the import's merge part (packages built, checked twice, merged): ${ms(mergePart)} = ${(mergePart / floor).toFixed(2)}× the floor (goal ≤ 1.5×) load ${load()}`,
  );
  console.log(`whole import in the page / floor: ${(imported / floor).toFixed(1)}× (backup, placing 10 files, receipts, rounds and rechecks included)`);
});
