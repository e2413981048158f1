// The requests tab in Chromium against the test host. A project of 30
// companies (10 first tier) and 300 workers: issuing 10 kits, then with every
// first-tier request returned and a stored check of 30 items: the first load
// of the tab, the refresh after a re-check, opening a company's card; and a
// project of 100 companies with 100 request rows (receipts among them): the
// first load. Targets: 15 s, 1.5 s, 1 s, 200 ms, 3 s. Medians of a few runs
// are printed with the load average; nothing is asserted.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from '../../tests/journeys/host.mjs';

const RUNS = Number(process.env.REQUESTS_BENCH_RUNS ?? 3);
const work = mkdtempSync(join(tmpdir(), 'calverond-requests-bench-'));
const host = await startHost();
let browser;
const DB = 'sqlite:calverond.db';
const sql = async (query, values = []) => host.invoke('plugin:sql|select', { db: DB, query, values });
const run = async (query, values = []) => host.invoke('plugin:sql|execute', { db: DB, query, values });
const load = () =>
  loadavg()
    .map((n) => n.toFixed(2))
    .join(' ');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function report(label, times, target) {
  console.log(
    `${label.padEnd(58)} median ${median(times).toFixed(0).padStart(6)} ms  min ${Math.min(...times)
      .toFixed(0)
      .padStart(6)} ms  (target ${target}; load ${load()})`,
  );
}

async function seedSite(name, companies, firstTier, workers) {
  const project = (
    await run("INSERT INTO projects (project_name, status, public_works, building_ichishiki, important_facility) VALUES ($1, 'active', 0, 0, 0)", [name])
  )[1];
  await run('UPDATE projects SET submit_to = $1 WHERE id = $2', ['測定作業所', project]);
  const ids = [];
  for (let i = 0; i < companies; i++) {
    ids.push(
      (await run('INSERT INTO companies (company_name, representative, phone) VALUES ($1, $2, $3)', [`${name}会社${i}`, `代表 ${i}`, '03-0000-0000']))[1],
    );
  }
  for (let i = 0; i < companies; i++) {
    const role = i === 0 ? '元請' : i <= firstTier ? '1次' : '2次';
    const parent = i === 0 ? null : i <= firstTier ? ids[0] : ids[1 + ((i - firstTier - 1) % firstTier)];
    await run('INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, $3, $4, $5)', [
      project,
      ids[i],
      role,
      parent,
      i === 0 ? 0 : 6_000_000,
    ]);
  }
  const values = [];
  for (let w = 0; w < workers; w++) values.push(`(${ids[1 + (w % (companies - 1))]}, '${name}${w}', '太郎', '1980-01-01')`);
  await run(`INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ${values.join(', ')}`);
  await run('INSERT INTO project_workers (project_id, worker_id, role_in_project) SELECT $1, id, $2 FROM workers WHERE last_name LIKE $3', [
    project,
    '作業員',
    `${name}%`,
  ]);
  return { project, ids };
}

function syntheticCheck(n) {
  const items = Array.from({ length: n }, (_, i) => ({
    key: `worker_roster|w${i}`,
    docKey: 'worker_roster',
    docTitle: '作業員名簿',
    target: `測定${i} 太郎`,
    title: '健康診断の写し',
    status: i % 3 === 0 ? 'pending' : 'received',
    note: '',
    subject: '',
  }));
  const issues = Array.from({ length: 5 }, (_, i) => ({
    doc: 'worker_roster',
    docTitle: '作業員名簿',
    target: `測定${i} 太郎`,
    item: '生年月日',
    kind: 'missing',
    companyId: null,
  }));
  return JSON.stringify({ issues, notices: [], items, paperPending: [], foreignDocuments: [], foreignCopies: [], returnFiles: [], complete: false });
}

