// Times the analysis of a large returned workbook (10 sheets: a 300-person
// roster of 6-row persons, 200 machines, a 40-company ledger, a 60-row
// checklist, six vehicle forms) and the archive pre-check of a 30 MB workbook.
// Targets: under 3 s and under 0.5 s; the figures are printed, nothing is
// asserted about time. The same analysis in Chromium: page_analysis.mjs.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { expect, test, vi } from 'vitest';
import { analyzeExternalWorkbook } from '../../web/exchange/external_workbook';

test('analysis of a 10-sheet workbook', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big.xlsx');
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), file]);
  const bytes = new Uint8Array(readFileSync(file));
  const runs: number[] = [];
  let sheets = 0;
  let persons = 0;
  let machines = 0;
  for (let i = 0; i < 3; i++) {
    const t = performance.now();
    const a = await analyzeExternalWorkbook(bytes, 'big.xlsx', [], null, { today: '2025-06-01' });
    runs.push(performance.now() - t);
    sheets = a.sheets.length;
    persons = a.sheets[0].records.length;
    machines = a.sheets[1].records.length;
  }
  console.log(
    `analysis of ${sheets} sheets (${persons} persons, ${machines} machines): ${runs.map((r) => (r / 1000).toFixed(2)).join(' s, ')} s (target < 3 s)`,
  );
  expect([sheets, persons, machines]).toEqual([10, 300, 200]);
});

test.each([
  ['stored', 'ZIP_STORED'],
  ['deflated', 'ZIP_DEFLATED'],
])('pre-check of a 30 MB archive (%s), apart from ExcelJS', async (label, method) => {
  // 30 MB of random bytes in one member: within the limits, so the checks walk
  // the archive (inflating a deflated member with a cap) and hand it to
  // ExcelJS, which then refuses it. The moment ExcelJS is reached ends the pre-check.
  const size = 30 * 1024 * 1024;
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big30.xlsx');
  execFileSync('/usr/bin/python3', [
    '-c',
    `import zipfile,os\nwith zipfile.ZipFile(${JSON.stringify(file)},'w',zipfile.${method}) as z: z.writestr('xl/media/a.bin', os.urandom(${size}))`,
  ]);
  const bytes = new Uint8Array(readFileSync(file));
  const original = Object.getOwnPropertyDescriptor(ExcelJS.Workbook.prototype, 'xlsx')!.get!;
  let reached = 0;
  const spy = vi.spyOn(ExcelJS.Workbook.prototype, 'xlsx', 'get').mockImplementation(function (this: ExcelJS.Workbook) {
    if (reached === 0) reached = performance.now();
    return original.call(this);
  });
  try {
    for (let i = 0; i < 3; i++) {
      reached = 0;
      const t = performance.now();
      await analyzeExternalWorkbook(bytes, 'big30.xlsx').catch(() => null);
      const end = performance.now();
      console.log(
        `${(bytes.length / 1e6).toFixed(1)} MB ${label} archive: pre-check ${((reached - t) / 1000).toFixed(3)} s (target < 0.5 s), ExcelJS then ${((end - reached) / 1000).toFixed(2)} s`,
      );
      expect(reached).toBeGreaterThan(0);
    }
  } finally {
    spy.mockRestore();
  }
});
