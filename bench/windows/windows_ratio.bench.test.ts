// The same work on the same data through the Linux test host and through
// the Windows test host under Wine, one after the other in one run, printed
// as ratios (Windows under Wine / Linux). Wine is not Windows: the ratios
// show what Wine costs and catch a Windows path far slower than its Linux
// twin. Nothing here asserts a time.
import { execFileSync } from 'node:child_process';
import { loadavg, tmpdir } from 'node:os';
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { drawPage, PERMIT_TEXT } from '../../tests/fixtures/ocr_pages.mjs';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { saveBackupNow } from '../../web/data/backup/backup';
import { dumpAllTables } from '../../web/data/backup/dump';
import { restoreFromText } from '../../web/data/backup/restore';
import { NativeOcrTransport } from '../../web/received/ocr_transport';
import type { GrayImage } from '../../web/received/gray_image';
import { seedBenchmarkDatabase, WORKERS } from '../shared/dataset';

const RUNS = 3;
const scratch = mkdtempSync(join(tmpdir(), 'calverond-bench-windows-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function greyPage(): GrayImage {
  const path = drawPage(scratch, 'permit.png', PERMIT_TEXT, { size: '1000x640', top: 80, gap: 76 });
  const [width, height] = execFileSync('identify', ['-format', '%w %h', path]).toString().split(' ').map(Number);
  const pixels = new Uint8Array(execFileSync('convert', [path, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 64 << 20 }));
  return { width, height, pixels };
}

async function median(fn: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  return times.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
}

type Figures = Record<string, number>;

async function measureHost(wine: string | null, binary: string, page: GrayImage): Promise<Figures> {
  const home = mkdtempSync(join(scratch, 'home-'));
  let host: TestHost | undefined;
  try {
    host = await startTestHost({ home, binary, wine });
    configureHost({ base: host.base, token: host.token });
    forgetDb();
    const db = await getDb();
    await seedBenchmarkDatabase();
    const text = await dumpAllTables(false);
    const figures: Figures = {};
    figures[`list ${WORKERS.toLocaleString('en')} workers`] = await median(async () => {
      const rows = await db.select('SELECT * FROM workers');
      expect(rows).toHaveLength(WORKERS);
    });
    figures['backup dump (dump + backup_save)'] = await median(() => saveBackupNow('delete-worker'));
    figures['restore (checks + one batch)'] = await median(async () => {
      const r = await restoreFromText(text);
      expect(r.errors).toEqual([]);
    });
    const ocr = new NativeOcrTransport();
    await ocr.recognize(page); // the first call loads the runtime and the models
    figures['one OCR page (permit, 1000×640)'] = await median(() => ocr.recognize(page));
    return figures;
  } finally {
    await host?.stop();
    configureHost(null);
    forgetDb();
  }
}

test('Windows test host under Wine against the Linux test host', async () => {
  const page = greyPage();
  const linux = await measureHost(null, process.env.CALVEROND_TESTHOST!, page);
  const windows = await measureHost(process.env.CALVEROND_WINE!, process.env.CALVEROND_WINDOWS_TESTHOST!, page);
  console.log(
    `load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}; medians of ${RUNS} runs`,
  );
  for (const [label, ms] of Object.entries(linux)) {
    const w = windows[label];
    console.log(`${label.padEnd(36)} Linux ${ms.toFixed(0).padStart(6)} ms  Windows/Wine ${w.toFixed(0).padStart(6)} ms  ratio ${(w / ms).toFixed(2)}`);
  }
});
