// The project's documents tab in Chromium through the test host, on a site of
// 30 companies and 300 workers with 1,000 history rows: the tab made active
// until the list, both checks and the history are shown (first and warm),
// against the tab's SELECTs run by the sqlite3 program on the same database
// file; the refresh after a save; the roster save; the batch; and the frames
// while the history is scrolled. Targets: warm under 1.5 s and within 3× of
// the sqlite3 floor; refresh under 0.5 s; roster under 3 s; batch under 6 s;
// every scroll frame under 50 ms.
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { openPage } from '../output/page.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const DB = 'sqlite:calverond.db';
const NAME = 'ベンチ駅前ビル新築工事';
const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
const exec = async (query, values = []) => {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|execute', { db: DB, query, values });
};
const load = () => `load ${loadavg()[0].toFixed(1)}`;
let failed = false;
const verdict = (ok) => {
  if (!ok) failed = true;
  return ok ? 'ok' : 'MISSED';
};

/** The tab's reads written out: history, counts, the notice's companies, and the two checks' companies and workers. */
function floorStatements(projectId) {
  const snapshot = (c) => `CASE WHEN json_valid(pc.company_snapshot) THEN json_extract(pc.company_snapshot, '$.${c}') ELSE c.${c} END`;
  return [
    `SELECT * FROM documents WHERE project_id = ${projectId} ORDER BY generated_at DESC, id DESC;`,
    `SELECT (SELECT COUNT(*) FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = ${projectId}), ` +
      `(SELECT COUNT(*) FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = ${projectId}), ` +
      '(SELECT COUNT(*) FROM companies WHERE is_own_company = 1);',
    `SELECT pc.company_id, pc.parent_company_id, pc.role, ${snapshot('company_name')} FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = ${projectId} ORDER BY pc.id;`,
    `SELECT ${snapshot('company_name')}, ${snapshot('ccus_jigyousha_id')} FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = ${projectId} ORDER BY pc.id;`,
    `SELECT w.last_name || ' ' || w.first_name, w.ccus_id, w.ccus_level FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = ${projectId} ORDER BY w.last_name_kana, w.first_name_kana;`,
    `SELECT pc.*, ${['company_name', 'address', 'representative', 'license_type', 'license_number', 'license_trades', 'health_insurance_status', 'pension_status', 'emp_insurance_status'].map(snapshot).join(', ')} ` +
      `FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = ${projectId} ORDER BY pc.id;`,
    `SELECT * FROM projects WHERE id = ${projectId};`,
  ];
}

function floorMs(projectId) {
  const statements = floorStatements(projectId).join('\n');
  const file = join(host.appData, 'calverond.db');
  const runs = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    execFileSync('sqlite3', [file], { input: statements });
    runs.push(performance.now() - start);
  }
  return Math.min(...runs);
}

