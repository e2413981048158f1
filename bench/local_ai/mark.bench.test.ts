// Times `markReturnWorkbook` on a 10-sheet returned workbook (a 300-person
// roster, 200 machines) with 500 findings, against its floor: loading the
// same book through the guarded loader and writing it back unmarked. Goal:
// under 3 s and at most 2× the floor. Figures are printed with the load
// average; nothing is asserted about time.
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { finishWorkbook } from '../../web/exchange/finish_workbook';
import { markReturnWorkbook, type MarkedIssue } from '../../web/exchange/return_workbook';
import { loadWorkbook } from '../../web/exchange/workbook_load';

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test('marking a 10-sheet workbook with 500 findings', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big.xlsx');
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), file]);
  const bytes = new Uint8Array(readFileSync(file));
  const book = await loadWorkbook(bytes);
  const roster = book.worksheets[0].name;
  const machines = book.worksheets[1].name;
  const issues: MarkedIssue[] = [];
  for (let i = 0; i < 500; i++) {
    const onRoster = i % 2 === 0;
    const row = onRoster ? 11 + 6 * (i % 300) : 8 + (i % 200);
    const address = `${'BCDEFG'[i % 6]}${row}`;
    issues.push({
      kind: i % 5 === 0 ? 'conflict' : i % 7 === 0 ? 'review' : 'missing',
      target: `見本建設 ${i}`,
      docTitle: onRoster ? '作業員名簿' : '持込機械等使用届',
      item: `項目${i % 40}が未入力です`,
      evidence: i % 3 === 0 ? '健康保険証の写し' : '',
      source: { fileId: '1:1', address },
      sheetRef: { fileId: '1:1', sheet: onRoster ? roster : machines },
    });
  }
  const floors: number[] = [];
  const marks: number[] = [];
  for (let i = 0; i < 3; i++) {
    let t = performance.now();
    await finishWorkbook(await loadWorkbook(bytes));
    floors.push(performance.now() - t);
    t = performance.now();
    const out = await markReturnWorkbook(bytes, ['1:1'], issues, [{ companyName: '見本建設', title: '持込機械等使用届', state: 'blank' }]);
    marks.push(performance.now() - t);
    expect(out.length).toBeGreaterThan(0);
  }
  const floor = median(floors);
  const mark = median(marks);
  console.log(
    `markReturnWorkbook (10 sheets, 300 persons, 200 machines, 500 findings): ${(mark / 1000).toFixed(2)} s (goal < 3 s); ` +
      `floor load + unmarked write ${(floor / 1000).toFixed(2)} s; ratio ${(mark / floor).toFixed(2)} (goal ≤ 2); load average ${loadavg()
        .map((l) => l.toFixed(2))
        .join(' ')}`,
  );
});
