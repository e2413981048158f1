// Benchmark: a 10-page scanned PDF (A4 at 200 dpi, JPEG pages of about 30
// lines each, turned 0.5–2°) read in the page through rasterising, page
// preparation, OCR, classification and field extraction. Prints the total,
// the time inside ocr_recognize (measured at the transport), the share of
// everything else, and memory: the page's JS heap (CDP) and the renderer
// processes' resident size, at idle, at peak, after each of five runs, and
// after a memory-pressure signal.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from '../../tests/journeys/host.mjs';
import { makeScanPdf, PAGES } from './scan_pdf.mjs';

const RUNS = Number(process.env.CALVEROND_OCR_RUNS ?? 5);
const MB = 1024 * 1024;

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
const context = await browser.newContext({ timezoneId: 'Asia/Tokyo' });
try {
  const pdf = await makeScanPdf(dir);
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

  // Several reads of the same file: memory kept after the first and after each
  // later one tells a one-off cache from growth with every run.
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
  // What of the page's own may hold memory between runs: its JS heap and the
  // workers still alive (a worker kept past its run keeps its whole heap).
  const workers = async () =>
    (await browserSession.send('Target.getTargets')).targetInfos.filter((t) => t.type === 'worker' || t.type === 'dedicated_worker').length;
  const keptRss = [afterRss];
  const keptHeap = [afterHeap];
  const keptWorkers = [await workers()];
  for (let again = 2; again <= RUNS; again += 1) {
    await readOnce();
    await settle();
    keptRss.push(await rss());
    keptHeap.push(await heap());
    keptWorkers.push(await workers());
  }
  sampling = false;
  await sampler;
  const afterRunsRss = keptRss[keptRss.length - 1];
  // What of it Chromium gives back when told memory is short: its caches and
  // free lists are not retained by the page.
  await session.send('Memory.simulatePressureNotification', { level: 'critical' });
  await settle();
  const pressedRss = await rss();

  const file = run.files[0];
  if (file.error) throw new Error(`${file.error.name}: ${file.error.message}`);
  const outside = run.totalMilliseconds - run.nativeMilliseconds;
  // A file that ran past its time limit on a busy machine still says what the
  // pages read so far kept in memory; it is reported, not taken for a failure.
  if (file.ocr) {
    console.log(
      `pages read: ${file.ocr.pages} of ${PAGES}${file.ocr.partial ? ' (partial: a page or the file ran over its time limit)' : ''} (kind ${file.docKey || '—'}, confidence ${file.ocr.confidence.toFixed(1)})`,
    );
  } else {
    console.log(`first run not read through to the end: ${file.state ?? '—'}: ${file.message ?? ''}`);
  }
  console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  console.log(`total: ${(run.totalMilliseconds / 1000).toFixed(1)} s`);
  console.log(`inside ocr_recognize: ${(run.nativeMilliseconds / 1000).toFixed(1)} s in ${run.nativeCalls} calls`);
  console.log(`outside OCR: ${(outside / 1000).toFixed(1)} s = ${((100 * outside) / run.totalMilliseconds).toFixed(1)} % of the total (target < 15 %)`);
  console.log(
    `page JS heap: idle ${(idleHeap / MB).toFixed(1)} MB, peak +${((peakHeap - idleHeap) / MB).toFixed(1)} MB, after +${((afterHeap - idleHeap) / MB).toFixed(1)} MB`,
  );
  console.log(
    `renderer RSS (page and its workers): idle ${(idleRss / MB).toFixed(0)} MB, peak +${((peakRss - idleRss) / MB).toFixed(0)} MB (target < 150), after +${((afterRss - idleRss) / MB).toFixed(0)} MB (target < 10)`,
  );
  console.log(
    `renderer RSS after ${RUNS} runs: +${((afterRunsRss - idleRss) / MB).toFixed(0)} MB, ${((afterRunsRss - afterRss) / MB).toFixed(0)} MB beyond one run (target < 100)`,
  );
  console.log(`renderer RSS after each run: ${keptRss.map((r) => `+${((r - idleRss) / MB).toFixed(0)}`).join(', ')} MB`);
  console.log(`page JS heap after each run: ${keptHeap.map((h) => `+${((h - idleHeap) / MB).toFixed(1)}`).join(', ')} MB`);
  console.log(`workers alive after each run: ${keptWorkers.join(', ')}`);
  console.log(`renderer RSS after a critical memory-pressure signal: +${((pressedRss - idleRss) / MB).toFixed(0)} MB`);
} finally {
  await browser.close().catch(() => {});
  await host.stop().catch(() => {});
  rmSync(dir, { recursive: true, force: true });
}
