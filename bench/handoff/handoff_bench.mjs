// A copy hand-off of 100 photos of 4,000 × 3,000 px (about 3 MB each) in
// Chromium against the test host: time until every photo is verified and
// shown as a thumbnail, time of the import, and the page's JavaScript heap
// peak above idle. Targets: 15 s, 10 s, 200 MB.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from '../../tests/journeys/host.mjs';
import { handoffRoot, uuid4, writeHandoff } from '../../tests/fixtures/handoff.mjs';

const PHOTOS = Number(process.env.HANDOFF_BENCH_PHOTOS ?? 100);
const work = mkdtempSync(join(tmpdir(), 'calverond-handoff-bench-'));

// One real photo, then variants that differ in a comment segment: each file
// has its own digest and must be decoded in full.
const base = join(work, 'base.jpg');
execFileSync('convert', ['-size', '4000x3000', 'plasma:fractal', '-quality', '90', base]);
const photo = readFileSync(base);
function variant(n) {
  const text = Buffer.from(`calverond bench photo ${n}`);
  const segment = Buffer.alloc(4 + text.length);
  segment.writeUInt16BE(0xfffe, 0);
  segment.writeUInt16BE(text.length + 2, 2);
  text.copy(segment, 4);
  return Buffer.concat([photo.subarray(0, 2), segment, photo.subarray(2)]);
}

const host = await startHost();
let browser;
try {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const profile = join(work, 'profile');
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    timezoneId: 'Asia/Tokyo',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    viewport: { width: 1280, height: 800 },
  });
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.getByRole('heading', { name: 'ホーム' }).waitFor();
  const db = await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
  // The page makes the schema on its first database call.
  for (let i = 0; ; i++) {
    try {
      await host.invoke('plugin:sql|select', { db, query: 'SELECT 1 FROM workers LIMIT 1', values: [] });
      break;
    } catch (e) {
      if (i > 200) throw e;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  const company = (await host.invoke('plugin:sql|execute', { db, query: "INSERT INTO companies (company_name, representative) VALUES ('測定建設', '代表')", values: [] }))[1];
  await host.invoke('plugin:sql|execute', {
    db,
    query: "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '測定', '太郎', '1980-01-01')",
    values: [company],
  });
  writeHandoff(handoffRoot(host.home), 'bench-copies', {
    items: Array.from({ length: PHOTOS }, (_, i) => ({
      id: uuid4(),
      taken_at: '2025-04-01T09:00:00+09:00',
      doc_type: 'その他',
      person_name: '測定 太郎',
      files: [{ file: `photo${i + 1}.jpg`, bytes: variant(i), width: 4000, height: 3000 }],
    })),
  });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const heap = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  };
  await cdp.send('HeapProfiler.collectGarbage');
  const idle = await heap();
  let peak = idle;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peak = Math.max(peak, await heap().catch(() => 0));
      await new Promise((r) => setTimeout(r, 100));
    }
  })();

  await page.getByRole('complementary', { name: 'メニュー' }).getByText('書類のやりとり').click();
  let start = performance.now();
  await page.getByRole('button', { name: '届いたものを確認' }).click();
  const button = page.getByRole('button', { name: 'まとめて取り込む' });
  await button.waitFor();
  // Polled from here: a failure text on the card ends the run at once.
  for (;;) {
    const state = await page.evaluate(() => ({
      thumbs: document.querySelectorAll('img[alt^="その他"]').length,
      ready: [...document.querySelectorAll('button')].some((b) => b.textContent === 'まとめて取り込む' && !b.disabled),
      error: document.querySelector('[data-handoff-card] [role="alert"]')?.textContent ?? null,
    }));
    if (state.error) throw new Error(state.error);
    if (state.ready && state.thumbs === PHOTOS) break;
    if (performance.now() - start > 600000) throw new Error(`not verified after 600 s (${state.thumbs} thumbnails)`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const verified = (performance.now() - start) / 1000;
  start = performance.now();
  await button.click();
  await page.getByText(`${PHOTOS}件を取り込みました`).waitFor({ timeout: 600000 });
  const imported = (performance.now() - start) / 1000;
  sampling = false;
  await sampler;
  const mb = (peak - idle) / 1e6;
  const size = (photo.length / 1e6).toFixed(1);
  console.log(`hand-off of ${PHOTOS} photos (4000×3000 JPEG, ${size} MB each)`);
  console.log(`  verified thumbnails: ${verified.toFixed(1)} s (target under 15 s)`);
  console.log(`  import:              ${imported.toFixed(1)} s (target under 10 s)`);
  console.log(`  page heap peak:      ${mb.toFixed(0)} MB above idle (target under 200 MB)`);
} finally {
  await browser?.close().catch(() => {});
  await host.stop();
  rmSync(work, { recursive: true, force: true });
}
