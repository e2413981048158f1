// Roster and ledger made in Chromium through the test host's page hook:
// the first call of a fresh page (fonts fetched) and a warm call, with the
// JS heap sampled over CDP and the file size. Targets: warm under 2 s, first
// under 3 s, heap peak under 300 MB.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from '../../tests/journeys/host.mjs';

const ARGS = ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'];

async function openPage(host) {
  const profile = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ARGS });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => window.__calverondTest?.output, null, { timeout: 60000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Runtime.enable');
  return { page, cdp, close: async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); } };
}

async function timed(p, call) {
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
  const run = await p.page.evaluate(call);
  const ms = performance.now() - start;
  sampling = false;
  await sampler;
  if (!run.ok) throw new Error(run.error);
  return { ms, peakMb: peak / 2 ** 20, pages: run.pages, mb: run.bytes / 2 ** 20 };
}

const host = await startHost();
const status = await host.invoke('get_eula_status');
await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
const cases = [
  ['roster, 100 workers', () => window.__calverondTest.output.makeRoster(100)],
  ['ledger, 30 companies', () => window.__calverondTest.output.makeLedger(30)],
];
let failed = false;
try {
  for (const [name, call] of cases) {
    const p = await openPage(host);
    try {
      const first = await timed(p, call);
      const warm = await timed(p, call);
      const line = (label, r, target) =>
        `${name.padEnd(22)} ${label.padEnd(6)} ${r.ms.toFixed(0).padStart(6)} ms (target < ${target} ms)  heap peak ${r.peakMb.toFixed(0)} MB (< 300)  ${r.pages} pages  ${r.mb.toFixed(1)} MB`;
      console.log(line('first', first, 3000));
      console.log(line('warm', warm, 2000));
      if (first.peakMb > 300 || warm.peakMb > 300) failed = true;
    } finally {
      await p.close();
    }
  }
} finally {
  await host.stop();
}
process.exit(failed ? 1 : 0);
