// Times the analysis of a large returned workbook (10 sheets: a 300-person
// roster, 200 machines, a 40-company ledger, a 60-row checklist, six vehicle
// forms) and the size pre-check of a 30 MB archive. Targets: under 3 s and
// under 0.5 s; the figures are printed, nothing is asserted about time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { analyzeExternalWorkbook } from '../../web/rules/externalWorkbook';

test('analysis of a 10-sheet workbook', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big.xlsx');
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), file]);
  const bytes = new Uint8Array(readFileSync(file));
  const runs: number[] = [];
  let sheets = 0;
  for (let i = 0; i < 3; i++) {
    const t = performance.now();
    const a = await analyzeExternalWorkbook(bytes, 'big.xlsx', [], null, { today: '2025-06-01' });
    runs.push(performance.now() - t);
    sheets = a.sheets.length;
  }
  console.log(`analysis of ${sheets} sheets: ${runs.map((r) => (r / 1000).toFixed(2)).join(' s, ')} s (target < 3 s)`);
  expect(sheets).toBe(10);
});

test('pre-check of a 30 MB archive', async () => {
  // 30 MB of stored random-looking bytes in one member: the checks walk the
  // archive without inflating anything large, then ExcelJS refuses it.
  const size = 30 * 1024 * 1024;
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big30.xlsx');
  execFileSync('/usr/bin/python3', [
    '-c',
    `import zipfile,os\nwith zipfile.ZipFile(${JSON.stringify(file)},'w',zipfile.ZIP_STORED) as z: z.writestr('xl/media/a.bin', os.urandom(${size}))`,
  ]);
  const bytes = new Uint8Array(readFileSync(file));
  const t = performance.now();
  await analyzeExternalWorkbook(bytes, 'big30.xlsx').catch(() => null);
  console.log(`pre-check and refusal of a ${(bytes.length / 1e6).toFixed(1)} MB archive: ${((performance.now() - t) / 1000).toFixed(2)} s (target < 0.5 s)`);
});
