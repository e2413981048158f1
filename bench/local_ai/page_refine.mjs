// Times `refineWithLocalAi` of a 10-page 200 dpi scan in Chromium against the
// test host and a stand-in model server that answers at once, and its floor:
// rendering the first page of the same PDF alone. Goals: under 1.5 s and at
// most 1.3× the floor; the JPEG sent at most 1280 px. Figures are printed with
// the load average; nothing is asserted about time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { PDFDocument } from 'pdf-lib';
import { startHost } from '../../tests/journeys/host.mjs';
import { startOllamaFake } from '../../tests/ollama_fake/fake.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-ai-'));
const fake = await startOllamaFake();
const host = await startHost({ args: fake.hostArgs });
const profile = mkdtempSync(join(tmpdir(), 'calverond-bench-profile-'));
let context;
try {
  // Ten A4 pages scanned at 200 dpi: one grey JPEG of 1654 × 2339 each.
  const jpeg = join(dir, 'page.jpg');
  execFileSync('/usr/bin/python3', [
    '-c',
    'import sys, random\nfrom PIL import Image, ImageDraw\nim = Image.new("L", (1654, 2339), 235)\nd = ImageDraw.Draw(im)\nrandom.seed(1)\nfor y in range(150, 2200, 40):\n    for x in range(150, 1500, 90):\n        d.rectangle([x, y, x + random.randint(20, 80), y + 18], fill=random.randint(20, 90))\nim.save(sys.argv[1], quality=85)',
    jpeg,
  ]);
  const doc = await PDFDocument.create();
  const image = await doc.embedJpg(readFileSync(jpeg));
  for (let i = 0; i < 10; i++) doc.addPage([595.28, 841.89]).drawImage(image, { x: 0, y: 0, width: 595.28, height: 841.89 });
  const pdf = join(dir, 'scan.pdf');
  writeFileSync(pdf, await doc.save());

  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CALVEROND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    timezoneId: 'Asia/Tokyo',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${host.origin}/?token=${host.token}`);
  await page.waitForFunction(() => window.__calverondLocalAiTest !== undefined);
  await host.queueDialog([pdf]);
  const result = await page.evaluate(() => window.__calverondLocalAiTest.timeRefine('qwen3.5:4b', 5));
  const log = await fake.log();
  const images = log.filter((r) => r.path === '/api/generate').map((r) => r.body.images?.[0] ?? '');
  const size = execFileSync(
    '/usr/bin/python3',
    ['-c', 'import base64, io, sys\nfrom PIL import Image\nim = Image.open(io.BytesIO(base64.b64decode(sys.stdin.read())))\nprint(im.width, im.height)'],
    { input: images[0], encoding: 'utf8' },
  ).trim();
  const refine = median(result.refine.slice(1));
  const floor = median(result.floor.slice(1));
  console.log(
    `refineWithLocalAi of a 10-page 200 dpi scan: ${(refine / 1000).toFixed(2)} s (goal < 1.5 s); floor (first page rendered alone) ${(floor / 1000).toFixed(2)} s; ` +
      `ratio ${(refine / floor).toFixed(2)} (goal ≤ 1.3); JPEG ${size.replace(' ', ' × ')} px, ${images.length} images for ${result.refine.length} runs; ` +
      `key ${result.docKey}; load average ${loadavg()
        .map((l) => l.toFixed(2))
        .join(' ')}`,
  );

  // With the setting off an intake run pays one read of the setting; the same
  // run without the hook is that run less the read. The run: the 10-page scan
  // read through the page's text layer and OCR (its first pages).
  await host.queueDialog([[pdf]]);
  const t = Date.now();
  await page.evaluate(() => window.__calverondLocalAiTest.pickReceived());
  const run = Date.now() - t;
  const reads = await page.evaluate(() => window.__calverondLocalAiTest.timeSettingRead(21));
  const read = median(reads.slice(1));
  console.log(
    `intake run with the setting off (10-page scan, OCR): ${(run / 1000).toFixed(2)} s, of which the setting read ${read.toFixed(1)} ms = ${((100 * read) / (run - read)).toFixed(2)} % (goal ≤ 5 %); load average ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}`,
  );
} finally {
  await context?.close().catch(() => {});
  await host.stop();
  await fake.stop();
  rmSync(dir, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
