// Benchmark: a 10-page scanned PDF (A4 at 200 dpi, JPEG pages of about 30
// lines each, turned 0.5–2°) read in the page through rasterising, page
// preparation, OCR, classification and field extraction. Prints the total,
// the time inside ocr_recognize (measured at the transport), the share of
// everything else, and memory: the page's JS heap (CDP) and the renderer
// processes' resident size, at idle, at peak and after the run.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { PDFDocument } from 'pdf-lib';
import { drawPage } from '../../tests/fixtures/ocr_pages.mjs';
import { startHost } from '../../tests/journeys/host.mjs';

const PAGES = 10;
const RUNS = 3;
const MB = 1024 * 1024;

function pageLines(n) {
  const lines = [`建設業許可通知書 その${n}`, '許可番号 国土交通大臣 許可(特-5)第012345号'];
  for (let i = 0; lines.length < 30; i += 1) {
    lines.push(`${i + 1}. 作業員名簿の記載事項を確認し、資格証の写しを添付すること。令和6年${(i % 12) + 1}月${(i % 28) + 1}日`);
  }
  return lines;
}

async function makePdf(dir) {
  const doc = await PDFDocument.create();
  for (let n = 1; n <= PAGES; n += 1) {
    const degrees = (n % 2 === 0 ? 1 : -1) * (0.5 + (1.5 * (n - 1)) / (PAGES - 1));
    const jpg = drawPage(dir, `p${n}.jpg`, pageLines(n), { degrees, size: '1654x2339', pointSize: 30, top: 150, gap: 70 });
    const image = await doc.embedJpg(readFileSync(jpg));
    doc.addPage([595.28, 841.89]).drawImage(image, { x: 0, y: 0, width: 595.28, height: 841.89 });
  }
  const path = join(dir, 'scan10.pdf');
  writeFileSync(path, await doc.save());
  return path;
}

/** Resident size of Chromium's renderer processes, in bytes. */
async function rendererRss(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  let total = 0;
  for (const p of processInfo.filter((p) => p.type === 'renderer')) {
    try {
      const status = readFileSync(`/proc/${p.id}/status`, 'utf8');
      total += Number(/VmRSS:\s+(\d+)/u.exec(status)?.[1] ?? 0) * 1024;
    } catch {
      // the process ended meanwhile
    }
  }
  return total;
}

const dir = mkdtempSync(join(tmpdir(), 'calverond-ocr-bench-'));
const host = await startHost();
const browser = await chromium.launch({
  executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const context = await browser.newContext();
try {
  const pdf = await makePdf(dir);
  execFileSync('pdfinfo', [pdf]);
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => !!window.__calverondOcrTest);
  const session = await context.newCDPSession(page);
  const browserSession = await browser.newBrowserCDPSession();
  const heap = async () => (await session.send('Runtime.getHeapUsage')).usedSize;
  const gc = () => session.send('HeapProfiler.collectGarbage');
  const rss = () => rendererRss(browserSession);

  await gc();
  const idleHeap = await heap();
  const idleRss = await rss();
  let peakHeap = idleHeap;
  let peakRss = idleRss;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peakHeap = Math.max(peakHeap, await heap().catch(() => 0));
      peakRss = Math.max(peakRss, await rss().catch(() => 0));
      await new Promise((r) => setTimeout(r, 200));
    }
  })();

  // Three reads of the same file: memory kept after the first and after the third
  // tells a one-off cache from growth with every run.
  const settle = async () => {
    await gc();
    await new Promise((r) => setTimeout(r, 1500));
    await gc();
  };
  const readOnce = async () => {
    await host.queueDialog([[pdf]]);
    return page.evaluate(() => window.__calverondOcrTest.readPicked());
  };
  const run = await readOnce();
  await settle();
  const afterHeap = await heap();
  const afterRss = await rss();
  for (let again = 2; again <= RUNS; again += 1) await readOnce();
  sampling = false;
  await sampler;
  await settle();
  const afterRunsRss = await rss();

  const file = run.files[0];
  if (file.error) throw new Error(`${file.error.name}: ${file.error.message}`);
  const outside = run.totalMilliseconds - run.nativeMilliseconds;
  console.log(
    `pages read: ${file.ocr.pages} of ${PAGES}${file.ocr.partial ? ' (partial: a page or the file ran over its time limit)' : ''} (kind ${file.docKey || '—'}, confidence ${file.ocr.confidence.toFixed(1)})`,
  );
  console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  console.log(`total: ${(run.totalMilliseconds / 1000).toFixed(1)} s`);
  console.log(`inside ocr_recognize: ${(run.nativeMilliseconds / 1000).toFixed(1)} s in ${run.nativeCalls} calls`);
  console.log(`outside OCR: ${(outside / 1000).toFixed(1)} s = ${((100 * outside) / run.totalMilliseconds).toFixed(1)} % of the total (target < 15 %)`);
  console.log(`page JS heap: idle ${(idleHeap / MB).toFixed(1)} MB, peak +${((peakHeap - idleHeap) / MB).toFixed(1)} MB, after +${((afterHeap - idleHeap) / MB).toFixed(1)} MB`);
  console.log(
    `renderer RSS (page and its workers): idle ${(idleRss / MB).toFixed(0)} MB, peak +${((peakRss - idleRss) / MB).toFixed(0)} MB (target < 150), after +${((afterRss - idleRss) / MB).toFixed(0)} MB (target < 10)`,
  );
  console.log(
    `renderer RSS after ${RUNS} runs: +${((afterRunsRss - idleRss) / MB).toFixed(0)} MB, ${((afterRunsRss - afterRss) / MB).toFixed(0)} MB beyond one run (target < 100)`,
  );
} finally {
  await browser.close().catch(() => {});
  await host.stop().catch(() => {});
  rmSync(dir, { recursive: true, force: true });
}
