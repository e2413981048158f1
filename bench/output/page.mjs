// A fresh Chromium page on the test host, and a hook call timed with the JS heap
// sampled over CDP while it runs.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const ARGS = ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'];

export async function openPage(host) {
  const profile = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ARGS, timezoneId: 'Asia/Tokyo' });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => window.__calverondTest?.output, null, { timeout: 60000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Runtime.enable');
  return { page, cdp, close: async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); } };
}

export async function timed(p, call) {
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      const { usedSize } = await p.cdp.send('Runtime.getHeapUsage').catch(() => ({ usedSize: 0 }));
      peak = Math.max(peak, usedSize);
      await new Promise((r) => setTimeout(r, 25));
    }
  })();
  const start = performance.now();
  // `call` is a page function, or [function, argument].
  const run = Array.isArray(call) ? await p.page.evaluate(call[0], call[1]) : await p.page.evaluate(call);
  const ms = performance.now() - start;
  sampling = false;
  await sampler;
  if (!run.ok) throw new Error(run.error);
  return { ms, peakMb: peak / 2 ** 20, pages: run.pages, mb: run.bytes / 2 ** 20, run };
}

