// How long refusing a workbook takes when its sheets would make ExcelJS build
// more rows than they hold: a million filled rows, one cell in the last row of
// three sheets, and a sheet that inflates to about 250 MB.
// Target: each refused in under 3 s. Nothing here asserts a time; the figures are printed.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, expect, test } from 'vitest';
import { loadWorkbook } from '../../web/exchange/workbook_load';

const RUNS = 3;
const folder = mkdtempSync(join(tmpdir(), 'calverond-tall-bench-'));
execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/tall_workbooks.py'), folder]);
afterAll(() => rmSync(folder, { recursive: true, force: true }));

test.each(['million_rows.xlsx', 'far_row_three.xlsx', 'honest_250mb.xlsx'])('refusing %s', async (name) => {
  const bytes = readFileSync(join(folder, name));
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await expect(loadWorkbook(bytes)).rejects.toThrow(/読み込めません/u);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const size = `${(statSync(join(folder, name)).size / 1024 / 1024).toFixed(1)} MB`;
  console.log(`refusing ${name.padEnd(20)} ${size.padStart(8)}  median ${times[1].toFixed(0).padStart(5)} ms  (target 3000 ms)`);
});