const p = await openPage(host);
try {
  const page = p.page;
  const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(300, 30));
  await exec('UPDATE projects SET project_name = $1 WHERE id = $2', [NAME, projectId]);
  await exec(
    'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) ' +
      "INSERT INTO documents (project_id, document_type, pdf_path, status, result_note, generated_at) SELECT $1, 'subcontract_notice', " +
      "'/home/clerk/Documents/' || $2 || '_再下請負通知書_' || i || '.pdf', 'final', '', datetime('2025-01-01', '+' || i || ' hours') FROM n",
    [projectId, NAME],
  );
  await page.setViewportSize({ width: 1200, height: 800 });

  const openProject = async () => {
    const back = page.getByRole('button', { name: '← 工事一覧へ' });
    if (await back.isVisible()) await back.click();
    else await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '工事', exact: true }).click();
    await page.getByRole('button', { name: NAME, exact: true }).click();
    await page.getByRole('heading', { name: NAME, level: 1 }).waitFor();
  };
  const shown = () =>
    page.waitForFunction(
      () =>
        document.querySelector('[data-document-entry="system_diagram"] [data-state-badge]') !== null &&
        document.querySelector('[data-ccus-summary]') !== null &&
        document.querySelector('[data-legal-summary]') !== null &&
        /出力履歴（1000件）/.test(document.querySelector('[data-document-history]')?.textContent ?? ''),
      null,
      { timeout: 60000, polling: 'raf' },
    );
  const activate = async () => {
    await openProject();
    const start = performance.now();
    await page.getByRole('tab', { name: '書類' }).click();
    await shown();
    return performance.now() - start;
  };
  const first = await activate();
  const warmRuns = [];
  for (let i = 0; i < 3; i++) warmRuns.push(await activate());
  const warm = Math.min(...warmRuns);
  const floor = floorMs(projectId);
  // The same reads through the host's SQL calls, one after another, as the page's data layer makes them.
  await host.invoke('plugin:sql|load', { db: DB });
  const ipcRuns = [];
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    for (const query of floorStatements(projectId)) await host.invoke('plugin:sql|select', { db: DB, query: query.replace(/;$/, ''), values: [] });
    ipcRuns.push(performance.now() - t0);
  }
  const ipc = Math.min(...ipcRuns);
  console.log(
    `tab active until list, checks, history shown: first ${first.toFixed(0)} ms, warm ${warm.toFixed(0)} ms (< 1500) | sqlite3 floor ${floor.toFixed(0)} ms | warm / floor ${(warm / floor).toFixed(1)} (< 3) | ${verdict(warm < 1500 && warm / floor < 3)} | same reads through the host's SQL calls ${ipc.toFixed(0)} ms | ${load()}`,
  );

  const tab = page.locator('[data-documents-tab]');
  // Roster save, and the refresh after it: from the save's report until the history and the entry show it.
  const roster = join(host.home, 'roster.pdf');
  await host.queueDialog([roster]);
  let start = performance.now();
  await tab.locator('[data-save="worker_roster"]').click();
  await page.locator('[data-toast-type="success"]').filter({ hasText: '作業員名簿 を保存しました' }).first().waitFor({ timeout: 60000 });
  const rosterMs = performance.now() - start;
  start = performance.now();
  await page.waitForFunction(
    () =>
      /出力履歴（1001件）/.test(document.querySelector('[data-document-history]')?.textContent ?? '') &&
      document.querySelector('[data-document-entry="worker_roster"] [data-state-badge]')?.textContent === '作成済み ✓',
    null,
    { timeout: 30000, polling: 'raf' },
  );
  const refreshMs = performance.now() - start;
  console.log(`roster save (300 workers): ${rosterMs.toFixed(0)} ms (< 3000) | ${verdict(rosterMs < 3000)} | ${load()}`);
  console.log(`refresh after the save: ${refreshMs.toFixed(0)} ms after the report (< 500) | ${verdict(refreshMs < 500)} | ${load()}`);

  const batch = join(host.home, 'batch.pdf');
  await host.queueDialog([batch]);
  start = performance.now();
  await tab.getByRole('button', { name: 'まとめてPDFにする（5書類を1つに）' }).click();
  await page.locator('[data-toast-type]').filter({ hasText: 'まとめてPDFにする' }).first().waitFor({ timeout: 120000 });
  const batchMs = performance.now() - start;
  console.log(`batch (5 documents, 30 companies, 300 workers): ${batchMs.toFixed(0)} ms (< 6000) | ${verdict(batchMs < 6000)} | ${load()}`);

  // Scrolling the history: one step per frame, the longest frame recorded.
  await tab.locator('[data-history-scroll]').scrollIntoViewIfNeeded();
  const frames = await page.evaluate(async () => {
    const box = document.querySelector('[data-history-scroll]');
    const gaps = [];
    let last = performance.now();
    for (let i = 0; i < 240; i++) {
      box.scrollTop += 180;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      gaps.push(now - last);
      last = now;
    }
    gaps.sort((a, b) => a - b);
    return { max: gaps[gaps.length - 1], p95: gaps[Math.floor(gaps.length * 0.95)], rows: box.querySelectorAll('tr[data-history-row]').length };
  });
  console.log(
    `history scroll (1,000 rows, ${frames.rows} drawn): longest frame ${frames.max.toFixed(1)} ms, 95th ${frames.p95.toFixed(1)} ms (< 50) | ${verdict(frames.max < 50)} | ${load()}`,
  );
} finally {
  await p.close();
  await host.stop();
}
process.exit(failed ? 1 : 0);
