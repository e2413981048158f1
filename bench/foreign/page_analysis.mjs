// The 10-sheet analysis of analysis.bench.test.ts, inside the test host's
// Chromium page (ExcelJS's browser build, the archive checks through
// DecompressionStream). Timed in the page around the hook, which also decodes
// the Base64 bytes and writes the result as JSON. Target: under 3 s.
// Then the archive pre-check of a 30 MB workbook (a stored and a deflated
// member of random bytes) in the page, up to the moment ExcelJS is reached.
// Target: under 0.5 s.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from '../../tests/journeys/host.mjs';

const ARGS = ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
const file = join(dir, 'big.xlsx');
execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), file]);
const base64 = readFileSync(file).toString('base64');
const archives = ['ZIP_STORED', 'ZIP_DEFLATED'].map((method) => {
  const path = join(dir, `${method}.xlsx`);
  execFileSync('/usr/bin/python3', [
    '-c',
    `import zipfile,os\nwith zipfile.ZipFile(${JSON.stringify(path)},'w',zipfile.${method}) as z: z.writestr('xl/media/a.bin', os.urandom(30*1024*1024))`,
  ]);
  return [method === 'ZIP_STORED' ? 'stored' : 'deflated', readFileSync(path)];
});

const host = await startHost();
let context;
try {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  context = await chromium.launchPersistentContext(join(dir, 'profile'), {
    executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    timezoneId: 'Asia/Tokyo',
    args: ARGS,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => !!window.__calverondForeignTest, null, { timeout: 60000 });
  const runs = [];
  let summary = '';
  for (let i = 0; i < 3; i++) {
    const r = await page.evaluate(async (b) => {
      const t = performance.now();
      const text = await window.__calverondForeignTest.analyse(b, 'big.xlsx', '2025-06-01');
      const ms = performance.now() - t;
      if (text.startsWith('error:')) return { ms, error: text };
      const a = JSON.parse(text);
      return { ms, sheets: a.sheets.length, persons: a.sheets[0].records.length, machines: a.sheets[1].records.length };
    }, base64);
    if (r.error) throw new Error(r.error);
    runs.push(r.ms);
    summary = `${r.sheets} sheets (${r.persons} persons, ${r.machines} machines)`;
  }
  console.log(`analysis in Chromium of ${summary}: ${runs.map((ms) => (ms / 1000).toFixed(2)).join(' s, ')} s (target < 3 s)`);
  for (const [label, bytes] of archives) {
    const b64 = bytes.toString('base64');
    const times = [];
    for (let i = 0; i < 3; i++) times.push(await page.evaluate((b) => window.__calverondForeignTest.timeLoad(b), b64));
    console.log(
      `${(bytes.length / 1e6).toFixed(1)} MB ${label} archive in Chromium: pre-check ${times.map((t) => (t.precheckMs / 1000).toFixed(3)).join(' s, ')} s (target < 0.5 s); whole load ${times.map((t) => (t.totalMs / 1000).toFixed(2)).join(' s, ')} s`,
    );
  }
} finally {
  await context?.close().catch(() => {});
  await host.stop();
  rmSync(dir, { recursive: true, force: true });
}