try {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  browser = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    timezoneId: 'Asia/Tokyo',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    viewport: { width: 1280, height: 800 },
  });
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.getByRole('heading', { name: 'ホーム' }).waitFor();
  await host.invoke('plugin:sql|load', { db: DB });
  for (let i = 0; ; i++) {
    try {
      await sql('SELECT 1 FROM submission_requests LIMIT 1');
      break;
    } catch (e) {
      if (i > 200) throw e;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const site = await seedSite('測定現場', 30, 10, 300);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const heapMb = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize').value / 1e6;

  const openTab = async (projectName) => {
    await page.goto(`${host.origin}/?token=${host.token}`);
    await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '工事', exact: true }).click();
    await page.getByRole('button', { name: projectName, exact: true }).click();
    await page.getByRole('heading', { name: projectName, level: 1 }).waitFor();
    const t0 = performance.now();
    await page.getByRole('tab', { name: '提出' }).click();
    await page.locator('[data-status-table] tbody tr').first().waitFor({ timeout: 60_000 });
    await page.locator('[data-progress-next]').waitFor();
    return performance.now() - t0;
  };

  // Issuing 10 kits into a folder.
  await openTab('測定現場');
  // One run: a second issue would be a re-issue of the same requests.
  const issueTimes = [];
  {
    const folder = join(work, 'kits');
    mkdirSync(folder, { recursive: true });
    await host.queueDialog([folder]);
    const t0 = performance.now();
    await page.locator('[data-issue-marked]').click();
    await page
      .getByText(/^10社ぶんの依頼書/)
      .first()
      .waitFor({ timeout: 300_000 });
    issueTimes.push(performance.now() - t0);
  }
  report('issuing 10 kits (30 companies, 300 workers)', issueTimes, '15 s');

  // Every first-tier request returned with a stored check of 30 items.
  await run("UPDATE submission_requests SET status = 'incomplete', received_at = '2026-06-01 09:00:00', last_check_json = $1 WHERE project_id = $2", [
    syntheticCheck(30),
    site.project,
  ]);
  const firstLoads = [];
  for (let r = 0; r < RUNS; r++) firstLoads.push(await openTab('測定現場'));
  report('first load, 10 returned requests with 30-item checks', firstLoads, '1.5 s');
  console.log(`  JS heap after the first load: ${(await heapMb()).toFixed(1)} MB`);

  const cards = [];
  const rechecks = [];
  const tab = page.locator('[data-requirements-tab]');
  for (let r = 0; r < RUNS; r++) {
    const id = site.ids[1 + r];
    const t0 = performance.now();
    await tab.locator(`[data-status-company="${id}"]`).getByRole('button').click();
    await tab.locator(`[data-company-card="${id}"] [data-result-box]`).waitFor();
    cards.push(performance.now() - t0);
    const button = tab.locator(`[data-company-card="${id}"]`).getByRole('button', { name: '直した内容で確認し直す' });
    const t1 = performance.now();
    await button.click();
    await page
      .waitForFunction(
        (sel) => [...document.querySelectorAll(sel)].some((x) => x.textContent?.includes('直した内容で確認し直す') && x.disabled),
        `[data-company-card="${id}"] button`,
        {
          timeout: 2_000,
        },
      )
      .catch(() => {});
    await page.waitForFunction(
      (sel) => {
        const b = [...document.querySelectorAll(sel)].find((x) => x.textContent?.includes('直した内容で確認し直す'));
        return b && !b.disabled;
      },
      `[data-company-card="${id}"] button`,
      { timeout: 60_000 },
    );
    rechecks.push(performance.now() - t1);
  }
  report('opening a company card', cards, '200 ms');
  report('re-check and refresh of the tab', rechecks, '1 s');

  // 100 companies, 100 request rows, a fifth of them receipts.
  const large = await seedSite('大規模現場', 100, 40, 300);
  const sample = (await sql('SELECT request_json FROM submission_requests WHERE project_id = $1 LIMIT 1', [site.project]))[0].request_json;
  for (let i = 1; i < 100; i++) {
    const receipt = i % 5 === 0;
    await run(
      'INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, due_date, request_json, last_check_json, received_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)',
      [
        `REQ-20260601-B${String(i).padStart(5, '0')}`,
        receipt ? 'receipt' : 'request',
        large.project,
        large.ids[i],
        'incomplete',
        '2026-06-15',
        receipt ? '' : sample,
        syntheticCheck(30),
        '2026-06-01 09:00:00',
      ],
    );
  }
  const largeLoads = [];
  for (let r = 0; r < RUNS; r++) largeLoads.push(await openTab('大規模現場'));
  report('first load, 100 companies with 100 request rows', largeLoads, '3 s');
  console.log(`  JS heap after the large load: ${(await heapMb()).toFixed(1)} MB`);
} finally {
  await browser?.close();
  await host.stop();
  rmSync(work, { recursive: true, force: true });
}
